#include "app/FileWatch.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

namespace {

QString FolderOf(const QString& Path) { return QFileInfo(Path).absolutePath(); }

} // namespace

TFileWatch::TFileWatch(QObject* Parent) : QObject(Parent) {
  FWatcher = new QFileSystemWatcher(this);
  FSettle = new QTimer(this);
  FSettle->setSingleShot(true);
  FSettle->setInterval(SettleMs);
  connect(FWatcher, &QFileSystemWatcher::fileChanged, this, [this](const QString& Path) { Noticed(Path); });
  connect(FWatcher, &QFileSystemWatcher::directoryChanged, this,
          [this](const QString& Folder) { FolderNoticed(Folder); });
  connect(FSettle, &QTimer::timeout, this, [this] { Flush(); });
}

void TFileWatch::Arm(const QString& Path) {
  if (!FEnabled) return;
  const QStringList Files = FWatcher->files();
  // A file replaced by a rename is a new file: the watch on the old one
  // went with it.
  if (!Files.contains(Path) && QFileInfo(Path).isFile()) FWatcher->addPath(Path);
  const QString Folder = FolderOf(Path);
  if (!FWatcher->directories().contains(Folder) && QFileInfo(Folder).isDir()) FWatcher->addPath(Folder);
}

void TFileWatch::Watch(const QString& Path) {
  if (FPaths.contains(Path)) return;
  FPaths.insert(Path);
  Arm(Path);
}

void TFileWatch::Unwatch(const QString& Path) {
  if (!FPaths.remove(Path)) return;
  FPending.remove(Path);
  FWatcher->removePath(Path);
  const QString Folder = FolderOf(Path);
  for (const QString& Other : FPaths)
    if (FolderOf(Other) == Folder) return;
  FWatcher->removePath(Folder);
}

void TFileWatch::SetEnabled(bool Enabled) {
  if (Enabled == FEnabled) return;
  FEnabled = Enabled;
  if (!Enabled) {
    FSettle->stop();
    FPending.clear();
    if (!FWatcher->files().isEmpty()) FWatcher->removePaths(FWatcher->files());
    if (!FWatcher->directories().isEmpty()) FWatcher->removePaths(FWatcher->directories());
    return;
  }
  // Whatever changed while nobody looked is told now.
  for (const QString& Path : FPaths) {
    Arm(Path);
    FPending.insert(Path);
  }
  if (!FPending.isEmpty()) Settle();
}

void TFileWatch::Noticed(const QString& Path) {
  if (!FEnabled || !FPaths.contains(Path)) return;
  FPending.insert(Path);
  Settle();
}

void TFileWatch::FolderNoticed(const QString& Folder) {
  if (!FEnabled) return;
  for (const QString& Path : FPaths)
    if (FolderOf(Path) == Folder) FPending.insert(Path);
  if (!FPending.isEmpty()) Settle();
}

void TFileWatch::Settle() {
  // Counted from the first notice, not the last: a folder that changes all
  // the time (a build's output, /tmp) would put the notice off for good.
  if (!FSettle->isActive()) FSettle->start();
}

void TFileWatch::Flush() {
  const QSet<QString> Paths = std::exchange(FPending, {});
  for (const QString& Path : Paths) {
    if (!FPaths.contains(Path)) continue;
    Arm(Path);
    emit Changed(Path);
  }
}
