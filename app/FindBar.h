#pragma once
// The find bar at the bottom of the main window: a search box that finds
// as it is typed, Match case and Whole words, the count of matches, and
// next / previous with wrapping. Every match is painted in the view; the
// current one is the view's selection.
//
// The search runs over the view's bytes with the query in the document's
// encoding. On a large document typing is given a moment to settle before
// the search runs, so that each key stays quick.

#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;
class TSourceView;

class TFindBar : public QWidget {
  Q_OBJECT
public:
  TFindBar(TSourceView& View, QWidget* Parent = nullptr);

  // Shows the bar with the view's selection as its text when it lies on
  // one line, selects that text and focuses the box.
  void Open();
  // Hides the bar and drops the painted matches; the current match stays
  // selected and the view gets the focus.
  void Close();
  // The next / previous match after / before the selection, wrapping at
  // the ends of the document. Runs a pending search first.
  void FindNext();
  void FindPrevious();
  // Runs a pending search now.
  void SearchNow();
  // The view holds another document: old matches are dropped, and searched
  // for again if the bar is open.
  void DocumentChanged();

  QLineEdit* Box() const { return FBox; }
  QCheckBox* MatchCase() const { return FMatchCase; }
  QCheckBox* WholeWords() const { return FWholeWords; }
  // "3 of 17", "No matches" or empty.
  QString CountText() const;
  const std::vector<std::uint32_t>& Matches() const { return FMatches; }
  // Documents larger than this are searched after a pause in typing.
  static constexpr std::size_t DeferFromBytes = 2u << 20;
  static constexpr int DeferMs = 250;

signals:
  // A notice for the status bar (the search went past an end).
  void Notice(const QString& Text);

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void Schedule();
  void Search();
  // Selects match Index and scrolls it into view.
  void Select(std::size_t Index);
  void ShowCount();

  TSourceView& FView;
  QLineEdit* FBox = nullptr;
  QCheckBox* FMatchCase = nullptr;
  QCheckBox* FWholeWords = nullptr;
  QLabel* FCount = nullptr;
  QTimer* FDelay = nullptr;
  std::vector<std::uint32_t> FMatches;
  std::uint32_t FLength = 0;
  // Index of the selected match, or -1.
  std::ptrdiff_t FCurrent = -1;
  // Where typing searches from: the selection's start when the bar opened.
  std::uint32_t FOrigin = 0;
};
