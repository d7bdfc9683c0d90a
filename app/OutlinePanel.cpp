/*
 * Builds a tree of a unit's structure items under group headings, narrows it by the filter text
 * and reports the item index of a clicked or entered entry through ItemActivated. SetStructure
 * only stores the pointer while the panel is hidden, and Build then runs at the next show event.
 * Build turns items into entries, then applies the filter and restores the selection. FEntries
 * maps an item's index to its entry and each such entry carries the index back, so both directions
 * hold only until the next Build.
 */
#include "app/OutlinePanel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QShowEvent>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <functional>
#include <unordered_map>

#include "files/Names.h"
#include "tokenizer/UnitStructure.h"

namespace {

// The data role under which an entry keeps its item's index. Headings such as "Types" or
// "Implementation" have no value there, which is how activation and the filter tell them from real
// items.
constexpr int IndexRole = Qt::UserRole;

// The length is passed along because a string_view need not end in a zero byte.
QString Text(std::string_view Bytes) { return QString::fromUtf8(Bytes.data(), static_cast<qsizetype>(Bytes.size())); }

// Which kinds may stand as an entry below a type. Type kinds count too, so a nested type is listed
// inside the one that encloses it; Routine does not, as Build places routines by rules of their
// own.
bool IsMember(TItemKind Kind) {
  switch (Kind) {
  case TItemKind::Field:
  case TItemKind::Method:
  case TItemKind::Property:
  case TItemKind::Constant:
  case TItemKind::Variable:
  case TItemKind::EnumValue: return true;
  default: return IsTypeKind(Kind);
  }
}

// Items directly at unit level: no parent, or a section or region around them.
bool AtUnitLevel(const TUnitStructure& S, const TStructureItem& Item) {
  // Climbs the parents until there are none left. The continue in the switch belongs to this loop
  // and moves on to the next parent; any parent that is not a mere container, such as a class or a
  // routine, ends the climb with false.
  for (std::int32_t P = Item.Parent; P >= 0; P = S.Items()[static_cast<std::size_t>(P)].Parent) {
    switch (S.Items()[static_cast<std::size_t>(P)].Kind) {
    case TItemKind::InterfaceSection:
    case TItemKind::ImplementationSection:
    case TItemKind::InitializationSection:
    case TItemKind::FinalizationSection:
    case TItemKind::MainBlock:
    case TItemKind::Region:
    case TItemKind::Unit:
    case TItemKind::Program:
    case TItemKind::Library:
    case TItemKind::Package: continue;
    default: return false;
    }
  }
  return true;
}

// The suffix starts after a space, and ApplyFilter relies on that: it matches only the part before
// the first space, so typing "class" does not keep every class.
QString Label(const TStructureItem& Item) {
  QString Name = Text(Item.Name);
  switch (Item.Kind) {
  case TItemKind::Class: return Name + QStringLiteral(" (class)");
  case TItemKind::Record: return Name + QStringLiteral(" (record)");
  case TItemKind::Object: return Name + QStringLiteral(" (object)");
  case TItemKind::Interface: return Name + QStringLiteral(" (interface)");
  case TItemKind::Helper: return Name + QStringLiteral(" (helper)");
  case TItemKind::Enum: return Name + QStringLiteral(" (enum)");
  case TItemKind::Property: return Name + QStringLiteral(" (property)");
  case TItemKind::Method:
  case TItemKind::Routine: {
    const std::string_view Word = RoutineWordName(Item.Word);
    return Word.empty() ? Name : Name + QStringLiteral(" (") + Text(Word) + u')';
  }
  default: return Name;
  }
}

} // namespace

TOutlinePanel::TOutlinePanel(QWidget* Parent) : QWidget(Parent) {
  setObjectName(QStringLiteral("OutlinePanel"));
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(2);
  FFilter = new QLineEdit(this);
  FFilter->setObjectName(QStringLiteral("OutlineFilter"));
  FFilter->setPlaceholderText(QStringLiteral("Filter"));
  FFilter->setClearButtonEnabled(true);
  Layout->addWidget(FFilter);
  FTree = new QTreeWidget(this);
  FTree->setObjectName(QStringLiteral("OutlineTree"));
  FTree->setHeaderHidden(true);
  FTree->setColumnCount(1);
  FTree->setUniformRowHeights(true);
  Layout->addWidget(FTree, 1);
  connect(FFilter, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
  // Shared by click, activation and Enter in the filter. Headings have no index and are passed
  // over, and nothing is emitted while SelectItem is moving the selection itself.
  const auto Activate = [this](QTreeWidgetItem* Entry) {
    if (FSelecting || !Entry) return;
    const QVariant Index = Entry->data(0, IndexRole);
    if (Index.isValid()) emit ItemActivated(Index.toInt());
  };
  connect(FTree, &QTreeWidget::itemClicked, this, [Activate](QTreeWidgetItem* Entry, int) { Activate(Entry); });
  connect(FTree, &QTreeWidget::itemActivated, this, [Activate](QTreeWidgetItem* Entry, int) { Activate(Entry); });
  // Enter in the filter shows the first entry that is left.
  connect(FFilter, &QLineEdit::returnPressed, this, [this, Activate] {
    // Hidden entries are skipped by the iterator and headings by the index test, so the entry
    // taken is the first real item from the top that passed the filter.
    for (QTreeWidgetItemIterator It(FTree, QTreeWidgetItemIterator::NotHidden); *It; ++It)
      if ((*It)->data(0, IndexRole).isValid()) return Activate(*It);
  });
}

void TOutlinePanel::SetStructure(const TUnitStructure* Structure) {
  FStructure = Structure;
  // A hidden outline is built when it is first shown: a large unit's tree
  // costs time that a reader without the panel should not pay.
  FBuilt = false;
  if (isVisible()) Build();
}

void TOutlinePanel::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  // The panel is shown many times for one structure; FBuilt keeps the tree, with whatever the
  // reader expanded, from being rebuilt each time.
  if (!FBuilt) Build();
}

