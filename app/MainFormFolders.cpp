// The main window's folder commands: the folder panel, quick open, find in
// files and the walk through its results; each opens files through
// OpenFileAt.

#include <QAction>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>

#include <cerrno>
#include <filesystem>

#include "app/Application.h"
#include "app/FileNames.h"
#include "app/FindInFiles.h"
#include "app/FolderPanel.h"
#include "app/MainForm.h"
#include "app/QuickOpen.h"
#include "app/SetupKeys.h"
#include "app/UserDialogs.h"
#include "files/FileError.h"
#include "styles/IniFile.h"
#include "view/SourceView.h"

namespace {

// Settles which folder the window works in and hands it to the folder panel, quick open, find in
// files and the navigator. The widgets take QString while the window keeps names as std::string in
// the local file encoding, so names are converted between the two. OpenFolder sets FFolder, which
// WorkingFolder then prefers to the current file's folder. createFolderActions has to run before
// createFolderPanels, which puts some of those actions in the Edit menu.
QString FromLocal(const std::string& Name) { return QFile::decodeName(QByteArray::fromStdString(Name)); }
std::string ToLocal(const QString& Name) { return QFile::encodeName(Name).toStdString(); }

// Makes a name absolute and lexically normal, so that different spellings of a folder can compare
// equal: "/src/lib/../" becomes "/src/", then "/src". Links are not resolved. When no absolute
// name can be made, the name comes back as it was given.
std::string AbsoluteFolder(const std::string& Folder) {
  std::error_code Ignored;
  std::filesystem::path Absolute = std::filesystem::absolute(Folder, Ignored);
  if (Absolute.empty()) return Folder;
  std::string Text = Absolute.lexically_normal().string();
  // "/src/" and "/src" are one folder.
  while (Text.size() > 1 && Text.back() == '/') Text.pop_back();
  return Text;
}

} // namespace

void TMainForm::createFolderActions() {
  auto Make = [this](const char* Name, const QString& Text, QList<QKeySequence> Keys) {
    auto* Action = new QAction(Text, this);
    Action->setObjectName(QString::fromLatin1(Name));
    Action->setShortcuts(Keys);
    return Action;
  };
  OpenFolderAction = Make("OpenFolder1", QStringLiteral("Open &Folder ..."), {});
  Connect(OpenFolderAction, &TMainForm::OnOpenFolder);
  // Ctrl+P is taken by printing in most programs: Kate's key instead.
  QuickOpenAction = Make("QuickOpen1", QStringLiteral("&Quick Open ..."), {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_O)});
  Connect(QuickOpenAction, &TMainForm::OnQuickOpen);
  FindInFilesAction = Make("FindInFiles1", QStringLiteral("Find in F&iles ..."),
                      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)});
  Connect(FindInFilesAction, &TMainForm::OnFindInFiles);
  NextResultAction = Make("NextResult1", QStringLiteral("Next &Result"), {QKeySequence(Qt::Key_F4)});
  Connect(NextResultAction, &TMainForm::OnNextResult);
  PreviousResultAction = Make("PreviousResult1", QStringLiteral("Previous R&esult"), {QKeySequence(Qt::SHIFT | Qt::Key_F4)});
  Connect(PreviousResultAction, &TMainForm::OnPreviousResult);
  for (QAction* Action : {OpenFolderAction, QuickOpenAction, FindInFilesAction, NextResultAction, PreviousResultAction})
    Action->setShortcutContext(Qt::WindowShortcut);
}

// Needs the Edit and View menus and the actions of createFolderActions to exist already.
void TMainForm::createFolderPanels() {
  // Each panel in a dock of its own, hidden until it is used.
  const auto Dock = [this](const char* Name, const QString& Title, QWidget* Panel, Qt::DockWidgetArea Area) {
    auto* Made = new QDockWidget(Title, this);
    Made->setObjectName(QString::fromLatin1(Name));
    Made->setWidget(Panel);
    addDockWidget(Area, Made);
    Made->hide();
    return Made;
  };
  FFolderPanel = new TFolderPanel(this);
  FFolderDock = Dock("FolderDock", QStringLiteral("Folder"), FFolderPanel, Qt::LeftDockWidgetArea);
  connect(FFolderPanel, &TFolderPanel::FileChosen, this, [this](const QString& Path) {
    OpenFileAt(ToLocal(Path), 1);
  });

  FFindInFiles = new TFindInFiles(this);
  FFindDock = Dock("FindInFilesDock", QStringLiteral("Find in Files"), FFindInFiles, Qt::BottomDockWidgetArea);
  connect(FFindInFiles, &TFindInFiles::OpenAt, this, [this](const QString& Path, int Line) {
    OpenFileAt(ToLocal(Path), Line);
  });
  // BrowseFindFolder has no guard of its own, unlike OpenFileAt, and an exception must not pass
  // out of a slot into Qt.
  connect(FFindInFiles, &TFindInFiles::BrowseRequested, this,
          [this] { RunGuarded(FDialogs, this, [this] { BrowseFindFolder(); }); });

  FQuickOpen = new TQuickOpen(this);
  connect(FQuickOpen, &TQuickOpen::Notice, this, [this](const QString& Text) { FStatusText->setText(Text); });
  connect(FQuickOpen, &TQuickOpen::FileChosen, this, [this](const QString& Path) {
    OpenFileAt(ToLocal(Path), 1);
  });

  EditMenu->addSeparator();
  EditMenu->addAction(FindInFilesAction);
  EditMenu->addAction(NextResultAction);
  EditMenu->addAction(PreviousResultAction);
  ViewMenu->addSeparator();
  // The dock's own action: its check mark follows the dock, also when the reader closes the panel
  // by its title bar.
  QAction* ShowFolder = FFolderDock->toggleViewAction();
  ShowFolder->setText(QStringLiteral("Folder &Panel"));
  ViewMenu->addAction(ShowFolder);
  QAction* ShowFind = FFindDock->toggleViewAction();
  ShowFind->setText(QStringLiteral("Find in Files Pa&nel"));
  ViewMenu->addAction(ShowFind);
}

