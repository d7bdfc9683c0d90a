#include "app/SymbolPicker.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "tokenizer/UnitStructure.h"

namespace {

// 0: Name begins with Query, 1: holds it, 2: holds its letters in order;
// -1: none of these. Letter case is ignored.
int MatchRank(const QString& Name, const QString& Query) {
  if (Query.isEmpty() || Name.startsWith(Query, Qt::CaseInsensitive)) return 0;
  // The last part alone counts as a beginning too: "sort" finds "TStringList.Sort".
  if (Name.mid(Name.lastIndexOf(u'.') + 1).startsWith(Query, Qt::CaseInsensitive)) return 0;
  if (Name.contains(Query, Qt::CaseInsensitive)) return 1;
  qsizetype At = 0;
  for (const QChar C : Query) {
    At = Name.indexOf(C, At, Qt::CaseInsensitive);
    if (At < 0) return -1;
    ++At;
  }
  return 2;
}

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
    if (!Listed(Item.Kind) || Item.Name.empty()) continue;
    // Locals of routines would drown the list.
    if ((Item.Kind == TItemKind::Variable || Item.Kind == TItemKind::Constant) && Item.Parent >= 0 &&
        (Items[static_cast<std::size_t>(Item.Parent)].Kind == TItemKind::Routine ||
         Items[static_cast<std::size_t>(Item.Parent)].Kind == TItemKind::Method))
      continue;
    const std::string Qualified = Structure.QualifiedName(static_cast<std::int32_t>(I));
    const std::string_view Kind = ItemKindName(Item.Kind);
    FEntries.push_back({static_cast<int>(I), QString::fromUtf8(Qualified.data(), static_cast<qsizetype>(Qualified.size())),
                        QString::fromLatin1(Kind.data(), static_cast<qsizetype>(Kind.size()))});
  }
  connect(FQuery, &QLineEdit::textChanged, this, [this] { Refill(); });
  connect(FQuery, &QLineEdit::returnPressed, this, [this] { Pick(); });
  connect(FList, &QListWidget::itemActivated, this, [this] { Pick(); });
  connect(FList, &QListWidget::itemClicked, this, [this] { Pick(); });
  // Up and Down in the query move through the list.
  FQuery->installEventFilter(this);
  Refill();
}

void TSymbolPicker::Refill() {
  const QString Query = FQuery->text().trimmed();
  std::vector<std::pair<int, const TEntry*>> Ranked;
  for (const TEntry& Entry : FEntries)
    if (const int Rank = MatchRank(Entry.Name, Query); Rank >= 0) Ranked.emplace_back(Rank, &Entry);
  std::stable_sort(Ranked.begin(), Ranked.end(), [](const auto& A, const auto& B) {
    return A.first != B.first ? A.first < B.first : A.second->Name.size() < B.second->Name.size();
  });
  FList->clear();
  constexpr std::size_t Shown = 500;
  for (std::size_t I = 0; I < Ranked.size() && I < Shown; ++I) {
    auto* Row = new QListWidgetItem(Ranked[I].second->Name + QStringLiteral("  (") + Ranked[I].second->Kind + u')',
                                    FList);
    Row->setData(Qt::UserRole, Ranked[I].second->Index);
  }
  if (FList->count() > 0) FList->setCurrentRow(0);
}

void TSymbolPicker::Pick() {
  const QListWidgetItem* Row = FList->currentItem();
  if (!Row) return;
  const int Index = Row->data(Qt::UserRole).toInt();
  accept();
  emit Picked(Index);
}

bool TSymbolPicker::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FQuery && Event->type() == QEvent::KeyPress) {
    const int Key = static_cast<QKeyEvent*>(Event)->key();
    if (Key == Qt::Key_Up || Key == Qt::Key_Down || Key == Qt::Key_PageUp || Key == Qt::Key_PageDown) {
      QCoreApplication::sendEvent(FList, Event);
      return true;
    }
  }
  return QDialog::eventFilter(Watched, Event);
}
