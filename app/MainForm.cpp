#include "app/MainForm.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDragEnterEvent>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <filesystem>

#include "app/About.h"
#include "app/Application.h"
#include "app/BusyCursor.h"
#include "app/ColorPreferencesDialog.h"
#include "app/DocumentTab.h"
#include "app/EncodingChoices.h"
#include "app/FileNames.h"
#include "app/FileWatch.h"
#include "app/LocalNames.h"
#include "app/FindBar.h"
#include "app/RecentFilesMenu.h"
#include "app/Navigator.h"
#include "app/SchemeMenu.h"
#include "app/SetupKeys.h"
#include "app/UserDialogs.h"
#include "export/FileSink.h"
#include "export/HtmlExport.h"
#include "export/PdfExport.h"
#include "export/RtfExport.h"
#include "export/StreamError.h"
#include "files/FileError.h"
#include "files/Names.h"
#include "files/ReplaceFile.h"
#include "files/SameFile.h"
#include "styles/ColorSchemes.h"
#include "styles/IniFile.h"
#include "styles/Settings.h"
#include "styles/SettingsPath.h"
#include "styles/TokenStyles.h"
#include "tokenizer/LoadSource.h"
#include "view/SourceView.h"
#include "view/Highlight.h"

namespace {

const QString OpenTitle = QStringLiteral("Open Delphi File ...");
const QString NoDocumentHint =
    QStringLiteral("Delphi sources in color: open one with File > Open, a drop or the command line");
const QString HiddenCharsText = QStringLiteral("This file contains bidirectional or invisible characters");

const QString PascalFilesFilter = QStringLiteral("Pascal Files");

// "*.pas;*.dpr;...".
QString Patterns(std::span<const std::string_view> Extensions) {
  QStringList Patterns;
  for (const std::string_view Extension : Extensions)
    Patterns << QLatin1Char('*') + QString::fromLatin1(Extension.data(), Extension.size());
  return Patterns.join(u';');
}

// Delphi's own two first, then every Pascal source the exporter's folder
// walk takes, its forms, then anything at all.
QString OpenFilter() {
  return QStringLiteral("Delphi Files (*.pas;*.dpr)|*.pas;*.dpr|") + PascalFilesFilter + u'|' +
         Patterns(PascalSourceExtensions()) + QStringLiteral("|Form Files|") + Patterns(FormExtensions()) +
         QStringLiteral("|All Files (*)|*");
}


// A stored rectangle is taken only when some of it would be on the primary
// screen and it has a size at all.
bool BoundsUsable(int Left, int Top, int Width, int Height, const QSize& Screen) {
  return Width > 0 && Height > 0 && Left < Screen.width() && Top < Screen.height() &&
         Left + Width > 0 && Top + Height > 0;
}

QSize PrimaryScreenSize() {
  const QScreen* Screen = QGuiApplication::primaryScreen();
  return Screen ? Screen->geometry().size() : QSize();
}


} // namespace

struct TMainForm::TExportFormat {
  const char* DefaultExt;
  const char* Filter;
  const char* Title;
  const char* Extension;
  void (*Write)(const TSourceText& Source, TByteSink& Sink, const std::string& Title,
                const TDocumentOptions& Options);
  // Numbered as the view shows its lines (the pages of a PDF).
  bool ViewNumbers = false;
};

QString TMainForm::NoDocumentHintText() { return NoDocumentHint; }

void TMainForm::ShowDocumentNotice() {
  const TDocumentTab* Tab = CurrentTab();
  if (!Tab->HasFile())
    FStatusText->setText(NoDocumentHint);
  else if (!Tab->DecodeWarning().isEmpty())
    FStatusText->setText(Tab->DecodeWarning());
  // Text that reads otherwise than the compiler reads it is worth a word,
  // marks shown or not; the word goes with the file that earned it.
  else if (Tab->View()->HasHiddenChars())
    FStatusText->setText(HiddenCharsText);
  else
    FStatusText->clear();
}