// Only remembers the stored name; nothing is opened here. OpenFolder compares against it, so that
// opening the folder already stored writes nothing.
void TMainForm::readFolderSetting(const TIniSnapshot& Ini) {
  FStoredFolder = Ini.ReadString(SectionSetup, KeyFolder, "");
}

// Throws EFOpenError with ENOTDIR before anything is changed, so the earlier folder stays open
// when the name is not a folder.
void TMainForm::OpenFolder(const std::string& Folder) {
  if (!QFileInfo(FromLocal(Folder)).isDir()) throw EFOpenError(Folder, ENOTDIR);
  const std::string Absolute = AbsoluteFolder(Folder);
  FFolder = Absolute;
  const QString Shown = FromLocal(Absolute);
  FFolderPanel->SetFolder(Shown);
  // The title is the last part of the name, "src" for "/home/src"; the root "/" has no last part
  // and is shown whole.
  FFolderDock->setWindowTitle(QFileInfo(Shown).fileName().isEmpty() ? Shown : QFileInfo(Shown).fileName());
  FFolderDock->show();
  FFindInFiles->SetFolder(Shown);
  // Comes after FFolder is set, since SyncNavigator copies it into the navigator's search.
  SyncNavigator();
  if (Absolute != FStoredFolder) {
    FStoredFolder = Absolute;
    writeViewSetting(KeyFolder, Absolute);
  }
}

void TMainForm::OnOpenFolder() {
  const std::optional<QString> Chosen =
      FDialogs.GetFolder(this, QStringLiteral("Open Folder ..."), FromLocal(WorkingFolder()));
  if (!Chosen) return;
  OpenFolder(ToLocal(*Chosen));
}

// The opened folder first, then the current file's, else an empty string, which callers must
// expect. A file name without a path means the current directory: "." is made absolute as
// "/home/src/.", say, and ends as "/home/src".
std::string TMainForm::WorkingFolder() const {
  if (!FFolder.empty()) return FFolder;
  if (const std::string& File = CurrentFile(); !File.empty())
    return AbsoluteFolder(ExtractFilePath(File).empty() ? "." : ExtractFilePath(File));
  return {};
}

void TMainForm::OnQuickOpen() {
  const std::string Folder = WorkingFolder();
  if (Folder.empty()) {
    FStatusText->setText(QStringLiteral("Quick open lists the files of a folder: open one with File > Open Folder"));
    return;
  }
  FQuickOpen->Start(FromLocal(Folder));
}

void TMainForm::OnFindInFiles() {
  // Filled only when empty, so a folder chosen for the search stays until OpenFolder or another
  // choice replaces it.
  if (FFindInFiles->Folder().isEmpty()) FFindInFiles->SetFolder(FromLocal(WorkingFolder()));
  FFindDock->show();
  // Showing alone would leave the dock covered when it is tabbed behind another one.
  FFindDock->raise();
  FFindInFiles->FocusQuery();
}

// Changes where the search looks and leaves FFolder and the stored setting alone; a cancelled
// dialog keeps the search folder as it was.
void TMainForm::BrowseFindFolder() {
  const QString Start = FFindInFiles->Folder().isEmpty() ? FromLocal(WorkingFolder()) : FFindInFiles->Folder();
  const std::optional<QString> Chosen = FDialogs.GetFolder(this, QStringLiteral("Find in Folder ..."), Start);
  if (Chosen) FFindInFiles->SetFolder(*Chosen);
}

void TMainForm::OnNextResult() { FFindInFiles->Step(1); }
void TMainForm::OnPreviousResult() { FFindInFiles->Step(-1); }
