/*
 * Answers queries over the parsed structure of one unit: what stands at a place in the text, what
 * a name refers to and what an item's full name is. The items form a tree laid out flat in order
 * of start, linked by Parent and SubtreeEnd, so place queries are binary searches and scope
 * queries climb parents. Lookup starts from the innermost item at a place, tries the children of
 * each enclosing scope and falls back on a hash index of the top-level names. IndexTopNames must
 * run after the items are filled or changed, because that index stores item positions.
 */
#include "tokenizer/UnitStructure.h"

#include <algorithm>

#include "files/Names.h"

namespace {

// Indexed by the numeric value of TItemKind, so the order here must follow the enum. The assertion
// below checks the count, not the order.
constexpr std::string_view KindNames[] = {
    "unit",      "program",   "library",  "package",     "interface-section", "implementation-section",
    "initialization-section", "finalization-section",     "main-block",        "uses",
    "used-unit", "include",   "region",   "class",       "record",            "object",
    "interface", "helper",    "class-reference",          "enum",              "enum-value",
    "type",      "field",     "method",   "property",    "routine",           "parameter",
    "label",     "constant",  "variable", "resourcestring",
};
static_assert(std::size(KindNames) == ItemKindCount, "one name per item kind");

// The end is exclusive: a place equal to End belongs to whatever follows.
bool Holds(const TStructureItem& Item, TPlace At) { return Item.Start <= At && At < Item.End; }

bool IsContainerOnly(TItemKind Kind) {
  switch (Kind) {
  case TItemKind::Unit: case TItemKind::Program: case TItemKind::Library: case TItemKind::Package:
  case TItemKind::InterfaceSection: case TItemKind::ImplementationSection: case TItemKind::InitializationSection:
  case TItemKind::FinalizationSection: case TItemKind::MainBlock: case TItemKind::Uses: case TItemKind::Region:
    return true;
  default: return false;
  }
}

// Kinds a name can be declared by, for the lookups.
bool DeclaresName(TItemKind Kind) {
  // ItemAt may still return an include or a used unit; they are only kept out of name searches.
  return !IsContainerOnly(Kind) && Kind != TItemKind::Include && Kind != TItemKind::UsedUnit;
}

} // namespace

std::string_view ItemKindName(TItemKind Kind) { return KindNames[static_cast<int>(Kind)]; }

// Relies on the enum's order: the type kinds stand together from Class to Type, and EnumValue,
// which lies among them, is taken out.
bool IsTypeKind(TItemKind Kind) { return Kind >= TItemKind::Class && Kind <= TItemKind::Type && Kind != TItemKind::EnumValue; }

std::string_view VisibilityName(TVisibility Visibility) {
  switch (Visibility) {
  case TVisibility::Default: return "";
  case TVisibility::Private: return "private";
  case TVisibility::StrictPrivate: return "strict private";
  case TVisibility::Protected: return "protected";
  case TVisibility::StrictProtected: return "strict protected";
  case TVisibility::Public: return "public";
  case TVisibility::Published: return "published";
  case TVisibility::Automated: return "automated";
  }
  return "";
}

std::string_view RoutineWordName(TRoutineWord Word) {
  switch (Word) {
  case TRoutineWord::None: return "";
  case TRoutineWord::Procedure: return "procedure";
  case TRoutineWord::Function: return "function";
  case TRoutineWord::Constructor: return "constructor";
  case TRoutineWord::Destructor: return "destructor";
  case TRoutineWord::Operator: return "operator";
  }
  return "";
}

std::int32_t TUnitStructure::ItemAt(TPlace At) const {
  // Items stand in the order of their starts and a descendant lies within
  // its ancestor, so every item that holds At is the last item starting at
  // or before At, or one of its ancestors; the first of them is the
  // innermost.
  const auto Last = std::upper_bound(FItems.begin(), FItems.end(), At,
                                     [](TPlace Place, const TStructureItem& Item) { return Place < Item.Start; });
  // The last item started may already have ended: in a routine's body the candidate can be a
  // parameter from its heading, which fails Holds, and the climb then reaches the routine. A place
  // before the first item starts the loop at -1.
  for (auto I = static_cast<std::int32_t>(Last - FItems.begin()) - 1; I >= 0; I = FItems[I].Parent)
    if (!IsContainerOnly(FItems[I].Kind) && Holds(FItems[I], At)) return I;
  return -1;
}

// FSections holds item indexes and must be sorted by start for this search. Only the last section
// started is tested, so a place past its end gives -1.
std::int32_t TUnitStructure::SectionAt(TPlace At) const {
  const auto Last = std::upper_bound(FSections.begin(), FSections.end(), At,
                                     [&](TPlace Place, std::int32_t Index) { return Place < FItems[Index].Start; });
  if (Last == FSections.begin()) return -1;
  const std::int32_t Section = *(Last - 1);
  return Holds(FItems[Section], At) ? Section : -1;
}