TMainForm::TMainForm(TUserDialogs& Dialogs, const QStringList& Arguments, QWidget* Parent)
    : QMainWindow(Parent), FDialogs(Dialogs) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(ApplicationTitle);
  FSettingsFile = SettingsFilePath(RunningExecutablePath());
  FStartFolder = QDir::currentPath() + u'/';
  resize(FOuterSize);
  createActions();
  createEditActions();
  createFolderActions();
  createMenus();
  createEditMenus();
  createViewMenu();
  createSyntaxAction();
  createEncodingMenu();
  createStatusBar();
  createStatusFields();
  CreateWindowContents(Arguments);
}

TMainForm::~TMainForm() {
  RunGuarded(FDialogs, nullptr, [this] { WriteSettingsOnce(); });
}

void TMainForm::Connect(QAction* Action, void (TMainForm::*Handler)()) {
  connect(Action, &QAction::triggered, this,
          [this, Handler] { RunGuarded(FDialogs, this, [this, Handler] { (this->*Handler)(); }); });
}

void TMainForm::createActions() {
  auto Make = [this](const char* Name, const QString& Text) {
    auto* Action = new QAction(Text, this);
    Action->setObjectName(QString::fromLatin1(Name));
    return Action;
  };
  OpenAction = Make("Open1", QStringLiteral("&Open ..."));
  OpenAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  Connect(OpenAction, &TMainForm::OnOpen);
  ReloadAction = Make("Reload1", QStringLiteral("&Reload"));
  ReloadAction->setShortcut(QKeySequence(Qt::Key_F5));
  Connect(ReloadAction, &TMainForm::OnReload);
  WatchFilesAction = Make("WatchFiles1", QStringLiteral("Reload When &Changed"));
  WatchFilesAction->setCheckable(true);
  WatchFilesAction->setChecked(true);
  Connect(WatchFilesAction, &TMainForm::OnWatchFiles);
  CloseTabAction = Make("CloseTab1", QStringLiteral("&Close"));
  CloseTabAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
  Connect(CloseTabAction, &TMainForm::OnCloseTab);
  // On the window only: the tab bar shows where they lead.
  NextTabAction = Make("NextTab1", QStringLiteral("&Next Tab"));
  NextTabAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab));
  Connect(NextTabAction, &TMainForm::OnNextTab);
  PreviousTabAction = Make("PreviousTab1", QStringLiteral("&Previous Tab"));
  // Shift+Tab arrives as Backtab.
  PreviousTabAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)});
  Connect(PreviousTabAction, &TMainForm::OnPreviousTab);
  addAction(NextTabAction);
  addAction(PreviousTabAction);
  SaveAsHtmlAction = Make("SaveAsHtmlAction", QStringLiteral("Save in HT&ML format ..."));
  Connect(SaveAsHtmlAction, &TMainForm::OnSaveAsHtml);
  SaveAsRtfAction = Make("SaveAsRtfAction", QStringLiteral("Save in RT&F format ..."));
  Connect(SaveAsRtfAction, &TMainForm::OnSaveAsRtf);
  ExportPdfAction = Make("ExportPdf1", QStringLiteral("Export as P&DF ..."));
  Connect(ExportPdfAction, &TMainForm::OnExportPdf);
  PrintAction = Make("Print1", QStringLiteral("P&rint ..."));
  PrintAction->setShortcut(QKeySequence::Print);
  Connect(PrintAction, &TMainForm::OnPrint);
  PrintPreviewAction = Make("PrintPreview1", QStringLiteral("Print Pre&view ..."));
  Connect(PrintPreviewAction, &TMainForm::OnPrintPreview);
  PreferencesAction = Make("Preferences1", QStringLiteral("Color &Preferences ..."));
  Connect(PreferencesAction, &TMainForm::OnPreferences);
  ExitAction = Make("Exit1", QStringLiteral("E&xit"));
  ExitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  Connect(ExitAction, &TMainForm::OnExit);
  AboutAction = Make("About1", QStringLiteral("&About"));
  Connect(AboutAction, &TMainForm::OnAbout);
}

