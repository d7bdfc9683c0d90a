/*
 * Keeps a recent files list in step with a Qt menu and with one of two stores, the native settings
 * when FRegPath is set and the INI file otherwise. Loading fills FList and rebuilds the menu from
 * it; a click goes the other way, from the action's position in the menu to an index in FList. The
 * file is then moved up and reported, or, when it is gone, announced and removed. Between
 * BeginLoad and Loaded the setters of the menu and the stores only keep their values, so the store
 * is read once all of them are known.
 */
#include "app/RecentFilesMenu.h"
#include "app/FileNames.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>
#include <QWidget>
#include <memory>
#include <stdexcept>

#include "app/Application.h"
#include "app/UserDialogs.h"
#include "styles/IniFile.h"
#include "styles/SettingsPath.h"

namespace {

// The owner menu's actions seen through the list's menu interface. Removed
// entries are deleted later, so that the action whose click is being handled
// stays valid while the menu is rebuilt under it.
class TQMenuItems : public TMruMenuItems {
public:
  // OnClick is used only by inserted entries; a caller that just reads the menu may pass an empty
  // one.
  TQMenuItems(QMenu& Menu, std::function<void(QAction*)> OnClick)
      : FMenu(Menu), FOnClick(std::move(OnClick)) {}

  int Count() const override { return static_cast<int>(FMenu.actions().size()); }
  bool IsSeparator(int Index) const override { return At(Index)->isSeparator(); }
  // The type is tested before the value because toInt() also converts strings and other types, and
  // an action of the menu that is not ours could then pass for an entry.
  bool IsTagged(int Index) const override {
    const QVariant Data = At(Index)->data();
    return Data.typeId() == QMetaType::Int && Data.toInt() == MruTag;
  }
  // The action leaves the menu at once, so Count() and the indexes behind it shift by one
  // immediately; only the object itself lives on until the event loop deletes it.
  void Delete(int Index) override {
    QAction* Action = At(Index);
    FMenu.removeAction(Action);
    Action->deleteLater();
  }
  // An Index at or past the end appends, since insertAction puts an action last when it is given
  // no action to stand before. The caption "-" makes a separator, which is tagged like the entries
  // but has no click handler.
  void InsertTagged(int Index, const std::string& Caption) override {
    auto* Action = new QAction(&FMenu);
    Action->setData(MruTag);
    if (Caption == "-") {
      Action->setSeparator(true);
    } else {
      Action->setText(QFile::decodeName(QByteArray::fromStdString(Caption)));
      // The action is its own context object, so the connection ends with it. The callback is
      // copied, because this adapter is gone long before the click.
      QObject::connect(Action, &QAction::triggered, Action,
                       [OnClick = FOnClick, Action] { OnClick(Action); });
    }
    FMenu.insertAction(Index < Count() ? At(Index) : nullptr, Action);
  }

private:
  QAction* At(int Index) const { return FMenu.actions().at(Index); }

  QMenu& FMenu;
  std::function<void(QAction*)> FOnClick;
};

// An action can sit in several widgets, such as a toolbar and a menu; the first menu among them is
// taken, or null when there is none.
QMenu* ParentMenu(QAction* Action) {
  for (QObject* Object : Action->associatedObjects())
    if (auto* Menu = qobject_cast<QMenu*>(Object)) return Menu;
  return nullptr;
}

// The native store is a file per organization and application, so the last
// part of the key path names the application and the rest the organization.
std::unique_ptr<QSettings> NativeKey(const std::string& RegPath) {
  QString Path = QString::fromLocal8Bit(RegPath);
#ifdef Q_OS_WIN
  return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\") + Path,
                                     QSettings::NativeFormat);
#else
  // "\Software\Tools\Viewer\" becomes the organization "Software/Tools" and the application
  // "Viewer". A path of a single part is the organization alone, with an empty application name.
  Path.replace(u'\\', u'/');
  while (Path.startsWith(u'/')) Path.remove(0, 1);
  while (Path.endsWith(u'/')) Path.chop(1);
  const qsizetype Slash = Path.lastIndexOf(u'/');
  const QString Organization = Slash < 0 ? Path : Path.left(Slash);
  const QString Application = Slash < 0 ? QString() : Path.mid(Slash + 1);
  return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, Organization,
                                     Application);
