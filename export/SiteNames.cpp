#include "export/SiteNames.h"

#include <unordered_map>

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
  // How often each anchor was given so far, by its lower-case text.
  std::unordered_map<std::string, std::uint32_t> Given;
  for (std::int32_t I = 0; I < static_cast<std::int32_t>(Items.size()); ++I) {
    if (!GetsAnchor(Items, I)) continue;
    const TStructureItem& Item = Items[I];
    TSiteName Name;
    Name.Name = Structure.QualifiedName(I);
    Name.Kind = std::string(ItemKindName(Item.Kind));
    Name.Line = static_cast<std::uint32_t>(Item.NameAt.Line + 1);
    Name.Anchor = AnchorText(Name.Name);
    const std::uint32_t Seen = ++Given[LowerAscii(Name.Anchor)];
    if (Seen > 1) {
      Name.Anchor += '-';
      Name.Anchor += std::to_string(Seen);
    }
    Name.Item = I;
    Names.push_back(std::move(Name));
  }
  return Names;
}
