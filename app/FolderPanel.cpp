/*
 * Puts a sorting and filtering proxy between the file system model and the tree, so two kinds of
 * index are in play. The tree hands out and takes proxy indexes, while paths, names and the folder
 * test belong to the source model. Setting the folder and looking up a path map from source to
 * proxy; a click maps back before its path is emitted. Toggling the check box only reruns the
 * filter, and the folder stays as it is.
 */
#include "app/FolderPanel.h"

#include <QCheckBox>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QPalette>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QVBoxLayout>

#include "files/Names.h"

// Dims or hides the files that are not Pascal sources, and keeps folders
// before files, each in name order.
class TPascalFilesModel : public QSortFilterProxyModel {
public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

  void SetPascalOnly(bool PascalOnly) {
    FPascalOnly = PascalOnly;
    // The proxy remembers which rows it accepted, so without this the tree would keep the rows
    // chosen under the old flag.
    invalidateFilter();
  }

  QVariant data(const QModelIndex& Index, int Role) const override {
    if (Role == Qt::ForegroundRole && !IsPascal(mapToSource(Index)))
      return QPalette().color(QPalette::Disabled, QPalette::Text);
    return QSortFilterProxyModel::data(Index, Role);
  }

protected:
  bool filterAcceptsRow(int Row, const QModelIndex& Parent) const override {
    return !FPascalOnly || IsPascal(sourceModel()->index(Row, 0, Parent));
  }
  // Both indexes are the source model's. A folder "Zlib" comes before a file "app.pas", as the
  // kind decides before the names are compared, without regard to case.
  bool lessThan(const QModelIndex& A, const QModelIndex& B) const override {
    const auto* Files = static_cast<const QFileSystemModel*>(sourceModel());
    const bool FolderA = Files->isDir(A), FolderB = Files->isDir(B);
    if (FolderA != FolderB) return FolderA;
    return Files->fileName(A).compare(Files->fileName(B), Qt::CaseInsensitive) < 0;
  }

private:
  // Folders count as Pascal: they are never dimmed or hidden. So do the
  // forms, which belong to their units.
  bool IsPascal(const QModelIndex& Source) const {
    const auto* Files = static_cast<const QFileSystemModel*>(sourceModel());
    return !Source.isValid() || Files->isDir(Source) || IsSourceName(Files->fileName(Source).toStdString());
  }

  bool FPascalOnly = false;
};

TFolderPanel::TFolderPanel(QWidget* Parent) : QWidget(Parent) {
  setObjectName(QStringLiteral("FolderPanel"));
  FFiles = new QFileSystemModel(this);
  // Hidden entries (".git") stay out, as in quick open and find in files.
  FFiles->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
  FFiles->setReadOnly(true);
  FShown = new TPascalFilesModel(this);
  FShown->setSourceModel(FFiles);
  FShown->setDynamicSortFilter(true);

  FTree = new QTreeView(this);
  FTree->setObjectName(QStringLiteral("FolderTree"));
  FTree->setModel(FShown);
  FTree->setHeaderHidden(true);
  for (int Column = 1; Column < FFiles->columnCount(); ++Column) FTree->hideColumn(Column);
  FTree->setSortingEnabled(true);
  FTree->sortByColumn(0, Qt::AscendingOrder);
  FTree->setUniformRowHeights(true);
  connect(FTree, &QTreeView::clicked, this, &TFolderPanel::Choose);
  connect(FTree, &QTreeView::activated, this, &TFolderPanel::Choose);

  FPascalOnly = new QCheckBox(QStringLiteral("&Pascal files only"), this);
  FPascalOnly->setObjectName(QStringLiteral("PascalOnly"));
  connect(FPascalOnly, &QCheckBox::toggled, this, [this](bool On) { FShown->SetPascalOnly(On); });

  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->addWidget(FPascalOnly);
  Layout->addWidget(FTree, 1);
}

void TFolderPanel::SetFolder(const QString& Folder) {
  FFolder = Folder;
  // A row the filter rejects maps to an invalid index, which would make the tree start at the file
  // system's top; folders always pass, so Folder and its parents can be mapped.
  FTree->setRootIndex(FShown->mapFromSource(FFiles->setRootPath(Folder)));
}

QModelIndex TFolderPanel::IndexOf(const QString& Path) const {
  return FShown->mapFromSource(FFiles->index(Path));
}

void TFolderPanel::Choose(const QModelIndex& Index) {
  const QModelIndex Source = FShown->mapToSource(Index);
  // A folder stops here, so clicking one emits nothing.
  if (!Source.isValid() || FFiles->isDir(Source)) return;
  emit FileChosen(FFiles->filePath(Source));
}
