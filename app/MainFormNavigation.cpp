// The main window's part of reading code: the Go menu, the outline's entry
// in the View menu, the matching block in the Edit menu, the caret's scope
// in the status bar, and the unit search path.

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "app/Application.h"
#include "app/DocumentTab.h"
#include "app/LocalNames.h"
#include "app/MainForm.h"
#include "app/Navigator.h"
#include "app/SetupKeys.h"
#include "app/SourceFinder.h"
#include "styles/IniFile.h"
#include "view/SourceView.h"

namespace {

// Wires the navigator into the window: its actions into the menus, its signals into the status bar
// and the settings, and the files it wants opened back through OpenFile. createNavigation comes
// first and needs a current tab, whose view it hands to the navigator; readNavigationSettings
// relies on the navigator made there. SyncNavigator passes on the tab in front and the open
// folder. Search settings are changed by copying Search(), setting one field and giving the copy
// to SetSearch, so a new Tree keeps the SearchPath and the other way round.
std::string JoinSearchPath(const std::vector<std::string>& Folders) {
  std::string Joined;
  for (const std::string& Folder : Folders) {
    // No separator before the first: "/a" and "/b" give "/a;/b", an empty list an empty string.
    if (!Joined.empty()) Joined += ';';
    Joined += Folder;
  }
  return Joined;
}

} // namespace

void TMainForm::createNavigation() {
  // Opened is set only once OpenFile has returned, so the navigator is told false when an
  // exception ended the opening.
  FNavigator = new TNavigator(*this, *View(), [this](const std::string& File, std::optional<TDialectState> Inherited) {
    bool Opened = false;
    RunGuarded(FDialogs, this, [&] {
      OpenFile(File, Inherited);
      Opened = true;
    });
    return Opened;
  });
  EditMenu->addSeparator();
  EditMenu->addAction(FNavigator->MatchPairAction);
  ViewMenu->addSeparator();
  ViewMenu->addAction(FNavigator->OutlineAction);
  ViewMenu->addAction(FNavigator->MarkOccurrencesAction);

  GoMenu = new QMenu(QStringLiteral("&Go"), this);
  GoMenu->setObjectName(QStringLiteral("GoMenu"));
  GoMenu->addAction(FNavigator->BackAction);
  GoMenu->addAction(FNavigator->ForwardAction);
  GoMenu->addSeparator();
  GoMenu->addAction(FNavigator->FollowAction);
  GoMenu->addAction(FNavigator->SwitchDeclarationAction);
  GoMenu->addAction(FNavigator->GoToSymbolAction);
  GoMenu->addSeparator();
  UnitSearchPathAction = new QAction(QStringLiteral("Unit Search &Path..."), this);
  UnitSearchPathAction->setObjectName(QStringLiteral("UnitSearchPathAction"));
  Connect(UnitSearchPathAction, &TMainForm::UnitSearchPathClick);
  GoMenu->addAction(UnitSearchPathAction);
  // Goes in just before Help, which must already be on the menu bar.
  menuBar()->insertMenu(HelpMenu->menuAction(), GoMenu);
  // The actions work with the focus in the outline too.
  for (QAction* Action : GoMenu->actions()) addAction(Action);

  FScopeField = new QLabel(statusBar());
  FScopeField->setObjectName(QStringLiteral("ScopeField"));
  FScopeField->setFont(statusBar()->font());
  // Before the position: the place in the code, then the place in the text.
  statusBar()->insertPermanentWidget(1, FScopeField);
  connect(FNavigator, &TNavigator::ScopeChanged, FScopeField, &QLabel::setText);
  connect(FNavigator, &TNavigator::Notice, this, [this](const QString& Text) { FStatusText->setText(Text); });
  connect(FNavigator, &TNavigator::MarkOccurrencesToggled, this,
          [this](bool Mark) { writeViewSetting(KeyMarkOccurrences, Mark ? "1" : "0"); });
  // Kept when the reader shows or closes it, not when the window goes.
  connect(FNavigator->OutlineDock(), &QDockWidget::visibilityChanged, this, [this](bool) {
    if (!isVisible() || FSettingsWritten) return;
    // isHidden is asked, not the signal's value: the signal also says false when another dock's
    // tab covers the outline, which is then still open.
    writeViewSetting(KeyOutline, FNavigator->OutlineDock()->isHidden() ? "0" : "1");
  });
}

