#pragma once
// The folder panel: the open folder as a tree, Pascal sources in the
// normal text color and other files dimmed, or left out while "Pascal
// files only" is checked. The file system model reads each folder on its
// own thread when it is first expanded, so a tree the size of the Free
// Pascal sources opens at once. A click on a file (or Enter) asks for it
// to be opened.

#include <QString>
#include <QWidget>

class QCheckBox;
class QFileSystemModel;
class QModelIndex;
class QTreeView;
class TPascalFilesModel;

class TFolderPanel : public QWidget {
  Q_OBJECT

public:
  explicit TFolderPanel(QWidget* Parent = nullptr);

  // Shows Folder (an existing folder) as the tree's root.
  void SetFolder(const QString& Folder);
  const QString& Folder() const { return FFolder; }

  QTreeView* Tree() const { return FTree; }
  QCheckBox* PascalOnly() const { return FPascalOnly; }
  // The tree's index of Path, once its folder has been read; invalid before.
  QModelIndex IndexOf(const QString& Path) const;

signals:
  void FileChosen(const QString& Path);

private:
  void Choose(const QModelIndex& Index);

  QFileSystemModel* FFiles = nullptr;
  TPascalFilesModel* FShown = nullptr;
  QTreeView* FTree = nullptr;
  QCheckBox* FPascalOnly = nullptr;
  QString FFolder;
};
