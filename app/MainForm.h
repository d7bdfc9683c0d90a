#pragma once
// The main window: menu, the open documents on tabs (app/DocumentTab.h),
// the status bar, the recent files list, the settings it keeps between
// runs, and the commands of the menu, which act on the current tab. With
// one document the tab bar is hidden and the window looks as it always
// did.
//
// Construction is the window's creation: the actions and menus are built,
// the recent files list reads its entries, then the first tab is made, the
// settings are read and every file named in Arguments is opened on a tab of
// its own (the first one current); with no name, the tabs of the last
// session ("[Session]") come back.
// Closing it writes the settings at once, before the window goes: the open
// tabs, the bounds (only from a window in the normal state), the Open
// dialog's folder and whether it is maximised (none of these three from a
// minimised one), then the recent files. Destruction writes them if no close did, and the recent
// files list writes its own section again as it goes.
//
// Every command runs under the general error handler (RunGuarded): an
// exception that leaves it is shown in a critical box titled "Tintwell"
// and the window carries on. All questions go through the TUserDialogs
// given at construction, which must outlive the window.

#include <QFont>
#include <QMainWindow>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>

#include "styles/TokenStyles.h"
#include "tokenizer/Tokenizer.h"

class QAction;
class QDockWidget;
class QLabel;
class QMenu;
class QPrinter;
class QTabWidget;
class TSourceView;
class TDocumentTab;
class TFileWatch;
class TIniFile;
class TIniSnapshot;
class TFindBar;
class TFindInFiles;
class TFolderPanel;
class TQuickOpen;
class TRecentFilesMenu;
class TNavigator;
class TUserDialogs;
struct TSourceEncoding;

class TMainForm : public QMainWindow {
  Q_OBJECT

public:
  // Arguments: the command line without the program's own name.
  TMainForm(TUserDialogs& Dialogs, const QStringList& Arguments, QWidget* Parent = nullptr);
  ~TMainForm() override;

  // Loads FileName (as given, relative or absolute) on a tab of its own
  // (the empty tab of a window without a document), shows it highlighted,
  // names it in the caption and puts it at the head of the recent files.
  // A file that is open already shows its tab, read again if it changed on
  // disk. A file that looks binary is shown only if the user agrees. A file
  // that cannot be read throws and leaves everything as it was.
  // Inherited: the dialect to read it in, for an include file opened from
  // its includer (IncludedDialect in tokenizer/SourceReferences.h gives
  // it); otherwise View > Dialect and the file's name decide.
  void OpenFile(const std::string& FileName, std::optional<TDialectState> Inherited = std::nullopt);
  // Opens Path as OpenFile does (or shows its tab) and goes to line Line
  // (from 1, clamped to the document): the line a third down the view, the
  // caret at its start, the line selected, the view focused. A failure is
  // reported as every command's is; returns whether Path is shown.
  bool OpenFileAt(const std::string& Path, int Line);
  // Shows Folder in the folder panel, makes it the folder that quick open
  // and find in files work in, and keeps it in the settings file. Throws
  // EFOpenError when it is not a folder.
  void OpenFolder(const std::string& Folder);
  // The open folder, absolute; empty while there is none.
  const std::string& CurrentFolder() const { return FFolder; }
  TFolderPanel* FolderPanel() const { return FFolderPanel; }
  QDockWidget* FolderDock() const { return FFolderDock; }
  TQuickOpen* QuickOpen() const { return FQuickOpen; }
  TFindInFiles* FindInFiles() const { return FFindInFiles; }
  QDockWidget* FindInFilesDock() const { return FFindDock; }
  // Rebuilds the current tab's view from its document in the current
  // global styles, keeping the reader's place.
  void HighlightDocument();
  // Reads the current tab's file again (F5), keeping the reader's place.
  void ReloadDocument();
  // Closes tab Index; the last one leaves an empty window.
  void CloseTab(int Index);
  // The menu of tab Index, as a right click on it shows it: Close, Close
  // Others, Reload; it goes when it is hidden.
  QMenu* TabPopup(int Index);
  // Writes the global styles into the settings file's "Colors" and "Styles".
  void WriteStyleSettings();

