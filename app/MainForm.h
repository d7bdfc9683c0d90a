#pragma once
// The main window: menu, line view and status bar, the one open document,
// the recent files list, the settings it keeps between runs, and the
// commands of the menu.
//
// Construction is the window's creation: the actions and menus are built,
// the recent files list reads its entries, then the view is made, the
// settings are read and the file named first in Arguments is opened.
// Closing it writes the settings at once, before the window goes: the
// bounds (only from a window in the normal state), the Open dialog's folder
// and whether it is maximised (nothing from a minimised one), then the
// recent files. Destruction writes them if no close did, and the recent
// files list writes its own section again as it goes.
//
// Every command runs under the general error handler (RunGuarded): an
// exception that leaves it is shown in a critical box titled "Tintwell"
// and the window carries on. All questions go through the TUserDialogs
// given at construction, which must outlive the window.

#include <QMainWindow>
#include <QSize>
#include <QString>
#include <QStringList>
#include <string>

#include "styles/TokenStyles.h"
#include "tokenizer/DelphiParse.h"

class QAction;
class QFont;
class QLabel;
class QMenu;
class TColorLines;
class TIniSnapshot;
class TFindBar;
class TMostRecentFiles;
class TUserDialogs;
struct TSourceEncoding;

class TMainForm : public QMainWindow {
  Q_OBJECT

public:
  // Arguments: the command line without the program's own name.
  TMainForm(TUserDialogs& Dialogs, const QStringList& Arguments, QWidget* Parent = nullptr);
  ~TMainForm() override;

  // Loads FileName (as given, relative or absolute), shows it highlighted,
  // names it in the caption and puts it at the head of the recent files.
  // A file that cannot be read throws and leaves everything as it was.
  void OpenFile(const std::string& FileName);
  // Rebuilds the view from the document in the current global styles.
  void HighlightDocument();
  // Writes the global styles into the settings file's "Colors" and "Styles".
  void SaveColorSettings();

  // The state the commands work on, for the tests to read.
  const std::string& CurrentFile() const { return FCurrentFile; }
  const TSourceText& Document() const { return FDocument; }
  TColorLines* View() const { return FView; }
  TMostRecentFiles* MostRecentFiles() const { return MostRecentFiles1; }
  // The folder last chosen in the Open dialog or from the recent files;
  // empty while there is none.
  const QString& OpenDlgDir() const { return FOpenDlgDir; }
  // Where the Open dialog starts: OpenDlgDir, else the open document's
  // folder, else the working folder the program was started in.
  QString OpenDialogFolder() const;
  // The settings file this window reads and writes.
  const std::string& SettingsFile() const { return FSettingsFile; }

  QMenu* File1 = nullptr;
  QMenu* ColorScheme1 = nullptr;
  QMenu* Help1 = nullptr;
  QAction* Open1 = nullptr;
  QAction* N2 = nullptr;
  QAction* TextToHtml1 = nullptr;
  QAction* TextToRtf1 = nullptr;
  QAction* N15 = nullptr;
  QAction* Preferences1 = nullptr;
  QAction* N1 = nullptr;
  QAction* Exit1 = nullptr;
  QAction* About1 = nullptr;
  // View > Modern Syntax: checked while the document is read by the modern
  // rules; the choice is kept in the settings file at once.
  QAction* ModernSyntax1 = nullptr;
  // View > Encoding: how the document's bytes are read, Automatic or a
  // chosen encoding; a choice is kept per file in the settings file
  // (app/EncodingChoices.h). Disabled while no file is open.
  QMenu* Encoding1 = nullptr;

  // Edit and View menus and the view's context menu.
  QMenu* Edit1 = nullptr;
  QMenu* View1 = nullptr;
  QMenu* ViewPopup1 = nullptr;
  QAction* Copy1 = nullptr;
  QAction* SelectAll1 = nullptr;
  QAction* Find1 = nullptr;
  QAction* FindNext1 = nullptr;
  QAction* FindPrevious1 = nullptr;
  QAction* GoToLine1 = nullptr;
  QAction* ZoomIn1 = nullptr;
  QAction* ZoomOut1 = nullptr;
  QAction* NormalSize1 = nullptr;
  QAction* Font1 = nullptr;
  QAction* LineNumbers1 = nullptr;

