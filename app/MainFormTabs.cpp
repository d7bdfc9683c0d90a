// The main window's tabs: opening a file on its tab, walking and closing
// them, reading a file again when it changes on disk, and the session that
// brings the tabs back at the next start.

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <optional>
#include <string>

#include "app/Application.h"
#include "app/BusyCursor.h"
#include "app/DocumentTab.h"
#include "app/EncodingChoices.h"
#include "app/FileNames.h"
#include "app/FileWatch.h"
#include "app/FindBar.h"
#include "app/LocalNames.h"
#include "app/MainForm.h"
#include "app/RecentFilesMenu.h"
#include "app/SetupKeys.h"
#include "app/UserDialogs.h"
#include "files/SameFile.h"
#include "styles/IniFile.h"
#include "styles/TokenStyles.h"
#include "tokenizer/LoadSource.h"
#include "view/SourceView.h"

namespace {

const char* const SectionSession = "Session";
const char* const KeyCurrentTab = "Current";
std::string SessionFileKey(int N) { return "File" + std::to_string(N); }
std::string SessionTopKey(int N) { return "Top" + std::to_string(N); }

} // namespace

TDocumentTab* TMainForm::OpenTab(const std::string& FileName, bool AskIfBinary, bool Remember,
                                  std::optional<TDialectState> Inherited) {
  TDocumentTab* Tab = FindTab(FileName);
  if (Tab) {
    // Shown as it is on disk now, even before the watch would tell.
    if (Tab->ChangedOnDisk()) CheckTab(Tab, false);
    if (Inherited) {
      Tab->SetInheritedDialect(Inherited);
      Tab->SetDialect(*Inherited);
    }
  } else {
    // Read the way it was last read: the encoding chosen for it, if any.
    const TSourceEncoding* Encoding = ChosenEncoding(TIniFile(FSettingsFile).Load(), AbsoluteName(FileName));
    std::optional<TLoadedSource> Loaded;
    {
      TBusyCursor Busy;
      Loaded = LoadSourceAs(FileName, Encoding, TFileKinds::RegularOnly);
      Loaded->Text = Loaded->Text.WithSyntax(FSyntax).WithDialect(DialectFor(FileName, Inherited));
    }
    // The decoded text: a UTF-16 source holds NULs only in its bytes.
    if (AskIfBinary && LooksBinary(std::string_view(Loaded->Text.Data(), Loaded->Text.Size())) &&
        !FDialogs.ConfirmBinary(this, ApplicationTitle, FromLocal(FileName)))
      return nullptr;
    TBusyCursor Busy;
    Tab = TabForNewFile();
    Tab->Load(FileName, *Loaded, Encoding);
    Tab->SetInheritedDialect(Inherited);
    FWatch->Watch(Tab->AbsolutePath());
  }
  ShowTabName(Tab);
  FTabs->setCurrentWidget(Tab);
  CurrentTabChanged();
  // The list outlives the working folder: a relative name would open
  // another file, or none, when the program is next started elsewhere.
  if (Remember) FRecentFiles->AddFile(AbsoluteName(FileName));
  return Tab;
}

bool TMainForm::OpenFileAt(const std::string& Path, int Line) {
  TDocumentTab* Shown = nullptr;
  RunGuarded(FDialogs, this, [&] { Shown = OpenTab(Path, true, true); });
  if (!Shown) return false;
  ShowLine(*Shown->View(), Line);
  return true;
}

void TMainForm::ShowLine(TSourceView& View, int Line) {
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
  TSourceView* V = Tab->View();
  V->SetShowLineNums(FShowLineNums);
  V->SetShowHiddenMarks(FShowHiddenMarks);
  V->ApplyFont(FViewFont);
  V->SetColor(DefaultStyle.BkColor);
  V->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(V, &QWidget::customContextMenuRequested, this,
          [this, V](const QPoint& At) { ViewPopupMenu->popup(V->mapToGlobal(At)); });
  const auto IfCurrent = [this, Tab](auto Action) {
    return [this, Tab, Action] {
      if (Tab == CurrentTab()) Action();
    };
  };
  connect(V, &TSourceView::SelectionChanged, this, IfCurrent([this, V] {
            CopyAction->setEnabled(V->HasSelection());
            UpdateStatusFields();
          }));
  connect(V, &TLineView::Scrolled, this, IfCurrent([this] { UpdateStatusFields(); }));
  connect(V, &TSourceView::ZoomRequested, this, [this](int Steps) { ZoomBy(Steps); });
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
  ModernSyntaxAction->setChecked((Tab->HasFile() ? Tab->Syntax() : FSyntax) == TSyntax::Modern);
  UpdateDocumentFields();
  if (isVisible()) Tab->View()->setFocus();
}

TDocumentTab* TMainForm::CurrentTab() const { return qobject_cast<TDocumentTab*>(FTabs->currentWidget()); }
int TMainForm::TabCount() const { return FTabs->count(); }
TDocumentTab* TMainForm::Tab(int Index) const { return qobject_cast<TDocumentTab*>(FTabs->widget(Index)); }
TSourceView* TMainForm::View() const { return CurrentTab()->View(); }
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

void TMainForm::OnCloseTab() { CloseTab(FTabs->currentIndex()); }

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

void TMainForm::OnNextTab() {
  if (TabCount() > 1) FTabs->setCurrentIndex((FTabs->currentIndex() + 1) % TabCount());
}

void TMainForm::OnPreviousTab() {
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

void TMainForm::OnReload() { ReloadDocument(); }

void TMainForm::ReloadDocument() {
  TDocumentTab* Tab = CurrentTab();
  if (Tab->HasFile()) CheckTab(Tab, true);
}

void TMainForm::OnWatchFiles() {
  FWatch->SetEnabled(WatchFilesAction->isChecked());
  writeViewSetting(KeyWatchFiles, WatchFilesAction->isChecked() ? "1" : "0");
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

// "[Session]": FileMenu, File2, ... the tabs' files in order (absolute), Top1,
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