void TMainForm::createMenus() {
  FileMenu = menuBar()->addMenu(QStringLiteral("&File"));
  FileMenu->setObjectName(QStringLiteral("File1"));
  FileMenu->addAction(OpenAction);
  FileMenu->addAction(OpenFolderAction);
  FileMenu->addAction(QuickOpenAction);
  FileMenu->addAction(ReloadAction);
  FileMenu->addAction(WatchFilesAction);
  FileMenu->addAction(CloseTabAction);
  ExportSeparator = FileMenu->addSeparator();
  ExportSeparator->setObjectName(QStringLiteral("N2"));
  FileMenu->addAction(SaveAsHtmlAction);
  FileMenu->addAction(SaveAsRtfAction);
  FileMenu->addAction(ExportPdfAction);
  FileMenu->addSeparator();
  FileMenu->addAction(PrintAction);
  FileMenu->addAction(PrintPreviewAction);
  PreferencesSeparator = FileMenu->addSeparator();
  PreferencesSeparator->setObjectName(QStringLiteral("N15"));
  FileMenu->addAction(PreferencesAction);
  ExitSeparator = FileMenu->addSeparator();
  ExitSeparator->setObjectName(QStringLiteral("N1"));
  FileMenu->addAction(ExitAction);

  HelpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
  HelpMenu->setObjectName(QStringLiteral("Help1"));
  HelpMenu->addAction(AboutAction);

  FRecentFiles = new TRecentFilesMenu(this, FDialogs);
  FRecentFiles->setObjectName(QStringLiteral("FRecentFiles"));
  FRecentFiles->BeginLoad();
  FRecentFiles->SetMaxFiles(4);
  FRecentFiles->SetShowFullPath(false);
  FRecentFiles->SetOwnerMenuItem(FileMenu);
  // Right after the preferences, wherever the commands above put them.
  FRecentFiles->SetMenuPosition(static_cast<unsigned>(FileMenu->actions().indexOf(PreferencesAction) + 1));
  FRecentFiles->OnMenuClick = [this](QAction* Sender, const std::string& Filename) {
    RunGuarded(FDialogs, this, [&] { OnRecentFile(Sender, Filename); });
  };
  FRecentFiles->Loaded();
}

// After the view's own entries in the View menu.
void TMainForm::createViewMenu() {
  ViewMenu->addSeparator();
  ColorSchemeMenu = AddColorSchemeMenu(ViewMenu, [this](const TColorScheme& Scheme) {
    RunGuarded(FDialogs, this, [&] { TakeNewStyles(Scheme.Styles); });
  });
}

void TMainForm::createStatusBar() {
  QFont Font(QStringLiteral("Arial"));
  Font.setPixelSize(12);
  statusBar()->setFont(Font);
  // The hint stands only while no document is shown.
  FStatusText = new QLabel(NoDocumentHint, statusBar());
  FStatusText->setFont(Font);
  statusBar()->addWidget(FStatusText, 1);
}

void TMainForm::CreateWindowContents(const QStringList& Arguments) {
  FViewFont = QFont(QStringLiteral("Courier New"), 11);
  FViewFont.setStyleHint(QFont::TypeWriter);
  FTabs = new QTabWidget(this);
  FTabs->setObjectName(QStringLiteral("Tabs"));
  // One document looks as the window always did: no bar, no frame.
  FTabs->setDocumentMode(true);
  FTabs->setTabBarAutoHide(true);
  FTabs->setTabsClosable(true);
  FTabs->setMovable(true);
  FTabs->tabBar()->installEventFilter(this);
  FTabs->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FTabs->tabBar(), &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
    const int Index = FTabs->tabBar()->tabAt(At);
    if (Index >= 0) TabPopup(Index)->popup(FTabs->tabBar()->mapToGlobal(At));
  });
  setCentralWidget(FTabs);
  connect(FTabs, &QTabWidget::currentChanged, this, [this] { CurrentTabChanged(); });
  connect(FTabs, &QTabWidget::tabCloseRequested, this,
          [this](int Index) { RunGuarded(FDialogs, this, [&] { CloseTab(Index); }); });
  FWatch = new TFileWatch(this);
  connect(FWatch, &TFileWatch::Changed, this,
          [this](const QString& Path) { RunGuarded(FDialogs, this, [&] { FileChangedOnDisk(Path); }); });
  AddTab();
  createNavigation();
  createFolderPanels();

  const TIniSnapshot Ini = TIniFile(FSettingsFile).Load();
  readSettings(Ini);
  if (FStartMaximized) setWindowState(windowState() | Qt::WindowMaximized);
  View()->SetColor(DefaultStyle.BkColor);
  setAcceptDrops(true);

  // A folder named goes to the folder panel (the first of them; else the
  // one kept from the last run); each file named opens on a tab.
  QStringList Files;
  std::string Folder = FStoredFolder;
  bool FolderNamed = false;
  for (const QString& Argument : Arguments) {
    if (!QFileInfo(Argument).isDir()) Files << Argument;
    else if (!FolderNamed) {
      Folder = ToLocal(Argument);
      FolderNamed = true;
    }
  }
  if (FolderNamed) RunGuarded(FDialogs, this, [&] { OpenFolder(Folder); });
  // A kept folder that has gone since is simply not shown.
  else if (!Folder.empty() && QFileInfo(FromLocal(Folder)).isDir()) OpenFolder(Folder);
  if (Arguments.isEmpty()) {
    readSession(Ini);
  } else if (!Files.isEmpty()) {
    for (const QString& Argument : Files) {
      const std::string Name = ToLocal(Argument);
      RunGuarded(FDialogs, this, [&] { OpenFile(Name); });
    }
    // Read in the order given, from the first.
    FTabs->setCurrentIndex(0);
  }
  CurrentTabChanged();
  View()->setFocus();
}