// Matches only when At lies on an opening or closing token itself, not between them. Either way
// the result is an index into FBlocks.
std::int32_t TUnitStructure::BlockAt(TPlace At) const {
  // A token of length 5 at column 3 covers columns 3 to 7 of its line.
  auto Covers = [&](TPlace Place, std::int32_t Length) {
    return Place.Valid() && Place.Line == At.Line && Place.Column <= At.Column && At.Column < Place.Column + Length;
  };
  // Tokens never overlap, so at most one opening and one closing token
  // stand at or before At on its line: the last of each.
  const auto Open = std::upper_bound(FBlocks.begin(), FBlocks.end(), At,
                                     [](TPlace Place, const TBlockPair& Pair) { return Place < Pair.Open; });
  if (Open != FBlocks.begin() && Covers((Open - 1)->Open, (Open - 1)->OpenLength))
    return static_cast<std::int32_t>(Open - 1 - FBlocks.begin());
  // Nested blocks close in a different order than they open, so closing tokens need their own list
  // of block indexes, sorted by Close.
  const auto Close = std::upper_bound(FBlocksByClose.begin(), FBlocksByClose.end(), At,
                                      [&](TPlace Place, std::int32_t Index) { return Place < FBlocks[Index].Close; });
  if (Close != FBlocksByClose.begin() && Covers(FBlocks[*(Close - 1)].Close, FBlocks[*(Close - 1)].CloseLength))
    return *(Close - 1);
  return -1;
}

// Returns matches in item order, with a routine's heading and its body as separate entries.
std::vector<std::int32_t> TUnitStructure::FindNamed(std::string_view Name) const {
  std::vector<std::int32_t> Found;
  if (Name.empty()) return Found;
  for (std::size_t I = 0; I < FItems.size(); ++I)
    if (DeclaresName(FItems[I].Kind) && EqualNoCase(FItems[I].Name, Name)) Found.push_back(static_cast<std::int32_t>(I));
  return Found;
}

namespace {

// The declaration an item stands for: a body's heading where it has one.
std::int32_t Declared(const std::vector<TStructureItem>& Items, std::int32_t Index) {
  const TStructureItem& Item = Items[Index];
  // A heading lacks ifBody and so stands for itself, as does a body without a counterpart.
  if (Item.Kind == TItemKind::Routine && (Item.Flags & ifBody) != 0 && Item.Counterpart >= 0) return Item.Counterpart;
  return Index;
}

// A direct child of Parent (-1: the top level) declaring Name; the
// interface's first at the top.
std::int32_t ChildNamed(const std::vector<TStructureItem>& Items, std::int32_t Parent, std::string_view Name) {
  const auto Count = static_cast<std::int32_t>(Items.size());
  const std::int32_t Begin = Parent < 0 ? 0 : Parent + 1;
  const std::int32_t End = Parent < 0 ? Count : Items[Parent].SubtreeEnd;
  std::int32_t Found = -1;
  // Jumps over each child's descendants: a child at 4 with SubtreeEnd 9 is followed by 9. The max
  // guarantees progress.
  for (std::int32_t I = Begin; I < End; I = std::max(I + 1, Items[I].SubtreeEnd)) {
    const TStructureItem& Item = Items[I];
    // An item with a Scope, such as the body of TFoo.Bar, belongs to that type and must not be
    // found as plain Bar here.
    if (Item.Parent == Parent && DeclaresName(Item.Kind) && Item.Scope.empty() && EqualNoCase(Item.Name, Name)) {
      if (Parent >= 0 || Item.Section == TSection::Interface) return Declared(Items, I);
      if (Found < 0) Found = Declared(Items, I);
    }
    // An enum's values are declared where the enum is.
    if (Item.Parent == Parent && Item.Kind == TItemKind::Enum)
      for (std::int32_t J = I + 1; J < Item.SubtreeEnd; ++J)
        if (EqualNoCase(Items[J].Name, Name) && Found < 0) Found = J;
  }
  return Found;
}

std::uint32_t NameHash(std::string_view Name) {
  std::uint32_t Hash = 2166136261u;
  for (const char C : Name) {
    const auto Byte = static_cast<unsigned char>(C);
    // Folding ASCII capitals first puts "Foo" and "foo" in the same chain, which the
    // case-insensitive comparison in TopNamed depends on.
    Hash = (Hash ^ (Byte >= 'A' && Byte <= 'Z' ? Byte + 32u : Byte)) * 16777619u;
  }
  return Hash;
}

} // namespace

void TUnitStructure::IndexTopNames() {
  FTopNames.clear();
  for (std::size_t I = 0; I < FItems.size(); ++I) {
    const TStructureItem& Item = FItems[I];
    if (Item.Parent >= 0 || Item.Name.empty()) continue;
    if (DeclaresName(Item.Kind) && Item.Scope.empty()) FTopNames.push_back({static_cast<std::int32_t>(I), -1});
    if (Item.Kind == TItemKind::Enum)
      for (std::int32_t J = static_cast<std::int32_t>(I) + 1; J < Item.SubtreeEnd; ++J) FTopNames.push_back({J, -1});
  }
  // A power of two at least twice the entry count, so that masking with Size - 1 picks a slot: 20
  // names need 40 and get 64.
  std::size_t Size = 16;
  while (Size < 2 * FTopNames.size()) Size *= 2;
  FTopHeads.assign(Size, -1);
  for (std::size_t E = 0; E < FTopNames.size(); ++E) {
    // New entries go to the front of their chain, so chains run from later items to earlier ones.
    // TopNamed therefore compares indexes instead of taking the first hit.
    std::int32_t& Head = FTopHeads[NameHash(FItems[FTopNames[E].Item].Name) & (Size - 1)];
    FTopNames[E].Next = Head;
    Head = static_cast<std::int32_t>(E);
  }
}