// The navigator reads the tab in front: its view, its document.
void TMainForm::SyncNavigator() {
  if (!FNavigator) return;
  const TDocumentTab* Tab = CurrentTab();
  // Units and includes are looked for in the open folder first.
  if (FNavigator->Search().Tree != FFolder) {
    TSourceSearch Search = FNavigator->Search();
    Search.Tree = FFolder;
    FNavigator->SetSearch(std::move(Search));
  }
  FNavigator->SetView(*Tab->View());
  FNavigator->DocumentShown(Tab->HasFile() ? ToLocal(Tab->AbsolutePath()) : std::string(), Tab->Document());
}

void TMainForm::readNavigationSettings(const TIniSnapshot& Ini) {
  TSourceSearch Search = FNavigator->Search();
  Search.SearchPath = SplitSearchPath(Ini.ReadString(SectionSetup, KeySearchPath, ""));
  FNavigator->SetSearch(std::move(Search));
  // Without stored values, occurrences are marked and the outline stays closed.
  FNavigator->SetMarkOccurrences(Ini.ReadBool(SectionSetup, KeyMarkOccurrences, true));
  // Silences the action until the method ends, but not the dock: its visibilityChanged can still
  // come, and the isVisible test in createNavigation keeps it from being written back while the
  // window is not shown.
  const QSignalBlocker Quiet(FNavigator->OutlineAction);
  FNavigator->OutlineDock()->setVisible(Ini.ReadBool(SectionSetup, KeyOutline, false));
}

// One folder a line, searched in that order after the document's tree.
void TMainForm::UnitSearchPathClick() {
  QDialog Dialog(this);
  Dialog.setObjectName(QStringLiteral("UnitSearchPathDialog"));
  Dialog.setWindowTitle(QStringLiteral("Unit Search Path"));
  auto* Layout = new QVBoxLayout(&Dialog);
  Layout->addWidget(new QLabel(
      QStringLiteral("Folders searched for units and include files after the document's own tree,\n"
                     "one a line, first to last:"),
      &Dialog));
  auto* Folders = new QPlainTextEdit(&Dialog);
  Folders->setObjectName(QStringLiteral("SearchPathFolders"));
  QStringList Lines;
  // Read as UTF-8, and toStdString below turns it back the same way; the two have to change
  // together.
  for (const std::string& Folder : FNavigator->Search().SearchPath) Lines << QString::fromStdString(Folder);
  Folders->setPlainText(Lines.join(u'\n'));
  Layout->addWidget(Folders, 1);
  auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &Dialog);
  // ActionRole keeps the dialog open: the button gives neither accepted nor rejected.
  QPushButton* Add = Buttons->addButton(QStringLiteral("&Add Folder..."), QDialogButtonBox::ActionRole);
  connect(Add, &QPushButton::clicked, &Dialog, [&Dialog, Folders] {
    const QString Folder = QFileDialog::getExistingDirectory(&Dialog, QStringLiteral("Add Folder"));
    // An empty name means the chooser was cancelled. A new folder goes on the last line, so it is
    // searched last unless the reader moves it.
    if (!Folder.isEmpty()) Folders->appendPlainText(Folder);
  });
  connect(Buttons, &QDialogButtonBox::accepted, &Dialog, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, &Dialog, &QDialog::reject);
  Layout->addWidget(Buttons);
  Dialog.resize(520, 260);
  if (Dialog.exec() != QDialog::Accepted) return;
  std::vector<std::string> Chosen;
  // Blank lines and outer spaces go, order and repeats stay: " /a ", "" and "/b" give "/a" and
  // "/b". Whether a folder exists is not checked.
  for (const QString& Line : Folders->toPlainText().split(u'\n')) {
    const QString Folder = Line.trimmed();
    if (!Folder.isEmpty()) Chosen.push_back(Folder.toStdString());
  }
  TSourceSearch Search = FNavigator->Search();
  Search.SearchPath = Chosen;
  FNavigator->SetSearch(std::move(Search));
  // Stored as one string, which readNavigationSettings splits again; the navigator already has the
  // new path by now.
  writeViewSetting(KeySearchPath, JoinSearchPath(Chosen));
}