void TMainForm::readSettings(const TIniSnapshot& Ini) {
  // Empty: no folder chosen yet (see OpenDialogFolder).
  FOpenDlgDir = FromLocal(Ini.ReadString(SectionSetup, KeyOpenDlgDir, ""));
  LoadStyleSettings(Ini, TokenStyles);
  readSyntaxSetting(Ini);
  readViewSettings(Ini);
  readNavigationSettings(Ini);
  readFolderSetting(Ini);

  FStartMaximized = Ini.ReadBool(SectionSetup, KeyMaximized, false);
  const int Left = Ini.ReadInteger(SectionSetup, KeyLeft, 0);
  const int Top = Ini.ReadInteger(SectionSetup, KeyTop, 0);
  const int Width = Ini.ReadInteger(SectionSetup, KeyWidth, -1);
  const int Height = Ini.ReadInteger(SectionSetup, KeyHeight, -1);
  if (BoundsUsable(Left, Top, Width, Height, PrimaryScreenSize())) {
    // Only the size survives: the window is centred when first shown.
    FOuterSize = QSize(Width, Height);
    setGeometry(Left, Top, Width, Height);
  }
}

void TMainForm::showEvent(QShowEvent* Event) {
  QMainWindow::showEvent(Event);
  if (FShownOnce) return;
  FShownOnce = true;
  FitOuterSize();
  // A window manager may put its frame around the window only after it is
  // shown, and Qt learns the frame's size without telling the window: look
  // again for a short while, so that the stored outer size does not grow by
  // the frame on every run.
  auto* Watch = new QTimer(this);
  Watch->setInterval(50);
  connect(Watch, &QTimer::timeout, this, [this, Watch, Ticks = 0]() mutable {
    FitOuterSize();
    if (!FFrameFitted.isNull() || ++Ticks >= 60) Watch->deleteLater();
  });
  Watch->start();
}

void TMainForm::FitOuterSize() {
  // A maximised or minimised window is the window manager's to place.
  if (windowState() != Qt::WindowNoState) return;
  const QSize Frame = frameGeometry().size() - geometry().size();
  if (Frame == FFrameFitted) return;
  FFrameFitted = Frame;
  resize(FOuterSize - Frame);
  if (const QScreen* Screen = QGuiApplication::primaryScreen()) {
    const QRect Area = Screen->geometry();
    move(Area.left() + (Area.width() - FOuterSize.width()) / 2,
         Area.top() + (Area.height() - FOuterSize.height()) / 2);
  }
}

void TMainForm::WriteSettingsOnce() {
  if (!FSettingsWritten) writeSettings();
}

void TMainForm::closeEvent(QCloseEvent* Event) {
  QMainWindow::closeEvent(Event);
  if (!Event->isAccepted()) return;
  // While the window is still there: a run started the moment it goes
  // away must find the settings of this one, however long the process
  // takes to end.
  FSettingsWritten = RunGuarded(FDialogs, this, [this] { writeSettings(); });
  HandOverClipboard();
  try {
    FRecentFiles->SaveToIni();
  } catch (...) {
    // The list is a convenience; it tries again as it is destroyed.
  }
}

