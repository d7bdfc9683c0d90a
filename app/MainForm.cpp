#include "app/MainForm.h"

#include <QAction>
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
#include <QMouseEvent>
#include <QPointer>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <filesystem>

#include "app/About.h"
#include "app/Application.h"
#include "app/BusyCursor.h"
#include "app/Config.h"
#include "app/DocumentTab.h"
#include "app/FileNames.h"
#include "app/FileWatch.h"
#include "app/FindBar.h"
#include "app/MruUnit.h"
#include "app/SchemeMenu.h"
#include "app/SetupKeys.h"
#include "app/UserDialogs.h"
#include "export/FileSink.h"
#include "export/HtmlExport.h"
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
#include "tokenizer/SourceLines.h"
#include "view/DisplayLines.h"
#include "view/Highlight.h"

namespace {

const QString OpenTitle = QStringLiteral("Open Delphi File ...");
const QString NoDocumentHint =
    QStringLiteral("Delphi sources in color: open one with File > Open, a drop or the command line");

const char* const SectionSession = "Session";
const char* const KeyCurrentTab = "Current";
std::string SessionFileKey(int N) { return "File" + std::to_string(N); }
std::string SessionTopKey(int N) { return "Top" + std::to_string(N); }

const QString PascalFilesFilter = QStringLiteral("Pascal Files");

// Delphi's own two first, then every Pascal source the exporter's folder
// walk takes, then anything at all.
QString OpenFilter() {
  QStringList Patterns;
  for (const std::string_view Extension : PascalSourceExtensions())
    Patterns << QLatin1Char('*') + QString::fromLatin1(Extension.data(), Extension.size());
  return QStringLiteral("Delphi Files (*.pas;*.dpr)|*.pas;*.dpr|") + PascalFilesFilter + u'|' +
         Patterns.join(u';') + QStringLiteral("|All Files (*)|*");
}

QString FromLocal(const std::string& Name) {
  return QFile::decodeName(QByteArray::fromStdString(Name));
}
std::string ToLocal(const QString& Name) { return QFile::encodeName(Name).toStdString(); }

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

std::string AbsoluteName(const std::string& Name) {
  std::error_code Ignored;
  const std::filesystem::path Absolute = std::filesystem::absolute(Name, Ignored);
  return Absolute.empty() ? Name : Absolute.lexically_normal().string();
}

} // namespace

struct TMainForm::TExportFormat {
  const char* DefaultExt;
  const char* Filter;
  const char* Title;
  const char* Extension;
  void (*Write)(const TSourceText& Source, TByteSink& Sink, const std::string& Title);
};

QString TMainForm::NoDocumentHintText() { return NoDocumentHint; }

TMainForm::TMainForm(TUserDialogs& Dialogs, const QStringList& Arguments, QWidget* Parent)
    : QMainWindow(Parent), FDialogs(Dialogs) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(ApplicationTitle);
  FSettingsFile = SettingsFilePath(RunningExecutablePath());
  FStartFolder = QDir::currentPath() + u'/';
  resize(FOuterSize);
  createActions();
  createEditActions();
  createMenus();
  createEditMenus();
  createViewMenu();
  createSyntaxAction();
  createStatusBar();
  createStatusFields();
  FormCreate(Arguments);
}

