#include "export/SiteNames.h"


#include "files/Names.h"

namespace {

bool IsAnchorByte(unsigned char C) {
  return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '_' || C == '.';
}

bool GetsAnchor(const std::vector<TStructureItem>& Items, std::int32_t Index) {
  const TStructureItem& Item = Items[Index];
  if (Item.Name.empty()) return false;
  switch (Item.Kind) {
  case TItemKind::Unit: case TItemKind::Program: case TItemKind::Library: case TItemKind::Package:
  case TItemKind::InterfaceSection: case TItemKind::ImplementationSection: case TItemKind::InitializationSection:
  case TItemKind::FinalizationSection: case TItemKind::MainBlock: case TItemKind::Uses: case TItemKind::UsedUnit:
  case TItemKind::Include: case TItemKind::Region: case TItemKind::Parameter: case TItemKind::Label:
    return false;
  default: break;
  }
  for (std::int32_t Up = Item.Parent; Up >= 0; Up = Items[Up].Parent)
    if (Items[Up].Kind == TItemKind::Routine || Items[Up].Kind == TItemKind::Method) return false;
  return true;
}

} // namespace

std::string AnchorText(std::string_view Qualified) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string Anchor;
  Anchor.reserve(Qualified.size());
  for (const char C : Qualified) {
    const auto Byte = static_cast<unsigned char>(C);
    if (IsAnchorByte(Byte)) {
      Anchor += C;
    } else {
      Anchor += '~';
      Anchor += Hex[Byte >> 4];
      Anchor += Hex[Byte & 15];
    }
  }
  return Anchor;
}

std::vector<TSiteName> DeclaredNames(const TUnitStructure& Structure) {
  const std::vector<TStructureItem>& Items = Structure.Items();
  std::vector<TSiteName> Names;
  // Per item, its entry of Names; -1 for none.
  std::vector<std::int32_t> NameOf(Items.size(), -1);
  // How often each anchor was given so far, by a hash of its lower-case
  // text: open addressing, twice as many slots as items. Two anchors of one
  // hash would only number the second needlessly, still unique.
  std::size_t Slots = 16;
  while (Slots < 2 * Items.size()) Slots *= 2;
  struct TSlot {
    std::uint64_t Hash = 0;
    std::uint32_t Count = 0;
  };
  std::vector<TSlot> Given(Slots);
  for (std::int32_t I = 0; I < static_cast<std::int32_t>(Items.size()); ++I) {
    if (!GetsAnchor(Items, I)) continue;
    const TStructureItem& Item = Items[static_cast<std::size_t>(I)];
    TSiteName Name;
    // The qualified name from the nearest named item around, when that has
    // one of its own; a method body's class and the rarer shapes from the scanner.
    std::int32_t Up = Item.Parent;
    while (Up >= 0 && Items[static_cast<std::size_t>(Up)].Name.empty()) Up = Items[static_cast<std::size_t>(Up)].Parent;
    if (!Item.Scope.empty() || (Up >= 0 && NameOf[static_cast<std::size_t>(Up)] < 0)) {
      Name.Name = Structure.QualifiedName(I);
    } else if (Up >= 0) {
      const std::string& Outer = Names[static_cast<std::size_t>(NameOf[static_cast<std::size_t>(Up)])].Name;
      Name.Name.reserve(Outer.size() + 1 + Item.Name.size());
      Name.Name.append(Outer).append(1, '.').append(Item.Name);
    } else {
      Name.Name = Item.Name;
    }
    Name.Kind = ItemKindName(Item.Kind);
    Name.Line = static_cast<std::uint32_t>(Item.NameAt.Line + 1);
    Name.Anchor = AnchorText(Name.Name);
    std::uint64_t Hash = 14695981039346656037ull;
    for (const char C : Name.Anchor) Hash = (Hash ^ static_cast<unsigned char>(LowerAscii(C))) * 1099511628211ull;
    std::size_t Slot = static_cast<std::size_t>(Hash) & (Slots - 1);
    while (Given[Slot].Count != 0 && Given[Slot].Hash != Hash) Slot = (Slot + 1) & (Slots - 1);
    Given[Slot].Hash = Hash;
    if (++Given[Slot].Count > 1) {
      Name.Anchor += '-';
      Name.Anchor += std::to_string(Given[Slot].Count);
    }
    Name.Item = I;
    NameOf[static_cast<std::size_t>(I)] = static_cast<std::int32_t>(Names.size());
    Names.push_back(std::move(Name));
  }
  return Names;
}