void TMainForm::writeSettings() {
  TIniFile Ini(FSettingsFile, /*MakeFolder=*/true);
  TIniUpdate Batch(Ini);
  // The tabs are kept however the window ends.
  writeSession(Ini, Ini.Load());
  // A minimised window may be on its way anywhere: nothing else is taken
  // from it.
  if (!(windowState() & Qt::WindowMinimized)) {
    const bool Maximized = windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
    // The bounds of a maximised window are the screen's; the ones it goes
    // back to are kept as they were stored.
    if (!Maximized) {
      const QRect Bounds = frameGeometry();
      Ini.WriteInteger(SectionSetup, KeyLeft, Bounds.left());
      Ini.WriteInteger(SectionSetup, KeyTop, Bounds.top());
      Ini.WriteInteger(SectionSetup, KeyWidth, Bounds.width());
      Ini.WriteInteger(SectionSetup, KeyHeight, Bounds.height());
    }
    Ini.WriteString(SectionSetup, KeyOpenDlgDir, ToLocal(FOpenDlgDir));
    Ini.WriteBool(SectionSetup, KeyMaximized, Maximized);
  }
  Batch.Commit();
}

void TMainForm::WriteStyleSettings() {
  TIniFile Ini(FSettingsFile, /*MakeFolder=*/true);
  ::SaveColorSettings(Ini, TokenStyles);
}

void TMainForm::OpenFile(const std::string& FileName, std::optional<TDialectState> Inherited) {
  OpenTab(FileName, true, true, Inherited);
}

// Beside the color schemes: both choose how the document is shown.
void TMainForm::createSyntaxAction() {
  ModernSyntaxAction = new QAction(QStringLiteral("&Modern Syntax"), this);
  ModernSyntaxAction->setObjectName(QStringLiteral("ModernSyntax1"));
  ModernSyntaxAction->setCheckable(true);
  Connect(ModernSyntaxAction, &TMainForm::OnModernSyntax);
  ViewMenu->addAction(ModernSyntaxAction);
  createDialectMenu();
}

// Any value but "modern" reads the classic rules, the default.
void TMainForm::readSyntaxSetting(const TIniSnapshot& Ini) {
  FSyntax = SyntaxFromName(Ini.ReadString(SectionSetup, KeySyntax, "")).value_or(TSyntax::Classic);
  ModernSyntaxAction->setChecked(FSyntax == TSyntax::Modern);
  FDialectChoice = DialectChoiceFromName(Ini.ReadString(SectionSetup, KeyDialect, "")).value_or(TDialectChoice::Auto);
  (FDialectChoice == TDialectChoice::Delphi       ? DialectDelphiAction
   : FDialectChoice == TDialectChoice::FreePascal ? DialectFpcAction
                                                  : DialectAutoAction)
      ->setChecked(true);
}

TDialectState TMainForm::DialectFor(const std::string& FileName,
                                    const std::optional<TDialectState>& Inherited) const {
  return Inherited ? *Inherited : DialectForPath(FileName, FDialectChoice);
}

// Only the modern rules know dialects; the menu is there under both, as
// the choice is kept for when they are on.
void TMainForm::createDialectMenu() {
  DialectMenu = ViewMenu->addMenu(QStringLiteral("&Dialect"));
  DialectMenu->setObjectName(QStringLiteral("Dialect1"));
  auto* Group = new QActionGroup(this);
  const auto Add = [&](QAction*& Action, const char* Name, const QString& Text, TDialectChoice Choice) {
    Action = DialectMenu->addAction(Text);
    Action->setObjectName(QString::fromLatin1(Name));
    Action->setCheckable(true);
    Group->addAction(Action);
    connect(Action, &QAction::triggered, this, [this, Choice] {
      RunGuarded(FDialogs, this, [&] { DialectClick(Choice); });
    });
  };
  Add(DialectAutoAction, "DialectAuto1", QStringLiteral("By &Extension (.pp, .lpr: Free Pascal)"), TDialectChoice::Auto);
  Add(DialectDelphiAction, "DialectDelphi1", QStringLiteral("&Delphi"), TDialectChoice::Delphi);
  Add(DialectFpcAction, "DialectFpc1", QStringLiteral("&Free Pascal"), TDialectChoice::FreePascal);
  DialectAutoAction->setChecked(true);
}