TMainForm::~TMainForm() {
  RunGuarded(FDialogs, nullptr, [this] { FormDestroy(); });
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
  Open1 = Make("Open1", QStringLiteral("&Open ..."));
  Open1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  Connect(Open1, &TMainForm::Open1Click);
  Reload1 = Make("Reload1", QStringLiteral("&Reload"));
  Reload1->setShortcut(QKeySequence(Qt::Key_F5));
  Connect(Reload1, &TMainForm::Reload1Click);
  WatchFiles1 = Make("WatchFiles1", QStringLiteral("Reload When &Changed"));
  WatchFiles1->setCheckable(true);
  WatchFiles1->setChecked(true);
  Connect(WatchFiles1, &TMainForm::WatchFiles1Click);
  CloseTab1 = Make("CloseTab1", QStringLiteral("&Close"));
  CloseTab1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
  Connect(CloseTab1, &TMainForm::CloseTab1Click);
  // On the window only: the tab bar shows where they lead.
  NextTab1 = Make("NextTab1", QStringLiteral("&Next Tab"));
  NextTab1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab));
  Connect(NextTab1, &TMainForm::NextTab1Click);
  PreviousTab1 = Make("PreviousTab1", QStringLiteral("&Previous Tab"));
  // Shift+Tab arrives as Backtab.
  PreviousTab1->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)});
  Connect(PreviousTab1, &TMainForm::PreviousTab1Click);
  addAction(NextTab1);
  addAction(PreviousTab1);
  TextToHtml1 = Make("TextToHtml1", QStringLiteral("Save in HT&ML format ..."));
  Connect(TextToHtml1, &TMainForm::TextToHtml1Click);
  TextToRtf1 = Make("TextToRtf1", QStringLiteral("Save in RT&F format ..."));
  Connect(TextToRtf1, &TMainForm::TextToRtf1Click);
  Preferences1 = Make("Preferences1", QStringLiteral("Color &Preferences ..."));
  Connect(Preferences1, &TMainForm::Preferences1Click);
  Exit1 = Make("Exit1", QStringLiteral("E&xit"));
  Exit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  Connect(Exit1, &TMainForm::Exit1Click);
  About1 = Make("About1", QStringLiteral("&About"));
  Connect(About1, &TMainForm::About1Click);
}

void TMainForm::createMenus() {
  File1 = menuBar()->addMenu(QStringLiteral("&File"));
  File1->setObjectName(QStringLiteral("File1"));
  File1->addAction(Open1);
  File1->addAction(Reload1);
  File1->addAction(WatchFiles1);
  File1->addAction(CloseTab1);
  N2 = File1->addSeparator();
  N2->setObjectName(QStringLiteral("N2"));
  File1->addAction(TextToHtml1);
  File1->addAction(TextToRtf1);
  N15 = File1->addSeparator();
  N15->setObjectName(QStringLiteral("N15"));
  File1->addAction(Preferences1);
  N1 = File1->addSeparator();
  N1->setObjectName(QStringLiteral("N1"));
  File1->addAction(Exit1);

  Help1 = menuBar()->addMenu(QStringLiteral("&Help"));
  Help1->setObjectName(QStringLiteral("Help1"));
  Help1->addAction(About1);

  MostRecentFiles1 = new TMostRecentFiles(this, FDialogs);
  MostRecentFiles1->setObjectName(QStringLiteral("MostRecentFiles1"));
  MostRecentFiles1->BeginLoad();
  MostRecentFiles1->SetMaxFiles(4);
  MostRecentFiles1->SetShowFullPath(false);
  MostRecentFiles1->SetOwnerMenuItem(File1);
  // Right after the preferences, wherever the commands above put them.
  MostRecentFiles1->SetMenuPosition(static_cast<unsigned>(File1->actions().indexOf(Preferences1) + 1));
  MostRecentFiles1->OnMenuClick = [this](QAction* Sender, const std::string& Filename) {
    RunGuarded(FDialogs, this, [&] { MostRecentFiles1MenuClick(Sender, Filename); });
  };
  MostRecentFiles1->Loaded();
}