#endif
}

QString RegValueName(unsigned N) { return QStringLiteral("MRU%1").arg(N); }

} // namespace

TRecentFilesMenu::TRecentFilesMenu(QObject* Owner, TUserDialogs& Dialogs)
    : QObject(Owner), FDialogs(Dialogs) {}

TRecentFilesMenu::~TRecentFilesMenu() {
  // SaveToRegistry throws when the write fails, and an exception that left a destructor would end
  // the program on the spot.
  try {
    if (FRegPath.empty())
      SaveToIni();
    else
      SaveToRegistry();
  } catch (...) {
    // The list is a convenience: losing it must not stop the program ending.
  }
}

void TRecentFilesMenu::SetMaxFiles(unsigned Value) {
  if (Value == FList.MaxFiles()) return;
  FList.SetMaxFiles(Value);
  RebuildMenu();
}

void TRecentFilesMenu::SetOwnerMenuItem(QMenu* Menu) {
  FOwnerMenuItem = Menu;
  if (!FLoading) RebuildMenu();
}

void TRecentFilesMenu::SetIniFile(const std::string& Value) {
  FIniFile = Value;
  // While a registry path is set it is the store in use, so a new INI name is kept but not read.
  if (!FLoading && FRegPath.empty()) LoadFromIni();
}

void TRecentFilesMenu::SetRegPath(const std::string& Value) {
  FRegPath = Value;
  if (FLoading) return;
  if (FRegPath.empty())
    LoadFromIni();
  else
    LoadFromRegistry();
}

void TRecentFilesMenu::SetShowFullPath(bool Value) {
  if (Value == FShowFullPath) return;
  FShowFullPath = Value;
  RebuildMenu();
}

void TRecentFilesMenu::Loaded() {
  FLoading = false;
  if (FRegPath.empty())
    LoadFromIni();
  else
    LoadFromRegistry();
}

std::string TRecentFilesMenu::IniFileName() const {
  const std::string Program = RunningExecutablePath();
  return MruIniFileName(FIniFile, SettingsFilePath(Program),
                        ExtractFilePath(Program));
}

// The settings file may sit in a per-user folder that does not exist yet;
// a file named by the caller is written where it says or not at all.
TIniFile TRecentFilesMenu::OpenIni() const { return TIniFile(IniFileName(), FIniFile.empty()); }

void TRecentFilesMenu::LoadFromIni() {
  FList.LoadFromIni(OpenIni());
  RebuildMenu();
}

void TRecentFilesMenu::LoadFromRegistry() {
  std::vector<std::string> Names;
  {
    const auto Key = NativeKey(FRegPath);
    // Values are numbered from 1 without gaps, so the first empty one ends the list.
    for (unsigned N = 1; N <= FList.MaxFiles(); ++N) {
      const std::string Name = Key->value(RegValueName(N)).toString().toLocal8Bit().toStdString();
      if (Name.empty()) break;
      Names.push_back(Name);
    }
  }
  FList.Assign(Names);
  RebuildMenu();
}

void TRecentFilesMenu::SaveToIni() const {
  TIniFile Ini = OpenIni();
  FList.SaveToIni(Ini);
}