  // The state the commands work on, for the tests to read: the current
  // tab's.
  const std::string& CurrentFile() const;
  const TSourceText& Document() const;
  TSourceView* View() const;
  TDocumentTab* CurrentTab() const;
  int TabCount() const;
  TDocumentTab* Tab(int Index) const;
  QTabWidget* Tabs() const { return FTabs; }
  // The tab showing FileName (however spelled), or none.
  TDocumentTab* FindTab(const std::string& FileName) const;
  // The outline, the jumps between names and files, the block pairs.
  TNavigator* Navigator() const { return FNavigator; }
  TRecentFilesMenu* MostRecentFiles() const { return FRecentFiles; }
  // The folder last chosen in the Open dialog or from the recent files;
  // empty while there is none.
  const QString& OpenDlgDir() const { return FOpenDlgDir; }
  // Where the Open dialog starts: OpenDlgDir, else the open document's
  // folder, else the working folder the program was started in.
  QString OpenDialogFolder() const;
  // The settings file this window reads and writes.
  const std::string& SettingsFile() const { return FSettingsFile; }

  QMenu* FileMenu = nullptr;
  QMenu* ColorSchemeMenu = nullptr;
  QMenu* HelpMenu = nullptr;
  QAction* OpenAction = nullptr;
  QAction* ReloadAction = nullptr;
  // Checked: open files are read again when they change on disk
  // ("[Setup] WatchFiles").
  QAction* WatchFilesAction = nullptr;
  QAction* CloseTabAction = nullptr;
  QAction* NextTabAction = nullptr;
  QAction* PreviousTabAction = nullptr;
  QAction* ExportSeparator = nullptr;
  QAction* SaveAsHtmlAction = nullptr;
  QAction* SaveAsRtfAction = nullptr;
  // File > Export as PDF, Print (Ctrl+P) and Print Preview: the pages of
  // export/PageLayout.h, numbered as the view shows its lines; printing
  // takes the selected lines alone when there is a selection.
  QAction* ExportPdfAction = nullptr;
  QAction* PrintAction = nullptr;
  QAction* PrintPreviewAction = nullptr;
  // The pages as Print draws them on Printer: the selected lines alone when
  // there is a selection. Returns the number of pages.
  std::int64_t PrintTo(QPrinter& Printer);
  QAction* PreferencesSeparator = nullptr;
  QAction* PreferencesAction = nullptr;
  QAction* ExitSeparator = nullptr;
  QAction* ExitAction = nullptr;
  QAction* AboutAction = nullptr;
  // View > Modern Syntax: checked while the document is read by the modern
  // rules; the choice is kept in the settings file at once.
  QAction* ModernSyntaxAction = nullptr;
  // View > Dialect: how the modern rules read a file without {$mode}, by its
  // extension or as one dialect; one of the three is checked, and the
  // choice is kept in the settings file at once.
  QMenu* DialectMenu = nullptr;
  QAction* DialectAutoAction = nullptr;
  QAction* DialectDelphiAction = nullptr;
  QAction* DialectFpcAction = nullptr;
  // View > Encoding: how the document's bytes are read, Automatic or a
  // chosen encoding; a choice is kept per file in the settings file
  // (app/EncodingChoices.h). Disabled while no file is open.
  QMenu* EncodingMenu = nullptr;

  // Edit and View menus and the view's context menu.
  QMenu* EditMenu = nullptr;
  QMenu* ViewMenu = nullptr;
  QMenu* ViewPopupMenu = nullptr;
  QAction* CopyAction = nullptr;
  QAction* SelectAllAction = nullptr;
  QAction* FindAction = nullptr;
  QAction* FindNextAction = nullptr;
  QAction* FindPreviousAction = nullptr;
  QAction* GoToLineAction = nullptr;
  QAction* ZoomInAction = nullptr;
  QAction* ZoomOutAction = nullptr;
  QAction* NormalSizeAction = nullptr;
  QAction* FontAction = nullptr;
  QAction* LineNumbersAction = nullptr;
  QAction* HiddenMarksAction = nullptr;
  // The folder commands: File > Open Folder and Quick Open, Edit > Find in
  // Files and the walk through its results.
  QAction* OpenFolderAction = nullptr;
  QAction* QuickOpenAction = nullptr;
  QAction* FindInFilesAction = nullptr;
  QAction* NextResultAction = nullptr;
  QAction* PreviousResultAction = nullptr;