// After the view's own entries in the View menu.
void TMainForm::createViewMenu() {
  View1->addSeparator();
  ColorScheme1 = AddColorSchemeMenu(View1, [this](const TColorScheme& Scheme) {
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

void TMainForm::FormCreate(const QStringList& Arguments) {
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

  const TIniSnapshot Ini = TIniFile(FSettingsFile).Load();
  readSettings(Ini);
  if (FStartMaximized) setWindowState(windowState() | Qt::WindowMaximized);
  View()->SetColor(DefaultStyle.BkColor);
  setAcceptDrops(true);

  if (Arguments.isEmpty()) {
    readSession(Ini);
  } else {
    for (const QString& Argument : Arguments) {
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

void TMainForm::FormDestroy() {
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
    MostRecentFiles1->SaveToIni();
  } catch (...) {
    // The list is a convenience; it tries again as it is destroyed.
  }
}

void TMainForm::writeSettings() {
  // A minimised window may be on its way anywhere: nothing is taken from it.
  if (windowState() & Qt::WindowMinimized) return;
  const bool Maximized = windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
  TIniFile Ini(FSettingsFile, /*MakeFolder=*/true);
  TIniUpdate Batch(Ini);
  writeSession(Ini, Ini.Load());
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
  Batch.Commit();
}

void TMainForm::SaveColorSettings() {
  TIniFile Ini(FSettingsFile, /*MakeFolder=*/true);
  ::SaveColorSettings(Ini, TokenStyles);
}

void TMainForm::OpenFile(const std::string& FileName) { OpenTab(FileName, true, true); }

TDocumentTab* TMainForm::OpenTab(const std::string& FileName, bool AskIfBinary, bool Remember) {
  TDocumentTab* Tab = FindTab(FileName);
  if (Tab) {
    // Shown as it is on disk now, even before the watch would tell.
    if (Tab->ChangedOnDisk()) CheckTab(Tab, false);
  } else {
    std::optional<TSourceText> Source;
    {
      TBusyCursor Busy;
      Source = LoadSource(FileName, TFileKinds::RegularOnly).WithSyntax(FSyntax);
    }
    if (AskIfBinary && LooksBinary(std::string_view(Source->Data(), Source->Size())) &&
        !FDialogs.ConfirmBinary(this, ApplicationTitle, FromLocal(FileName)))
      return nullptr;
    TBusyCursor Busy;
    Tab = TabForNewFile();
    Tab->Load(FileName, *Source);
    FWatch->Watch(Tab->AbsolutePath());
  }
  ShowTabName(Tab);
  FTabs->setCurrentWidget(Tab);
  CurrentTabChanged();
  // The list outlives the working folder: a relative name would open
  // another file, or none, when the program is next started elsewhere.
  if (Remember) MostRecentFiles1->AddFile(AbsoluteName(FileName));
  return Tab;
}

bool TMainForm::OpenFileAt(const std::string& Path, int Line) {
  TDocumentTab* Shown = nullptr;
  RunGuarded(FDialogs, this, [&] { Shown = OpenTab(Path, true, true); });
  if (!Shown) return false;
  ShowLine(*Shown->View(), Line);
  return true;
}

void TMainForm::ShowLine(TColorLines& View, int Line) {
  const int Count = View.GetLineCount();
  if (Count > 0) {
    const int Index = std::clamp(Line, 1, Count) - 1;
    View.ScrollLineToThird(Index);
    View.ScrollTo(View.TopLine(), 0);
    // Selected from its end back to its start, so that the caret, and the
    // position the status bar gives, is the line itself.
    View.SetSelection(Index + 1 < Count ? TTextPos{Index + 1, 0}
                                        : TTextPos{Index, static_cast<std::uint32_t>(View.LineText(Index).size())},
                      TTextPos{Index, 0});
  }
  View.setFocus();
}

TDocumentTab* TMainForm::TabForNewFile() {
  TDocumentTab* Current = CurrentTab();
  if (Current && !Current->HasFile()) return Current;
  TDocumentTab* Tab = AddTab();
  // Beside the tab being read, as a browser opens a link.
  FTabs->tabBar()->moveTab(FTabs->indexOf(Tab), FTabs->currentIndex() + 1);
  return Tab;
}

TDocumentTab* TMainForm::AddTab() {
  auto* Tab = new TDocumentTab(FTabs);
  TColorLines* V = Tab->View();
  V->SetShowLineNums(FShowLineNums);
  V->ApplyFont(FViewFont);
  V->SetColor(DefaultStyle.BkColor);
  V->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(V, &QWidget::customContextMenuRequested, this,
          [this, V](const QPoint& At) { ViewPopup1->popup(V->mapToGlobal(At)); });
  const auto IfCurrent = [this, Tab](auto Action) {
    return [this, Tab, Action] {
      if (Tab == CurrentTab()) Action();
    };
  };
  connect(V, &TColorLines::SelectionChanged, this, IfCurrent([this, V] {
            Copy1->setEnabled(V->HasSelection());
            UpdateStatusFields();
          }));
  connect(V, &TBaseDisplayLines::Scrolled, this, IfCurrent([this] { UpdateStatusFields(); }));
  connect(V, &TColorLines::ZoomRequested, this, [this](int Steps) { ZoomBy(Steps); });
  connect(Tab->FindBar(), &TFindBar::Notice, this, [this](const QString& Text) { FStatusText->setText(Text); });
  connect(Tab, &TDocumentTab::DocumentShown, this, IfCurrent([this] { UpdateDocumentFields(); }));
  connect(Tab, &TDocumentTab::RetryAsked, this,
          [this, Tab] { RunGuarded(FDialogs, this, [&] { RetryTab(Tab); }); });
  connect(Tab, &TDocumentTab::CloseAsked, this,
          [this, Tab] { RunGuarded(FDialogs, this, [&] { CloseTab(FTabs->indexOf(Tab)); }); });
  FTabs->addTab(Tab, QString());
  ShowTabName(Tab);
  return Tab;
}

void TMainForm::ShowTabName(TDocumentTab* Tab) {
  const int Index = FTabs->indexOf(Tab);
  if (Index < 0) return;
  // A tab's text takes "&" for the mark of an access key.
  FTabs->setTabText(Index, Tab->HasFile()
                               ? FromLocal(ExtractFileName(Tab->FileName())).replace(u'&', QStringLiteral("&&"))
                               : QStringLiteral("(none)"));
  FTabs->setTabToolTip(Index, Tab->AbsolutePath());
}

void TMainForm::CurrentTabChanged() {
  TDocumentTab* Tab = CurrentTab();
  if (!Tab) return;
  setWindowTitle(Tab->HasFile() ? ApplicationTitle + QStringLiteral(" - ") + FromLocal(Tab->FileName())
                                : ApplicationTitle);
  ModernSyntax1->setChecked((Tab->HasFile() ? Tab->Syntax() : FSyntax) == TSyntax::Modern);
  UpdateDocumentFields();
  if (isVisible()) Tab->View()->setFocus();
}

TDocumentTab* TMainForm::CurrentTab() const { return qobject_cast<TDocumentTab*>(FTabs->currentWidget()); }
int TMainForm::TabCount() const { return FTabs->count(); }
TDocumentTab* TMainForm::Tab(int Index) const { return qobject_cast<TDocumentTab*>(FTabs->widget(Index)); }
TColorLines* TMainForm::View() const { return CurrentTab()->View(); }
TFindBar* TMainForm::FindBar() const { return CurrentTab()->FindBar(); }
const std::string& TMainForm::CurrentFile() const { return CurrentTab()->FileName(); }
const TSourceText& TMainForm::Document() const { return CurrentTab()->Document(); }

TDocumentTab* TMainForm::FindTab(const std::string& FileName) const {
  const std::optional<TFileId> Id = FileIdOf(FileName);
  const QString Absolute = FromLocal(AbsoluteName(FileName));
  for (int I = 0; I < TabCount(); ++I) {
    TDocumentTab* T = Tab(I);
    if (T->HasFile() && ((Id && T->FileId() == Id) || T->AbsolutePath() == Absolute)) return T;
  }
  return nullptr;
}

void TMainForm::CloseTab(int Index) {
  TDocumentTab* Closing = Tab(Index);
  if (!Closing) return;
  // The window never goes without a tab: the last one leaves an empty one.
  if (TabCount() == 1) {
    if (!Closing->HasFile()) return;
    AddTab();
  }
  if (Closing->HasFile()) FWatch->Unwatch(Closing->AbsolutePath());
  FTabs->removeTab(Index);
  Closing->deleteLater();
  CurrentTabChanged();
}

void TMainForm::CloseTab1Click() { CloseTab(FTabs->currentIndex()); }

QMenu* TMainForm::TabPopup(int Index) {
  auto* Menu = new QMenu(this);
  Menu->setObjectName(QStringLiteral("TabPopup"));
  Menu->setAttribute(Qt::WA_DeleteOnClose);
  const QPointer<TDocumentTab> Target = Tab(Index);
  const auto Add = [&](const QString& Text, auto Action) {
    connect(Menu->addAction(Text), &QAction::triggered, this, [this, Target, Action] {
      if (Target) RunGuarded(FDialogs, this, [&] { Action(Target.data()); });
    });
  };
  Add(QStringLiteral("&Close"), [this](TDocumentTab* T) { CloseTab(FTabs->indexOf(T)); });
  Add(QStringLiteral("Close &Others"), [this](TDocumentTab* T) {
    for (int I = TabCount() - 1; I >= 0; --I)
      if (Tab(I) != T) CloseTab(I);
  });
  Add(QStringLiteral("&Reload"), [this](TDocumentTab* T) {
    if (T->HasFile()) CheckTab(T, true);
  });
  return Menu;
}

void TMainForm::NextTab1Click() {
  if (TabCount() > 1) FTabs->setCurrentIndex((FTabs->currentIndex() + 1) % TabCount());
}

void TMainForm::PreviousTab1Click() {
  if (TabCount() > 1) FTabs->setCurrentIndex((FTabs->currentIndex() + TabCount() - 1) % TabCount());
}

bool TMainForm::eventFilter(QObject* Watched, QEvent* Event) {
  // A middle click closes the tab under it, as in a browser.
  if (Watched == FTabs->tabBar() && Event->type() == QEvent::MouseButtonRelease) {
    const auto* Mouse = static_cast<QMouseEvent*>(Event);
    const int Index = FTabs->tabBar()->tabAt(Mouse->position().toPoint());
    if (Mouse->button() == Qt::MiddleButton && Index >= 0) {
      RunGuarded(FDialogs, this, [&] { CloseTab(Index); });
      return true;
    }
  }
  return QMainWindow::eventFilter(Watched, Event);
}

void TMainForm::Reload1Click() { ReloadDocument(); }

void TMainForm::ReloadDocument() {
  TDocumentTab* Tab = CurrentTab();
  if (Tab->HasFile()) CheckTab(Tab, true);
}

void TMainForm::WatchFiles1Click() {
  FWatch->SetEnabled(WatchFiles1->isChecked());
  writeViewSetting(KeyWatchFiles, WatchFiles1->isChecked() ? "1" : "0");
}

void TMainForm::FileChangedOnDisk(const QString& Path) {
  for (int I = 0; I < TabCount(); ++I) {
    TDocumentTab* T = Tab(I);
    if (T->HasFile() && T->AbsolutePath() == Path && T->ChangedOnDisk()) CheckTab(T, false);
  }
}

// Explicit: the user asked (F5, Retry), so a file that cannot be read is
// reported in a box too.
void TMainForm::CheckTab(TDocumentTab* Tab, bool Explicit) {
  const QString Name = FromLocal(ExtractFileName(Tab->FileName()));
  const bool Current = Tab == CurrentTab();
  if (!QFileInfo(Tab->AbsolutePath()).exists()) {
    Tab->ShowMissing(QStringLiteral("\"%1\" is no longer on disk; the text shown is as it was last read.")
                         .arg(Tab->AbsolutePath()));
    if (Current) statusBar()->showMessage(QStringLiteral("%1 is no longer on disk").arg(Name), 5000);
    return;
  }
  try {
    const bool Changed = Tab->Reload();
    if (Current)
      statusBar()->showMessage(Changed ? QStringLiteral("Reloaded %1: it changed on disk").arg(Name)
                                       : QStringLiteral("%1 is as it was on disk").arg(Name),
                               5000);
  } catch (const std::exception& Error) {
    Tab->ShowMissing(QString::fromLocal8Bit(Error.what()) +
                     QStringLiteral(" The text shown is as it was last read."));
    if (Explicit) throw;
  }
}

void TMainForm::RetryTab(TDocumentTab* Tab) { CheckTab(Tab, true); }

// "[Session]": File1, File2, ... the tabs' files in order (absolute), Top1,
// Top2, ... their top lines (from 1), Current the current tab (from 1). A
// file that is gone is left out; nothing here asks or joins the recent
// files.
void TMainForm::readSession(const TIniSnapshot& Ini) {
  const int Current = Ini.ReadInteger(SectionSession, KeyCurrentTab, 1);
  TDocumentTab* CurrentOne = nullptr;
  for (int N = 1;; ++N) {
    const std::string Name = Ini.ReadString(SectionSession, SessionFileKey(N), "");
    if (Name.empty()) break;
    try {
      TDocumentTab* Restored = OpenTab(Name, false, false);
      if (!Restored) continue;
      Restored->View()->ScrollTo(Ini.ReadInteger(SectionSession, SessionTopKey(N), 1) - 1, 0);
      if (N == Current) CurrentOne = Restored;
    } catch (...) {
      // Gone since, or unreadable: the other tabs still come back.
    }
  }
  if (CurrentOne) FTabs->setCurrentWidget(CurrentOne);
}

void TMainForm::writeSession(TIniFile& Ini, const TIniSnapshot& Stored) const {
  int N = 0;
  for (int I = 0; I < TabCount(); ++I) {
    const TDocumentTab* T = Tab(I);
    if (!T->HasFile()) continue;
    ++N;
    Ini.WriteString(SectionSession, SessionFileKey(N), ToLocal(T->AbsolutePath()));
    Ini.WriteInteger(SectionSession, SessionTopKey(N), T->View()->TopLine() + 1);
    if (T == CurrentTab()) Ini.WriteInteger(SectionSession, KeyCurrentTab, N);
  }
  // A section is made only when there is a tab to keep; one left from
  // before loses the tabs that were closed.
  if (N == 0 && !Stored.SectionExists(SectionSession)) return;
  if (N == 0) Ini.WriteInteger(SectionSession, KeyCurrentTab, 0);
  for (int K = N + 1; !Stored.ReadString(SectionSession, SessionFileKey(K), "").empty(); ++K) {
    Ini.WriteString(SectionSession, SessionFileKey(K), "");
    Ini.WriteString(SectionSession, SessionTopKey(K), "");
  }
}

// Beside the color schemes: both choose how the document is shown.
void TMainForm::createSyntaxAction() {
  ModernSyntax1 = new QAction(QStringLiteral("&Modern Syntax"), this);
  ModernSyntax1->setObjectName(QStringLiteral("ModernSyntax1"));
  ModernSyntax1->setCheckable(true);
  Connect(ModernSyntax1, &TMainForm::ModernSyntax1Click);
  View1->addAction(ModernSyntax1);
}

// Any value but "modern" reads the classic rules, the default.
void TMainForm::readSyntaxSetting(const TIniSnapshot& Ini) {
  FSyntax = SyntaxFromName(Ini.ReadString(SectionSetup, KeySyntax, "")).value_or(TSyntax::Classic);
  ModernSyntax1->setChecked(FSyntax == TSyntax::Modern);
}

void TMainForm::ModernSyntax1Click() {
  // The current document's rules, and those of the documents opened next.
  FSyntax = ModernSyntax1->isChecked() ? TSyntax::Modern : TSyntax::Classic;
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

void TMainForm::Open1Click() {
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

void TMainForm::MostRecentFiles1MenuClick(QAction*, const std::string& Filename) {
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

void TMainForm::TextToHtml1Click() {
  static const TExportFormat Html{
      "html", "HTML Files (*.html, *.htm)|*.html; *.htm", "Save file in HTML format ...", ".html",
      [](const TSourceText& Source, TByteSink& Sink, const std::string& Title) {
        WriteHtml(Source, Sink, Title, TokenStyles);
      }};
  ExportDocument(Html);
}

void TMainForm::TextToRtf1Click() {
  static const TExportFormat Rtf{
      "rtf", "Rich Text Files (*.rtf)|*.rtf", "Save file in Rich Text format ...", ".rtf",
      [](const TSourceText& Source, TByteSink& Sink, const std::string&) {
        WriteRtf(Source, Sink, TokenStyles);
      }};
  ExportDocument(Rtf);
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
                             .arg(Target));
    return;
  }
  // One slip in the dialog must not destroy an unrelated file.
  if (QFileInfo(Target).isFile() && !FDialogs.ConfirmReplace(this, ApplicationTitle, Target)) return;

  // The output replaces an existing file only when complete: a failed
  // export leaves it as it was.
  const std::string OutputName = ToLocal(Target);
  TReplaceFile Output(OutputName);
  TFileSink Sink(Output.Fd(), OutputName);
  Format.Write(Document(), Sink, ExtractFileName(FileName));
  Output.Commit();
}

void TMainForm::Preferences1Click() {
  TStyleTable Chosen;
  {
    TConfigForm Dialog(this);
    Dialog.SetPreviewFont(View()->font());
    if (Dialog.exec() != QDialog::Accepted) return;
    Chosen = Dialog.Styles();
  }
  TakeNewStyles(Chosen);
}

void TMainForm::TakeNewStyles(const TStyleTable& Styles) {
  TokenStyles = Styles;
  SaveColorSettings();
  // Every tab in the new styles, each reader's place kept.
  for (int I = 0; I < TabCount(); ++I) Tab(I)->Rehighlight();
}

void TMainForm::About1Click() {
  TAboutForm Box(this);
  Box.exec();
}

void TMainForm::Exit1Click() { close(); }