std::int32_t TUnitStructure::TopNamed(std::string_view Name) const {
  // The heads are empty until IndexTopNames has run; with a size of 0 the mask below would be
  // meaningless.
  if (FTopHeads.empty()) return -1;
  // As a walk in the order of the items would find it: the interface's
  // first declaration; else the first declaration or enum value of all.
  std::int32_t Interface = -1, First = -1;
  for (std::int32_t E = FTopHeads[NameHash(Name) & (FTopHeads.size() - 1)]; E >= 0; E = FTopNames[E].Next) {
    const std::int32_t Index = FTopNames[E].Item;
    const TStructureItem& Item = FItems[Index];
    if (!EqualNoCase(Item.Name, Name)) continue;
    // Enum values compete only for First. With a value at index 5 and an interface constant of the
    // same name at 9, the constant wins.
    if (Item.Kind != TItemKind::EnumValue && Item.Section == TSection::Interface && (Interface < 0 || Index < Interface))
      Interface = Index;
    if (First < 0 || Index < First) First = Index;
  }
  const std::int32_t Found = Interface >= 0 ? Interface : First;
  return Found < 0 || FItems[Found].Kind == TItemKind::EnumValue ? Found : Declared(FItems, Found);
}

std::int32_t TUnitStructure::Lookup(std::string_view Name, TPlace At) const {
  if (Name.empty()) return -1;
  for (std::int32_t Scope = ItemAt(At); Scope >= 0; Scope = FItems[Scope].Parent) {
    const TStructureItem& Item = FItems[Scope];
    const bool Routine = Item.Kind == TItemKind::Routine || Item.Kind == TItemKind::Method;
    // Only routines, methods and types open a scope; other items, such as a field, are climbed
    // through.
    if (!Routine && !IsTypeKind(Item.Kind)) continue;
    // Inner scopes are tried first, so a local declaration hides an outer one of the same name.
    if (const std::int32_t Found = ChildNamed(FItems, Scope, Name); Found >= 0) return Found;
    // In a method's body, the members of its class and of the classes around it.
    if (Item.Kind == TItemKind::Routine && Item.Counterpart >= 0 && !Item.Scope.empty())
      for (std::int32_t Type = FItems[Item.Counterpart].Parent; Type >= 0; Type = FItems[Type].Parent)
        if (const std::int32_t Found = ChildNamed(FItems, Type, Name); Found >= 0) return Found;
  }
  return TopNamed(Name);
}

std::int32_t TUnitStructure::LookupInterface(std::string_view Name) const {
  const std::int32_t Found = Name.empty() ? -1 : TopNamed(Name);
  if (Found < 0) return -1;
  const TStructureItem& Item = FItems[Found];
  // An enum value is judged by the section of the enum that holds it.
  const TSection Section = Item.Parent >= 0 ? FItems[Item.Parent].Section : Item.Section;
  return Section == TSection::Interface ? Found : -1;
}

namespace {

// "TOuter<T> . TInner" as "TOuter.TInner".
std::string PlainScope(std::string_view Scope) {
  std::string Plain;
  int Angles = 0;
  // Angles counts nesting, so "TMap<K, TList<V>>.TNode" becomes "TMap.TNode". Bytes from 128 up
  // are kept so that non-ASCII names survive.
  for (const char C : Scope) {
    if (C == '<') ++Angles;
    else if (C == '>') --Angles;
    else if (Angles == 0 && (IsIdentifierChar(static_cast<unsigned char>(C)) || C == '.' || C == '&' ||
                             static_cast<unsigned char>(C) >= 128))
      Plain += C;
  }
  return Plain;
}

} // namespace

std::string TUnitStructure::QualifiedName(std::int32_t Index) const {
  std::vector<std::string_view> Names;
  std::string Prefix;
  for (std::int32_t I = Index; I >= 0; I = FItems[I].Parent) {
    const TStructureItem& Item = FItems[I];
    if (IsContainerOnly(Item.Kind) || Item.Name.empty()) continue;
    Names.push_back(Item.Name);
    // A Scope already spells out the enclosing types, so the climb ends here. A routine Inner
    // local to the body of TOuter<T>.Run becomes "TOuter.Run.Inner".
    if (!Item.Scope.empty()) {
      Prefix = PlainScope(Item.Scope);
      break;
    }
  }
  std::string Qualified = Prefix;
  // Names were gathered from the innermost outwards, hence the reverse walk.
  for (auto It = Names.rbegin(); It != Names.rend(); ++It) {
    if (!Qualified.empty()) Qualified += '.';
    Qualified += *It;
  }
  return Qualified;
}