  // Go: Back, Forward, Go to Declaration, ..., Unit Search Path.
  QMenu* GoMenu = nullptr;
  QAction* UnitSearchPathAction = nullptr;
  // Where the caret is: "TStringList.Sort".
  QLabel* ScopeField() const { return FScopeField; }

  TFindBar* FindBar() const;
  // The permanent status fields: position, line count, encoding, file size.
  QLabel* PositionField() const { return FPositionField; }
  QLabel* LinesField() const { return FLinesField; }
  QLabel* EncodingField() const { return FEncodingField; }
  QLabel* SizeField() const { return FSizeField; }
  // The hint panel: the hint while no document is shown, else empty or a
  // notice of the find bar.
  QLabel* StatusText() const { return FStatusText; }
  static QString NoDocumentHintText();

  // Font sizes that zooming keeps to, in points.
  static constexpr int MinFontSize = 6;
  static constexpr int MaxFontSize = 72;
  static constexpr int NormalFontSize = 11;

protected:
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void createActions();
  void createMenus();
  void createStatusBar();
  // The Edit and View commands, their menus and the status fields
  // (MainFormEdit.cpp).
  void createEditActions();
  void createEditMenus();
  void createStatusFields();
  void readViewSettings(const TIniSnapshot& Ini);
  void writeViewSetting(const char* Key, const std::string& Value);
  void ApplyViewFont(const QFont& Font);
  // Tabs: made with the window's font and line numbers and connected to
  // its commands; the current one's state shown in the caption and the
  // status bar.
  TDocumentTab* AddTab();
  void CurrentTabChanged();
  void ShowTabName(TDocumentTab* Tab);
  // The tab FileName goes to: the empty current tab, else a new one.
  TDocumentTab* TabForNewFile();
  // OpenFile without the question for a binary file; null when the user
  // declined to see it.
  // Inherited: as for OpenFile; also given to a tab that shows the file
  // already.
  TDocumentTab* OpenTab(const std::string& FileName, bool AskIfBinary, bool Remember,
                        std::optional<TDialectState> Inherited = std::nullopt);
  // Line (from 1, clamped) a third down View, the caret at its start, the
  // line selected, View focused.
  void ShowLine(TSourceView& View, int Line);
  void OnCloseTab();
  void OnNextTab();
  void OnPreviousTab();
  void OnReload();
  void OnWatchFiles();
  // The watch's notice for Path: changed tabs are read again, a file gone
  // is said so on its tab.
  void FileChangedOnDisk(const QString& Path);
  void CheckTab(TDocumentTab* Tab, bool Explicit);
  void RetryTab(TDocumentTab* Tab);
  void readSession(const TIniSnapshot& Ini);
  void writeSession(TIniFile& Ini, const TIniSnapshot& Stored) const;
  void ZoomBy(int Steps);
  void UpdateStatusFields();
  void UpdateDocumentFields();
  void OnCopy();
  // Leaves the clipboard, if this program holds it, in a form a clipboard
  // manager takes in a moment.
  void HandOverClipboard();
  static constexpr qsizetype MaxHandOverChars = 8 << 20;
  void OnSelectAll();
  void OnFind();
  void OnFindNext();
  void OnFindPrevious();
  void OnGoToLine();
  void OnZoomIn();
  void OnZoomOut();
  void OnNormalSize();
  void OnFont();
  void OnLineNumbers();
  void OnHiddenMarks();
  void createViewMenu();
  // The navigator, its menus and status field (MainFormNavigation.cpp).
  void createNavigation();
  void readNavigationSettings(const TIniSnapshot& Ini);
  void SyncNavigator();
  void UnitSearchPathClick();
  // The folder panel, quick open and find in files (MainFormFolders.cpp).
  void createFolderActions();
  void createFolderPanels();
  void readFolderSetting(const TIniSnapshot& Ini);
  void OnOpenFolder();
  void OnQuickOpen();
  void OnFindInFiles();
  void OnNextResult();
  void OnPreviousResult();
  void BrowseFindFolder();
  // The folder quick open and find in files start from: the open one, else
  // the document's.
  std::string WorkingFolder() const;
  void CreateWindowContents(const QStringList& Arguments);
  void readSettings(const TIniSnapshot& Ini);
  void WriteSettingsOnce();
  void writeSettings();
  void createSyntaxAction();
  void createDialectMenu();
  void readSyntaxSetting(const TIniSnapshot& Ini);
  void OnModernSyntax();
  void DialectClick(TDialectChoice Choice);
  // The dialect a file of that name starts in: Inherited, for an include
  // opened from its includer, else by the choice and its name.
  TDialectState DialectFor(const std::string& FileName, const std::optional<TDialectState>& Inherited) const;
  // MainFormEncoding.cpp.
  void createEncodingMenu();
  // Reads the current tab's file again by Encoding and keeps the choice
  // for it.
  void ChooseEncoding(const TSourceEncoding* Encoding);
  // The status text for the current tab: how its bytes were read, else its
  // hidden characters, else the hint while there is no document.
  void ShowDocumentNotice();

