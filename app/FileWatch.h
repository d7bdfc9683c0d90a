#pragma once
// Tells when watched files change on disk, a moment after the first change
// (SettleMs): an editor that saves in pieces, or writes a new file and
// renames it over the old one, mostly gives one notice. Each file's folder is watched beside it, so
// that a file replaced by a rename, or deleted and made again, is still
// followed; a notice then says only that the file may have changed, and the
// receiver looks (Changed fires for every watched file of a folder that
// changed, whether or not that file did).

#include <QObject>
#include <QSet>
#include <QString>

class QFileSystemWatcher;
class QTimer;

class TFileWatch : public QObject {
  Q_OBJECT
public:
  explicit TFileWatch(QObject* Parent = nullptr);

  // Path: an absolute name. Watching a watched path again does nothing.
  void Watch(const QString& Path);
  void Unwatch(const QString& Path);
  // Paths are remembered while off, and watched again when turned on.
  void SetEnabled(bool Enabled);
  bool Enabled() const { return FEnabled; }
  bool Watching(const QString& Path) const { return FPaths.contains(Path); }

  // How long after a change its notice comes, in milliseconds.
  static constexpr int SettleMs = 150;

signals:
  void Changed(const QString& Path);

private:
  void Noticed(const QString& Path);
  void FolderNoticed(const QString& Folder);
  void Settle();
  void Flush();
  // Adds Path and its folder to the system's watch where they are missing.
  void Arm(const QString& Path);

  QFileSystemWatcher* FWatcher = nullptr;
  QTimer* FSettle = nullptr;
  QSet<QString> FPaths;
  QSet<QString> FPending;
  bool FEnabled = true;
};