void TRecentFilesMenu::SaveToRegistry() const {
  const auto Key = NativeKey(FRegPath);
  const auto& Files = FList.Files();
  // Every number up to MaxFiles is written, the unused ones as empty text. With two files and a
  // maximum of four, MRU3 and MRU4 are blanked; otherwise entries of an earlier, longer list would
  // come back at the next load.
  for (unsigned N = 1; N <= FList.MaxFiles(); ++N)
    Key->setValue(RegValueName(N),
                  N <= Files.size() ? QString::fromLocal8Bit(Files[N - 1]) : QString());
  // QSettings may hold writes back; sync() carries them out now, so that status() can tell whether
  // they succeeded.
  Key->sync();
  if (Key->status() != QSettings::NoError)
    throw std::runtime_error("Cannot write the recent files to " +
                             Key->fileName().toLocal8Bit().toStdString());
}

void TRecentFilesMenu::RebuildMenu() {
  // The QPointer turns null by itself when the menu is destroyed, so a late call does nothing.
  if (!FOwnerMenuItem) return;
  TQMenuItems Items(*FOwnerMenuItem, [this](QAction* Sender) { MenuItemClick(Sender); });
  RebuildMruMenu(Items, FList.Files(), FMenuPosition, FShowFullPath);
  // The captions may show the bare name only: the whole path is one hover
  // away, as tooltip and in the status bar.
  const auto& Files = FList.Files();
  // Counts the entries passed so far, separators left out. This relies on the entries standing in
  // the menu in the order of FList, so that the n-th one belongs to the n-th file.
  std::size_t Entry = 0;
  for (QAction* Action : FOwnerMenuItem->actions()) {
    if (!Items.IsTagged(static_cast<int>(FOwnerMenuItem->actions().indexOf(Action))) ||
        Action->isSeparator() || Entry >= Files.size())
      continue;
    const QString Path = QFile::decodeName(QByteArray::fromStdString(Files[Entry++]));
    Action->setToolTip(Path);
    Action->setStatusTip(Path);
  }
  FOwnerMenuItem->setToolTipsVisible(true);
}

void TRecentFilesMenu::AddFile(const std::string& FileName) {
  // Without a menu the name is not added to the list either.
  if (!FOwnerMenuItem) return;
  if (FList.AddFile(FileName)) RebuildMenu();
}

// The menu is found from the action rather than taken from FOwnerMenuItem, and the entry from the
// action's place in it. That place must be read before Promote or Delete, which are followed by a
// rebuild.
void TRecentFilesMenu::MenuItemClick(QAction* Sender) {
  QMenu* Parent = Sender ? ParentMenu(Sender) : nullptr;
  if (!Sender || !OnMenuClick || !Parent) return;

  const TQMenuItems Items(*Parent, {});
  const int Entry = MruEntryIndex(Items, static_cast<int>(Parent->actions().indexOf(Sender)));
  if (Entry < 0 || static_cast<std::size_t>(Entry) >= FList.Files().size()) return;

  // A copy, because Promote and Delete change the vector and the name is still needed after
  // Promote.
  const std::string Name = FList.Files()[static_cast<std::size_t>(Entry)];
  // isFile() is false for a folder too, so a folder that has taken the file's name counts as
  // missing.
  if (QFileInfo(QFile::decodeName(QByteArray::fromStdString(Name))).isFile()) {
    // The rebuild may remove Sender from the menu; since its deletion is deferred, the pointer can
    // still be handed to the handler.
    if (FList.Promote(static_cast<std::size_t>(Entry))) RebuildMenu();
    OnMenuClick(Sender, Name);
    return;
  }
  if (OnFileNotExist) {
    OnFileNotExist(Sender, Name);
  } else {
    // The message gets a parent only when the owner is a top-level widget; with another owner it
    // has none.
    auto* OwnerWindow = qobject_cast<QWidget*>(parent());
    FDialogs.ShowMessage(OwnerWindow && OwnerWindow->isWindow() ? OwnerWindow : nullptr,
                         TMsgIcon::Information, ApplicationTitle,
                         QStringLiteral("The file ...\n\"%1\"\nno longer exists.")
                             .arg(VisibleInMessage(QFile::decodeName(QByteArray::fromStdString(Name)))));
  }
  FList.Delete(static_cast<std::size_t>(Entry));
  RebuildMenu();
}
