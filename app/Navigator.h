#pragma once
// The reader's ways through code: the structure of the shown document
// (scanned on a thread of its own once its first screen is up), the outline
// beside the view, Go to Symbol, following a name with Ctrl+click or F12
// (to its declaration in this unit, to the unit a uses clause names, to an
// include, to a declaration in the interface of a used unit), switching
// between a method's declaration and its body, the pair of a block word or
// bracket, the occurrences of the word under the caret, and Back and
// Forward across the files it opened.
//
// The window owns one, gives it the view and tells it which document is
// shown; the navigator opens other files through the window's Open
// function, so that they are opened as any other file is.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/JumpHistory.h"
#include "app/SourceFinder.h"
#include "tokenizer/Dialect.h"
#include "tokenizer/SourceText.h"
#include "tokenizer/UnitStructure.h"

class QAction;
class QDockWidget;
class QLabel;
class QMainWindow;
class QMenu;
class TSourceView;
class TOutlinePanel;

class TNavigator : public QObject {
  Q_OBJECT

public:
  // Opens File (an absolute path) in the window and shows it; false when it
  // could not be opened (the window has said why). Inherited: the dialect
  // an include file takes from the includer it was followed from.
  using TOpenFile = std::function<bool(const std::string& File, std::optional<TDialectState> Inherited)>;

  TNavigator(QMainWindow& Window, TSourceView& View, TOpenFile Open);
  ~TNavigator() override;

  // The view the reader looks at now (another tab's): its marks, caret and
  // gestures are followed from now on. Give DocumentShown its document next.
  void SetView(TSourceView& View);
  // The document now shown in the view, as File (empty: none). Its
  // structure is scanned anew unless it is the one scanned already.
  void DocumentShown(const std::string& File, const TSourceText& Document);
  // Where unit names and includes are searched: the tree first, then the
  // search path (SourceFinder.h).
  void SetSearch(TSourceSearch Search) { FSearch = std::move(Search); }
  const TSourceSearch& Search() const { return FSearch; }

  // Whether the occurrences of the word under the caret are marked.
  void SetMarkOccurrences(bool Mark);
  bool MarkOccurrences() const { return FMarkOccurrences; }

  // The structure of the shown document once scanned; nullptr before.
  const TUnitStructure* Structure() const { return FStructure ? &*FStructure : nullptr; }
  // Waits for the scan of the shown document to end (tests, and commands
  // given before it ended).
  void WaitForStructure();

  // Follows the name at Pos (0-based line, byte), as Ctrl+click does; false
  // when it leads nowhere (the status bar says so).
  bool FollowAt(int Line, int Byte);
  // The caret's (or the selection's) name, as F12 does.
  bool FollowCaret();
  bool GoBack();
  bool GoForward();
  // Ctrl+M: the caret to the other token of the pair it stands on.
  bool JumpToPair();
  // Ctrl+Shift+Up/Down: a method's declaration to its body and back.
  bool SwitchDeclaration();
  // Shows item Index of the structure: caret on its name, a third down.
  void ShowItem(int Index);

  // The innermost type, member or routine around the caret, qualified
  // ("TStringList.Sort"); empty outside them.
  QString CaretScope() const { return FScope; }

  TOutlinePanel* Outline() const { return FOutline; }
  QDockWidget* OutlineDock() const { return FDock; }

  QAction* BackAction = nullptr;
  QAction* ForwardAction = nullptr;
  QAction* FollowAction = nullptr;
  QAction* SwitchDeclarationAction = nullptr;
  QAction* GoToSymbolAction = nullptr;
  QAction* MatchPairAction = nullptr;
  QAction* OutlineAction = nullptr;
  QAction* MarkOccurrencesAction = nullptr;

signals:
  // A message for the status bar's hint panel.
  void Notice(const QString& Text);
  // The scope shown for the caret changed.
  void ScopeChanged(const QString& Scope);
  // MarkOccurrences was switched from its menu entry.
  void MarkOccurrencesToggled(bool Mark);

private:
  void ScanDone(std::uint64_t Generation, std::shared_ptr<TUnitStructure> Structure);
  void CaretMoved();
  void UpdateMarks();
  void Hover(int Line, int Byte, bool On);
  void GoToSymbol();
  TJumpPlace Here() const;
  void ShowPlace(const TJumpPlace& Place);
  // Back and Forward enabled as far as the history goes.
  void HistoryMoved();
  // Jumps to Place of File, the current place kept for Back.
  bool JumpTo(const std::string& File, int Line, int Byte, std::optional<TDialectState> Inherited = std::nullopt);
  // The name the reader points at, at Pos: its bytes in the text.
  struct TNameAt {
    std::uint32_t Offset = 0;
    std::uint32_t Length = 0;
    std::string Name;
  };
  std::optional<TNameAt> NameAt(int Line, int Byte) const;
  // Where following the name at Line/Byte leads, without going: a file
  // (empty for this one) and a place in it.
  struct TTarget {
    std::string File;
    int Line = 0;
    int Byte = 0;
    std::optional<TDialectState> Dialect;  // an include's, from its includer
  };
  std::optional<TTarget> TargetAt(int Line, int Byte, QString* Why) const;
  std::optional<TTarget> InUsedUnits(const std::string& Name, QString* Why) const;
  // The name that a "{$R *.dfm}" (or .lfm, .fmx) at the place gives its
  // form, a view into the document; empty where no such directive stands.
  std::string_view FormNameAt(int Line, int Byte) const;
  // The form it names. Named becomes whether such a directive stands
  // there, found or not.
  std::optional<TTarget> FormAt(int Line, int Byte, QString* Why, bool& Named) const;

  QMainWindow& FWindow;
  TSourceView* FView = nullptr;
  std::vector<QMetaObject::Connection> FViewConnections;
  TOpenFile FOpen;
  TOutlinePanel* FOutline = nullptr;
  QDockWidget* FDock = nullptr;
  TSourceSearch FSearch;
  TJumpHistory FHistory;
  bool FMarkOccurrences = true;

  std::string FFile;
  TSourceText FDocument;
  std::uint64_t FGeneration = 0;
  std::optional<TUnitStructure> FStructure;
  std::thread FScan;  // the running scan, joined before another starts
  QString FScope;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> FLink;  // the Ctrl-hover mark
};
