#include "export/SiteNames.h"

#include <algorithm>

#include "export/SiteMap.h"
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

// "L" and digits alone: the form of a line's anchor (L12), which a name
// declared in the page ("const L10 = ln(10);") must not take.
bool IsLineAnchorForm(std::string_view Qualified) {
  return Qualified.size() > 1 && Qualified[0] == 'L' &&
         std::all_of(Qualified.begin() + 1, Qualified.end(), [](char C) { return C >= '0' && C <= '9'; });
}

void AppendAnchorText(std::string& Anchor, std::string_view Qualified) {
  if (IsLineAnchorForm(Qualified)) {
    Anchor.append("~4C").append(Qualified.substr(1));
    return;
  }
  // Nearly every name is letters, digits and dots alone: one copy.
  if (std::all_of(Qualified.begin(), Qualified.end(), [](char C) { return IsAnchorByte(static_cast<unsigned char>(C)); })) {
    Anchor.append(Qualified);
    return;
  }
  AppendHexEscaped(Anchor, Qualified, '~', IsAnchorByte);
}

} // namespace

std::string AnchorText(std::string_view Qualified) {
  std::string Anchor;
  Anchor.reserve(Qualified.size());
  AppendAnchorText(Anchor, Qualified);
  return Anchor;
}

TDeclaredNames::TDeclaredNames(const TUnitStructure& Structure) {
  const std::vector<TStructureItem>& Items = Structure.Items();
  // Per item, its entry; -1 for none.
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
  std::string Qualified;
  for (std::int32_t I = 0; I < static_cast<std::int32_t>(Items.size()); ++I) {
    if (!GetsAnchor(Items, I)) continue;
    const TStructureItem& Item = Items[static_cast<std::size_t>(I)];
    // The qualified name from the nearest named item around, when that has
    // one of its own; a method body's class and the rarer shapes from the scanner.
    std::int32_t Up = Item.Parent;
    while (Up >= 0 && Items[static_cast<std::size_t>(Up)].Name.empty()) Up = Items[static_cast<std::size_t>(Up)].Parent;
    if (!Item.Scope.empty() || (Up >= 0 && NameOf[static_cast<std::size_t>(Up)] < 0)) {
      Qualified = Structure.QualifiedName(I);
    } else if (Up >= 0) {
      Qualified.assign(Name(static_cast<std::size_t>(NameOf[static_cast<std::size_t>(Up)]))).append(1, '.').append(Item.Name);
    } else {
      Qualified.assign(Item.Name);
    }
    // The hash of the anchor's text in lower case, without making it.
    std::uint64_t Hash = 14695981039346656037ull;
    const auto Mix = [&](char C) { Hash = (Hash ^ static_cast<unsigned char>(LowerAscii(C))) * 1099511628211ull; };
    for (const char C : Qualified) {
      if (IsAnchorByte(static_cast<unsigned char>(C))) {
        Mix(C);
      } else {
        Mix('~');
        Mix(static_cast<char>(static_cast<unsigned char>(C) >> 4));
        Mix(static_cast<char>(C & 15));
      }
    }
    std::size_t Slot = static_cast<std::size_t>(Hash) & (Slots - 1);
    while (Given[Slot].Count != 0 && Given[Slot].Hash != Hash) Slot = (Slot + 1) & (Slots - 1);
    Given[Slot].Hash = Hash;
    const std::uint32_t Seen = ++Given[Slot].Count;
    NameOf[static_cast<std::size_t>(I)] = static_cast<std::int32_t>(FEntries.size());
    FEntries.push_back({static_cast<std::uint32_t>(FText.size()), static_cast<std::uint32_t>(Qualified.size()),
                        Seen > 1 ? Seen : 0, static_cast<std::uint32_t>(Item.NameAt.Line + 1), I, Item.Kind});
    FText += Qualified;
  }
  // Kept for the whole run, beside every other page's.
  FEntries.shrink_to_fit();
  FText.shrink_to_fit();
}

void TDeclaredNames::AppendAnchor(std::size_t N, std::string& Out) const {
  AppendAnchorText(Out, Name(N));
  if (FEntries[N].Suffix != 0) {
    Out += '-';
    Out += std::to_string(FEntries[N].Suffix);
  }
}

std::string TDeclaredNames::Anchor(std::size_t N) const {
  std::string Out;
  AppendAnchor(N, Out);
  return Out;
}

std::vector<TSiteName> TDeclaredNames::Expanded() const {
  std::vector<TSiteName> Names(Size());
  for (std::size_t N = 0; N < Size(); ++N) {
    Names[N].Name = Name(N);
    Names[N].Kind = Kind(N);
    Names[N].Line = Line(N);
    Names[N].Anchor = Anchor(N);
    Names[N].Item = Item(N);
  }
  return Names;
}

std::vector<TSiteName> DeclaredNames(const TUnitStructure& Structure) { return TDeclaredNames(Structure).Expanded(); }