void TMainForm::DialectClick(TDialectChoice Choice) {
  // The current document's dialect, and that of the documents opened next;
  // an include keeps its includer's: the choice is for the files that
  // start one.
  FDialectChoice = Choice;
  TDocumentTab* const Tab = CurrentTab();
  if (Tab->HasFile() && !Tab->InheritedDialect()) Tab->SetDialect(DialectFor(Tab->FileName(), std::nullopt));
  TIniFile Ini(FSettingsFile, /*MakeFolder=*/true);
  Ini.WriteString(SectionSetup, KeyDialect, DialectChoiceName(FDialectChoice));
}

void TMainForm::OnModernSyntax() {
  // The current document's rules, and those of the documents opened next.
  FSyntax = ModernSyntaxAction->isChecked() ? TSyntax::Modern : TSyntax::Classic;
  // Shown in the new rules even when the choice cannot be kept.
  CurrentTab()->SetSyntax(FSyntax);
  TIniFile Ini(FSettingsFile, /*MakeFolder=*/true);
  Ini.WriteString(SectionSetup, KeySyntax, SyntaxName(FSyntax));
}

void TMainForm::HighlightDocument() { CurrentTab()->Rehighlight(); }

QString TMainForm::OpenDialogFolder() const {
  if (!FOpenDlgDir.isEmpty()) return FOpenDlgDir;
  // An installed program's own folder (/usr/bin) holds no sources: the open
  // document's folder is likelier, then where the program was started.
  if (!CurrentFile().empty()) return FromLocal(ExtractFilePath(AbsoluteName(CurrentFile())));
  return FStartFolder;
}

void TMainForm::OnOpen() {
  // The dialog lists files like the one being read; without one, every
  // Pascal source, .pp and .inc included.
  const QString Filter = OpenFilter();
  QString Selected = CurrentFile().empty() ? QString() : FilterMatching(Filter, FromLocal(CurrentFile()));
  if (Selected.isEmpty()) Selected = PascalFilesFilter;
  const std::optional<QString> Chosen = FDialogs.GetOpenFileName(
      this, TFileRequest{OpenTitle, Filter, OpenDialogFolder(), {}, {}, Selected});
  if (!Chosen) return;
  const std::string FileName = ToLocal(*Chosen);
  OpenFile(FileName);
  FOpenDlgDir = FromLocal(ExtractFilePath(FileName));
}

void TMainForm::OnRecentFile(QAction*, const std::string& Filename) {
  OpenFile(Filename);
  FOpenDlgDir = FromLocal(ExtractFilePath(Filename));
}

// The local files of a drop that are no folders, in its order.
static QStringList DroppedFiles(const QMimeData* Data) {
  QStringList Files;
  for (const QUrl& Url : Data->urls())
    if (Url.isLocalFile() && !QFileInfo(Url.toLocalFile()).isDir()) Files << Url.toLocalFile();
  return Files;
}

void TMainForm::dragEnterEvent(QDragEnterEvent* Event) {
  // A folder would only fail to open: the cursor says so before the drop.
  if (!DroppedFiles(Event->mimeData()).isEmpty()) Event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* Event) {
  const QStringList Files = DroppedFiles(Event->mimeData());
  if (Files.isEmpty()) return;
  Event->acceptProposedAction();
  // Each on its tab; the first one dropped is shown.
  TDocumentTab* First = nullptr;
  for (const QString& File : Files)
    if (OpenDroppedFile(ToLocal(File)) && !First) First = CurrentTab();
  if (First) FTabs->setCurrentWidget(First);
}

bool TMainForm::OpenDroppedFile(const std::string& FileName) {
  try {
    return OpenTab(FileName, true, true) != nullptr;
  } catch (...) {
    // A drop that cannot be opened is simply not taken.
    return false;
  }
}

