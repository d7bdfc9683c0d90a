#pragma once
// Find in files: a query (match case, whole words, regular expression)
// over a folder, with the results listed (file, line, the line with the
// matches marked) as the search finds them. The search (search/FolderSearch)
// runs on threads of its own; the list takes what it has found a few times
// a second, so the window stays responsive, and Stop ends it. Enter or a
// click on a result asks for the file to be opened at that line; Step walks
// the results for F4 and Shift+F4.
//
// Stop never waits long: the threads end with the file they are on, but a
// regular expression that takes long over one line cannot be interrupted,
// so after a moment the panel leaves them to end on their own (they share
// nothing with it but the run's own state).

#include <QAbstractListModel>
#include <QString>
#include <QWidget>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <chrono>
#include <vector>

#include "search/FolderSearch.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QTimer;

// One row of the results: a matching line, or a file that could not be
// searched (Line 0, Text the reason).
struct TResultRow {
  QString Path;
  QString Relative;
  int Line = 0;
  QString Text;
  std::vector<std::pair<int, int>> Marks; // begin, end in Text
};

class TFindResults : public QAbstractListModel {
  Q_OBJECT

public:
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
  // Display: "RELATIVE:LINE: TEXT" (or "RELATIVE: REASON").
  QVariant data(const QModelIndex& Index, int Role) const override;
  void Clear();
  void Append(std::vector<TResultRow> Rows);
  const TResultRow& Row(int Index) const { return FRows[static_cast<std::size_t>(Index)]; }

private:
  std::vector<TResultRow> FRows;
};

class TFindInFiles : public QWidget {
  Q_OBJECT

public:
  // The most lines a search lists (whole files): a query that matches
  // nearly every line of a large tree would otherwise take gigabytes.
  static constexpr std::size_t ResultLimit = 100000;

  explicit TFindInFiles(QWidget* Parent = nullptr);
  ~TFindInFiles() override;

  void SetFolder(const QString& Folder);
  QString Folder() const;
  // Gives the query field the keyboard, its text selected.
  void FocusQuery();

  // Starts a search with what the fields say, stopping one that runs.
  void Start();
  void Stop();
  bool IsRunning() const { return FRun != nullptr; }
  // Moves the current result by Delta (1 or -1, wrapping), skipping files
  // that could not be searched, and asks for it to be opened. False when
  // there is none.
  bool Step(int Delta);

  QLineEdit* QueryField() const { return FQuery; }
  QCheckBox* MatchCaseBox() const { return FMatchCase; }
  QCheckBox* WholeWordsBox() const { return FWholeWords; }
  QCheckBox* RegexBox() const { return FRegex; }
  QCheckBox* PascalOnlyBox() const { return FPascalOnly; }
  QPushButton* FindButton() const { return FFind; }
  QListView* ResultsView() const { return FView; }
  const TFindResults& Results() const { return *FResults; }
  QLabel* StatusField() const { return FStatus; }

signals:
  void OpenAt(const QString& Path, int Line);
  void BrowseRequested();

private:
  // Lists what the search has handed over; true once it has ended.
  bool ListFound();
  void TakeFound();
  void Finish();
  void OpenRow(int Row);

  QLineEdit* FQuery = nullptr;
  QCheckBox* FMatchCase = nullptr;
  QCheckBox* FWholeWords = nullptr;
  QCheckBox* FRegex = nullptr;
  QCheckBox* FPascalOnly = nullptr;
  QLineEdit* FFolder = nullptr;
  QPushButton* FBrowse = nullptr;
  QPushButton* FFind = nullptr;
  QLabel* FStatus = nullptr;
  QListView* FView = nullptr;
  TFindResults* FResults = nullptr;
  QTimer* FPoll = nullptr;

  // One search, shared with its threads, which keep it while they run.
  struct TRun {
    explicit TRun(const TFindQuery& Query) : Finder(Query) {}
    const TLineFinder Finder;
    std::atomic<bool> Stop{false};
    std::mutex Lock;
    bool Done = false;                // under Lock, with Totals
    TSearchTotals Totals;
    std::vector<TFileMatches> Found;  // handed over, not yet listed
  };
  std::shared_ptr<TRun> FRun;
  qint64 FStartedAt = 0;
};