  void OnOpen();
  void OnSaveAsHtml();
  void OnSaveAsRtf();
  void OnExportPdf();
  void OnPrint();
  void OnPrintPreview();
  void OnPreferences();
  // Puts Styles into effect as the preferences dialog's Save does: the
  // global styles, the settings file, the document highlighted anew.
  void TakeNewStyles(const TStyleTable& Styles);
  void OnExit();
  void OnAbout();
  void OnRecentFile(QAction* Sender, const std::string& Filename);
  // Whether the file was opened; a failure shows nothing.
  bool OpenDroppedFile(const std::string& FileName);

  struct TExportFormat;
  void ExportDocument(const TExportFormat& Format);

  // Connects Action to Handler, run under the general error handler.
  void Connect(QAction* Action, void (TMainForm::*Handler)());

  TUserDialogs& FDialogs;
  QTabWidget* FTabs = nullptr;
  TFileWatch* FWatch = nullptr;
  // Given to every new tab.
  QFont FViewFont;
  bool FShowLineNums = true;
  QLabel* FStatusText = nullptr;
  QLabel* FPositionField = nullptr;
  QLabel* FLinesField = nullptr;
  QLabel* FEncodingField = nullptr;
  QLabel* FSizeField = nullptr;
  TNavigator* FNavigator = nullptr;
  QLabel* FScopeField = nullptr;
  TFolderPanel* FFolderPanel = nullptr;
  QDockWidget* FFolderDock = nullptr;
  TQuickOpen* FQuickOpen = nullptr;
  TFindInFiles* FFindInFiles = nullptr;
  QDockWidget* FFindDock = nullptr;
  std::string FFolder;
  // Read from the settings, opened once the window is built.
  std::string FStoredFolder;
  TRecentFilesMenu* FRecentFiles = nullptr;
  QString FOpenDlgDir;
  QString FStartFolder;
  std::string FSettingsFile;
  // The syntax of newly opened documents: the last one chosen.
  TSyntax FSyntax = TSyntax::Classic;
  // The dialect of newly opened documents without {$mode}.
  TDialectChoice FDialectChoice = TDialectChoice::Auto;
  // Given to every new tab: hidden characters shown as marks.
  bool FShowHiddenMarks = true;
  // Makes the outer size FOuterSize and centres the window, once the
  // frame's size is known.
  void FitOuterSize();

  // Outer size to take on when first shown; the frame is known only then,
  // or, under some window managers, a little later.
  QSize FOuterSize{780, 488};
  QSize FFrameFitted{-1, -1};
  bool FShownOnce = false;
  // "[Setup] Maximized" as read; the window opens maximised.
  bool FStartMaximized = false;
  // Written on closing already: the end has nothing left to write.
  bool FSettingsWritten = false;
};