QTreeWidgetItem* TOutlinePanel::EntryOf(int Index) const {
  if (Index < 0 || static_cast<std::size_t>(Index) >= FEntries.size()) return nullptr;
  return FEntries[static_cast<std::size_t>(Index)];
}

void TOutlinePanel::Build() {
  FBuilt = true;
  // Clearing the tree deletes its entries, so the pointers in FEntries must go with them, even
  // when there is no structure to list.
  FTree->clear();
  FEntries.clear();
  if (!FStructure) return;
  const TUnitStructure& S = *FStructure;
  const auto& Items = S.Items();
  FEntries.assign(Items.size(), nullptr);
  // Counts entries made by Add only; group headings do not use up the limit.
  int Made = 0;
  std::unordered_map<QString, QTreeWidgetItem*> Groups;
  const QStringList Order = {QStringLiteral("Uses"), QStringLiteral("Types"), QStringLiteral("Routines"),
                             QStringLiteral("Constants"), QStringLiteral("Variables"),
                             QStringLiteral("Resource Strings"), QStringLiteral("Includes")};
  const auto Group = [&](const QString& Name) {
    // A reference into the map, so that the entry created below is remembered under its name. A
    // group exists only once something is to be put in it.
    QTreeWidgetItem*& G = Groups[Name];
    if (!G) {
      G = new QTreeWidgetItem(QStringList{Name});
      // The position is the number of earlier groups that exist already. With "Uses" and
      // "Routines" present, "Types" has only "Uses" before it in Order, so it goes in at 1,
      // between the two.
      int At = 0;
      for (const QString& Earlier : Order.mid(0, Order.indexOf(Name)))
        if (Groups.count(Earlier) && Groups[Earlier]) ++At;
      FTree->insertTopLevelItem(At, G);
    }
    return G;
  };
  const auto Add = [&](QTreeWidgetItem* Under, std::size_t Index, QString Label) {
    auto* Entry = new QTreeWidgetItem(Under, QStringList{std::move(Label)});
    Entry->setData(0, IndexRole, static_cast<int>(Index));
    Entry->setToolTip(0, Text(ItemKindName(Items[Index].Kind)) + QStringLiteral(", line ") +
                             QString::number(Items[Index].NameAt.Line + 1));
    FEntries[Index] = Entry;
    ++Made;
    return Entry;
  };
  // The types by their qualified name, for the method bodies to find.
  std::unordered_map<std::string, QTreeWidgetItem*> TypeEntries;
  // One heading per class for its method bodies, keyed by the lower-case class name.
  std::unordered_map<std::string, QTreeWidgetItem*> BodyGroups;
  // A single pass in item order: a member or nested routine gets an entry only if its parent got
  // one earlier, and a body finds its type only if the type came before it.
  for (std::size_t I = 0; I < Items.size() && Made < MaxEntries; ++I) {
    const TStructureItem& Item = Items[I];
    if (Item.Kind == TItemKind::UsedUnit) {
      Add(Group(QStringLiteral("Uses")), I, Text(Item.Name));
    } else if (Item.Kind == TItemKind::Include) {
      Add(Group(QStringLiteral("Includes")), I, Text(Item.Name));
    } else if (IsTypeKind(Item.Kind) && AtUnitLevel(S, Item) && !(Item.Flags & ifForward)) {
      QTreeWidgetItem* Entry = Add(Group(QStringLiteral("Types")), I, Label(Item));
      // Lower case, because Pascal names ignore letter case and a body may spell its class
      // differently from the declaration.
      TypeEntries[LowerAscii(S.QualifiedName(static_cast<std::int32_t>(I)))] = Entry;
    } else if (IsMember(Item.Kind) && Item.Parent >= 0 && EntryOf(Item.Parent) &&
               IsTypeKind(Items[static_cast<std::size_t>(Item.Parent)].Kind)) {
      QTreeWidgetItem* Entry = Add(EntryOf(Item.Parent), I, Label(Item));
      if (IsTypeKind(Item.Kind))
        TypeEntries[LowerAscii(S.QualifiedName(static_cast<std::int32_t>(I)))] = Entry;
    } else if (Item.Kind == TItemKind::Routine && !Item.Scope.empty()) {
      // A method's body: under its class when the unit declares it, else
      // under a group of the class's name among the routines.
      const std::string Qualified = S.QualifiedName(static_cast<std::int32_t>(I));
      // Everything before the last dot is the class: "TOuter.TInner.Run" gives "touter.tinner",
      // which matches the key of a nested type.
      const std::string Class = LowerAscii(Qualified.substr(0, Qualified.rfind('.')));
      QTreeWidgetItem*& Bodies = BodyGroups[Class];
      // The place is settled at the first body of a class; later bodies of that class join it
      // without another search.
      if (!Bodies) {
        const auto Type = TypeEntries.find(Class);
        Bodies = Type != TypeEntries.end()
                     ? new QTreeWidgetItem(Type->second, QStringList{QStringLiteral("Implementation")})
                     : new QTreeWidgetItem(Group(QStringLiteral("Routines")),
                                           QStringList{QString::fromUtf8(Qualified.substr(0, Qualified.rfind('.')))});
      }
      Add(Bodies, I, Label(Item));
    } else if (Item.Kind == TItemKind::Routine) {
      if (AtUnitLevel(S, Item)) {
        // A heading in the interface and its body are one routine: the
        // body is listed, the heading only when there is no body.
        if (Item.Counterpart >= 0 && !(Item.Flags & ifBody)) continue;
        Add(Group(QStringLiteral("Routines")), I, Label(Item));
      } else if (Item.Parent >= 0 && EntryOf(Item.Parent)) {
        Add(EntryOf(Item.Parent), I, Label(Item));
      }
    } else if (AtUnitLevel(S, Item)) {
      const QString Name = Item.Kind == TItemKind::Constant         ? QStringLiteral("Constants")
                           : Item.Kind == TItemKind::Variable       ? QStringLiteral("Variables")
                           : Item.Kind == TItemKind::ResourceString ? QStringLiteral("Resource Strings")
                                                                    : QString();
      if (!Name.isEmpty()) Add(Group(Name), I, Label(Item));
    }
  }
  // The notice carries no index, so clicking it does nothing and a filter text hides it.
  if (Made >= MaxEntries)
    FTree->addTopLevelItem(new QTreeWidgetItem(
        QStringList{QStringLiteral("(the first %1 entries)").arg(MaxEntries)}));
  for (int I = 0; I < FTree->topLevelItemCount(); ++I) FTree->topLevelItem(I)->setExpanded(true);
  const int Selected = FSelected;
  // Types show their members; the bodies and members of members stay closed.
  if (QTreeWidgetItem* Types = Groups.count(QStringLiteral("Types")) ? Groups[QStringLiteral("Types")] : nullptr)
    for (int I = 0; I < Types->childCount(); ++I) Types->child(I)->setExpanded(true);
  // Filtering comes after the expanding above and before the selection, so that the entry is
  // selected and scrolled to in the tree as it finally stands.
  ApplyFilter();
  SelectItem(Selected);
}