void TMainForm::OnSaveAsHtml() {
  static const TExportFormat Html{
      "html", "HTML Files (*.html, *.htm)|*.html; *.htm", "Save file in HTML format ...", ".html",
      [](const TSourceText& Source, TByteSink& Sink, const std::string& Title, const TDocumentOptions& Options) {
        WriteHtml(Source, Sink, Title, TokenStyles, Options);
      }};
  ExportDocument(Html);
}

void TMainForm::OnSaveAsRtf() {
  static const TExportFormat Rtf{
      "rtf", "Rich Text Files (*.rtf)|*.rtf", "Save file in Rich Text format ...", ".rtf",
      [](const TSourceText& Source, TByteSink& Sink, const std::string&, const TDocumentOptions& Shown) {
        // The tokens' backgrounds as the view shows them.
        TDocumentOptions Options = Shown;
        Options.Backgrounds = true;
        WriteRtf(Source, Sink, TokenStyles, Options);
      }};
  ExportDocument(Rtf);
}

// The pages the command line's -f pdf writes, numbered as the view is.
void TMainForm::OnExportPdf() {
  static const TExportFormat Pdf{
      "pdf", "PDF Files (*.pdf)|*.pdf", "Export as PDF ...", ".pdf",
      [](const TSourceText& Source, TByteSink& Sink, const std::string& Title, const TDocumentOptions& Options) {
        TPageGeometry Geometry;
        Geometry.LineNumbers = Options.LineNumbers;
        WritePdf(Source, Sink, Title, TokenStyles, Geometry);
      },
      true};
  ExportDocument(Pdf);
}

void TMainForm::ExportDocument(const TExportFormat& Format) {
  const std::string FileName = CurrentFile();
  if (FileName.empty()) return;
  const std::optional<QString> Chosen = FDialogs.GetSaveFileName(
      this, TFileRequest{QString::fromLatin1(Format.Title), QString::fromLatin1(Format.Filter), {},
                         FromLocal(ChangeFileExt(FileName, Format.Extension)),
                         QString::fromLatin1(Format.DefaultExt), {}});
  if (!Chosen) return;
  // Not every file dialog adds the suffix itself (a desktop portal's may
  // not), so a name typed without an extension gets it here.
  const QString Target = QFileInfo(*Chosen).suffix().isEmpty()
                             ? *Chosen + QLatin1Char('.') + QString::fromLatin1(Format.DefaultExt)
                             : *Chosen;
  if (SameFile(ToLocal(Target), FileName)) {
    FDialogs.ShowMessage(this, TMsgIcon::Warning, ApplicationTitle,
                         QStringLiteral("\"%1\" is the open document itself; choose another file "
                                        "for the output, so that the source is kept.")
                             .arg(VisibleInMessage(Target)));
    return;
  }
  // One slip in the dialog must not destroy an unrelated file.
  if (QFileInfo(Target).isFile() && !FDialogs.ConfirmReplace(this, ApplicationTitle, Target)) return;

  // The output replaces an existing file only when complete: a failed
  // export leaves it as it was.
  const std::string OutputName = ToLocal(Target);
  TReplaceFile Output(OutputName);
  TFileSink Sink(Output.Fd(), OutputName);
  // A saved file shows the hidden characters as the view does.
  TDocumentOptions Options;
  Options.HiddenMarks = View()->ShowHiddenMarks();
  Options.LineNumbers = Format.ViewNumbers && View()->ShowLineNums();
  Format.Write(Document(), Sink, ExtractFileName(FileName), Options);
  Output.Commit();
}

void TMainForm::OnPreferences() {
  TStyleTable Chosen;
  {
    TColorPreferencesDialog Dialog(this);
    Dialog.SetPreviewFont(View()->font());
    if (Dialog.exec() != QDialog::Accepted) return;
    Chosen = Dialog.Styles();
  }
  TakeNewStyles(Chosen);
}

void TMainForm::TakeNewStyles(const TStyleTable& Styles) {
  TokenStyles = Styles;
  WriteStyleSettings();
  // Every tab in the new styles, each reader's place kept.
  for (int I = 0; I < TabCount(); ++I) Tab(I)->Rehighlight();
}

void TMainForm::OnAbout() {
  TAboutForm Box(this);
  Box.exec();
}

void TMainForm::OnExit() { close(); }