  TFindBar* FindBar() const { return FFindBar; }
  // The permanent status fields: position, line count, encoding, file size.
  QLabel* PositionField() const { return FPositionField; }
  QLabel* LinesField() const { return FLinesField; }
  QLabel* EncodingField() const { return FEncodingField; }
  QLabel* SizeField() const { return FSizeField; }
  // The hint panel.
  QLabel* StatusText() const { return FStatusText; }

  // Font sizes that zooming keeps to, in points.
  static constexpr int MinFontSize = 6;
  static constexpr int MaxFontSize = 72;
  static constexpr int NormalFontSize = 11;

protected:
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;

private:
  void createActions();
  void createMenus();
  void createStatusBar();
  // The Edit and View commands, their menus, the find bar, the context
  // menu and the status fields (MainFormEdit.cpp).
  void createEditActions();
  void createEditMenus();
  void createViewExtras();
  void createStatusFields();
  void readViewSettings(const TIniSnapshot& Ini);
  void writeViewSetting(const char* Key, const std::string& Value);
  void ApplyViewFont(const QFont& Font);
  void ZoomBy(int Steps);
  void UpdateStatusFields();
  void UpdateDocumentFields();
  void Copy1Click();
  void SelectAll1Click();
  void Find1Click();
  void FindNext1Click();
  void FindPrevious1Click();
  void GoToLine1Click();
  void ZoomIn1Click();
  void ZoomOut1Click();
  void NormalSize1Click();
  void Font1Click();
  void LineNumbers1Click();
  void createViewMenu();
  void FormCreate(const QStringList& Arguments);
  void readSettings();
  void FormDestroy();
  void writeSettings();
  void createSyntaxAction();
  void readSyntaxSetting(const TIniSnapshot& Ini);
  void ModernSyntax1Click();
  // MainFormEncoding.cpp.
  void createEncodingMenu();
  // Reads FileName by Encoding (null: automatically) into the document; a
  // failure throws and leaves the document as it was.
  void LoadDocument(const std::string& FileName, const TSourceEncoding* Encoding);
  // Reads the open file again by Encoding and keeps the choice for it.
  void ChooseEncoding(const TSourceEncoding* Encoding);
  // The status bar's name for what the document was read as.
  QString EncodingLabel() const;

  void Open1Click();
  void TextToHtml1Click();
  void TextToRtf1Click();
  void Preferences1Click();
  // Puts Styles into effect as the preferences dialog's Save does: the
  // global styles, the settings file, the document highlighted anew.
  void TakeNewStyles(const TStyleTable& Styles);
  void Exit1Click();
  void About1Click();
  void MostRecentFiles1MenuClick(QAction* Sender, const std::string& Filename);
  // Whether the file was opened; a failure shows nothing.
  bool OpenDroppedFile(const std::string& FileName);
  void ReportDropOfSeveral(const QStringList& Files);

  struct TExportFormat;
  void ExportDocument(const TExportFormat& Format);

  // Connects Action to Handler, run under the general error handler.
  void Connect(QAction* Action, void (TMainForm::*Handler)());

  TUserDialogs& FDialogs;
  TColorLines* FView = nullptr;
  QLabel* FStatusText = nullptr;
  QLabel* FPositionField = nullptr;
  QLabel* FLinesField = nullptr;
  QLabel* FEncodingField = nullptr;
  QLabel* FSizeField = nullptr;
  TFindBar* FFindBar = nullptr;
  // The size of the open file on disk, -1 with none.
  qint64 FFileSize = -1;
  TMostRecentFiles* MostRecentFiles1 = nullptr;
  std::string FCurrentFile;
  TSourceText FDocument;
  QString FOpenDlgDir;
  QString FStartFolder;
  std::string FSettingsFile;
  TSyntax FSyntax = TSyntax::Classic;
  // The absolute name the open file's encoding choice is kept under.
  std::string FDocumentKey;
  // The encoding chosen for the document (null: Automatic), and the one its
  // bytes were decoded from (null: they stand, read as UTF-8 or Windows-1252).
  const TSourceEncoding* FEncoding = nullptr;
  const TSourceEncoding* FDecodedFrom = nullptr;
  // The status text shows a warning about how the file's bytes were read
  // (some did not decode, or a byte order mark overrode the choice).
  bool FShowsDecodeWarning = false;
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