void TOutlinePanel::ApplyFilter() {
  const QString Needle = FFilter->text().trimmed();
  // Depth first: an entry stays when it or any entry below it matches.
  const std::function<bool(QTreeWidgetItem*)> Keep = [&](QTreeWidgetItem* Entry) -> bool {
    // An empty needle keeps everything. Headings never match by their own text and stay only for
    // the sake of an entry below them.
    bool Any = Needle.isEmpty() || (Entry->data(0, IndexRole).isValid() &&
                                    Entry->text(0).section(u' ', 0, 0).contains(Needle, Qt::CaseInsensitive));
    // Keep is called before Any is looked at: the other way round, the short circuit would skip
    // the remaining children after the first match and leave their hidden state stale.
    for (int I = 0; I < Entry->childCount(); ++I) Any = Keep(Entry->child(I)) || Any;
    Entry->setHidden(!Any);
    // Opens the way to matches deep in the tree. Emptying the filter shows all entries again but
    // does not close these.
    if (Any && !Needle.isEmpty()) Entry->setExpanded(true);
    return Any;
  };
  for (int I = 0; I < FTree->topLevelItemCount(); ++I) Keep(FTree->topLevelItem(I));
}

void TOutlinePanel::SelectItem(int Index) {
  // Remembered even when no tree is built, so that Build can select it later.
  FSelected = Index;
  if (!FStructure || !FBuilt) return;
  while (Index >= 0 && !EntryOf(Index)) Index = FStructure->Items()[static_cast<std::size_t>(Index)].Parent;
  // The climb above may end at -1, for which EntryOf gives nullptr, and the selection is then
  // cleared.
  QTreeWidgetItem* Entry = EntryOf(Index);
  FSelecting = true;
  if (Entry) {
    FTree->setCurrentItem(Entry);
    FTree->scrollToItem(Entry);
  } else {
    FTree->clearSelection();
  }
  FSelecting = false;
}
