/*
 * Lets the user pick an item of a parsed unit by typing part of its name. The constructor copies
 * what it needs from the structure into two parallel lists, FEntries for display and FPaths for
 * ranking, and does not keep the structure. Refill ranks the paths against the query and stores
 * each entry's item index in its row; Pick reads that index back and emits it. The index therefore
 * has a meaning only for the structure the dialog was built from.
 */
#include "app/SymbolPicker.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "search/NameMatch.h"
#include "tokenizer/UnitStructure.h"

namespace {

// Names the kinds to leave out, so a kind added later is listed unless it is entered here.
bool Listed(TItemKind Kind) {
  switch (Kind) {
  case TItemKind::Parameter:
  case TItemKind::Label:
  case TItemKind::Uses:
  case TItemKind::UsedUnit:
  case TItemKind::Include:
  case TItemKind::Region:
  case TItemKind::InterfaceSection:
  case TItemKind::ImplementationSection:
  case TItemKind::InitializationSection:
  case TItemKind::FinalizationSection:
  case TItemKind::MainBlock: return false;
  default: return true;
  }
}

} // namespace

TSymbolPicker::TSymbolPicker(const TUnitStructure& Structure, QWidget* Parent) : QDialog(Parent) {
  setObjectName(QStringLiteral("SymbolPicker"));
  setWindowTitle(QStringLiteral("Go to Symbol"));
  auto* Layout = new QVBoxLayout(this);
  FQuery = new QLineEdit(this);
  FQuery->setObjectName(QStringLiteral("SymbolQuery"));
  FQuery->setPlaceholderText(QStringLiteral("Name of a type, member or routine"));
  FList = new QListWidget(this);
  FList->setObjectName(QStringLiteral("SymbolList"));
  Layout->addWidget(FQuery);
  Layout->addWidget(FList, 1);
  resize(480, 360);
  const auto& Items = Structure.Items();
  for (std::size_t I = 0; I < Items.size(); ++I) {
    const TStructureItem& Item = Items[I];
    // Items without a name are skipped, as there would be nothing to type for them.
    if (!Listed(Item.Kind) || Item.Name.empty()) continue;
    // Locals of routines would drown the list.
    if ((Item.Kind == TItemKind::Variable || Item.Kind == TItemKind::Constant) && Item.Parent >= 0 &&
        (Items[static_cast<std::size_t>(Item.Parent)].Kind == TItemKind::Routine ||
         Items[static_cast<std::size_t>(Item.Parent)].Kind == TItemKind::Method))
      continue;
    const std::string Qualified = Structure.QualifiedName(static_cast<std::int32_t>(I));
    const std::string_view Kind = ItemKindName(Item.Kind);
    // FEntries and FPaths must grow together: a position that RankNames returns for FPaths is used
    // to index FEntries.
    FEntries.push_back({static_cast<int>(I), QString::fromUtf8(Qualified.data(), static_cast<qsizetype>(Qualified.size())),
                        QString::fromLatin1(Kind.data(), static_cast<qsizetype>(Kind.size()))});
    // Ranked as quick open ranks paths: the member's own name is the file
    // name, its types and routines the folders.
    std::string Path = Qualified;
    // "TList.Add" is ranked as "TList/Add".
    std::replace(Path.begin(), Path.end(), '.', '/');
    FPaths.push_back(std::move(Path));
  }
  connect(FQuery, &QLineEdit::textChanged, this, [this] { Refill(); });
  connect(FQuery, &QLineEdit::returnPressed, this, [this] { Pick(); });
  connect(FList, &QListWidget::itemActivated, this, [this] { Pick(); });
  connect(FList, &QListWidget::itemClicked, this, [this] { Pick(); });
  // Up and Down in the query move through the list.
  FQuery->installEventFilter(this);
  // Fills the list for the empty query, before anything is typed.
  Refill();
}

void TSymbolPicker::Refill() {
  FList->clear();
  constexpr std::size_t Shown = 500;
  // Blanks around the query are dropped, so a stray space does not take part in the match.
  for (const std::size_t I : RankNames(FQuery->text().trimmed().toStdString(), FPaths, Shown)) {
    const TEntry& Entry = FEntries[I];
    auto* Row = new QListWidgetItem(Entry.Name + QStringLiteral("  (") + Entry.Kind + u')', FList);
    // Rows stand in order of rank and change with the query, so a row number says nothing about
    // the item; its index in the structure travels with the row.
    Row->setData(Qt::UserRole, Entry.Index);
  }
  if (FList->count() > 0) FList->setCurrentRow(0);
}

void TSymbolPicker::Pick() {
  const QListWidgetItem* Row = FList->currentItem();
  // With no match there is no current row, and Enter leaves the dialog open.
  if (!Row) return;
  const int Index = Row->data(Qt::UserRole).toInt();
  // The dialog is closed first, so receivers of Picked act when it is already out of the way.
  accept();
  emit Picked(Index);
}

bool TSymbolPicker::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FQuery && Event->type() == QEvent::KeyPress) {
    const int Key = static_cast<QKeyEvent*>(Event)->key();
    // Only keys that move by row or page go to the list; Left, Right, Home and End keep editing
    // the query. Returning true stops the line edit from handling the key too.
    if (Key == Qt::Key_Up || Key == Qt::Key_Down || Key == Qt::Key_PageUp || Key == Qt::Key_PageDown) {
      QCoreApplication::sendEvent(FList, Event);
      return true;
    }
  }
  return QDialog::eventFilter(Watched, Event);
}
