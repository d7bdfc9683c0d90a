#pragma once
// What every structure must hold, whatever it was scanned from: the tree
// as its items' parents and subtree ends describe it, ranges that begin
// before they end, counterparts in pairs and block pairs that close after
// they open. Shared by the scanner's tests and its fuzz target.

#include <string>

#include "tokenizer/UnitStructure.h"

// The first broken rule, or empty. InOrder: the tokens were in the order of
// the text (not shuffled), so items and pairs must follow it too.
inline std::string StructureFault(const TUnitStructure& Structure, bool InOrder) {
  const std::vector<TStructureItem>& Items = Structure.Items();
  const auto Count = static_cast<std::int32_t>(Items.size());
  for (std::int32_t I = 0; I < Count; ++I) {
    const TStructureItem& Item = Items[I];
    const std::string At = "item " + std::to_string(I) + " (" + std::string(ItemKindName(Item.Kind)) + " " +
                           std::string(Item.Name) + "): ";
    if (Item.Parent >= I || Item.Parent < -1) return At + "parent not before it";
    if (Item.SubtreeEnd <= I || Item.SubtreeEnd > Count) return At + "subtree end out of range";
    if (Item.Parent >= 0 && Item.SubtreeEnd > Items[Item.Parent].SubtreeEnd) return At + "subtree outside its parent's";
    if (Item.Parent >= 0 && I >= Items[Item.Parent].SubtreeEnd) return At + "outside its parent's subtree";
    for (std::int32_t J = I + 1; J < Item.SubtreeEnd; ++J) {
      std::int32_t P = Items[J].Parent;
      while (P > I) P = Items[P].Parent;
      if (P != I) return At + "holds item " + std::to_string(J) + " that does not descend from it";
    }
    if (!Item.Start.Valid() || !Item.End.Valid() || !Item.NameAt.Valid()) return At + "no place";
    if (InOrder && Item.End < Item.Start) return At + "ends before it starts";
    if (Item.Counterpart >= Count || (Item.Counterpart >= 0 && Items[Item.Counterpart].Counterpart != I))
      return At + "counterpart not paired";
    if (InOrder && I > 0 && Item.Start < Items[I - 1].Start && Item.Kind != TItemKind::Include &&
        Item.Kind != TItemKind::Region && Items[I - 1].Kind != TItemKind::Include &&
        Items[I - 1].Kind != TItemKind::Region)
      return At + "starts before the item ahead of it";
  }
  const std::vector<TBlockPair>& Blocks = Structure.Blocks();
  for (std::size_t I = 0; I < Blocks.size(); ++I) {
    const TBlockPair& Pair = Blocks[I];
    const std::string At = "block " + std::to_string(I) + ": ";
    if (!Pair.Open.Valid() || Pair.OpenLength <= 0) return At + "no opening token";
    if (Pair.Close.Valid() != (Pair.CloseLength > 0)) return At + "close length without a close";
    if (InOrder && Pair.Close.Valid() && !(Pair.Open < Pair.Close)) return At + "closes before it opens";
    if (InOrder && I > 0 && Pair.Open < Blocks[I - 1].Open) return At + "out of order";
    // Each of its tokens finds it again.
    if (InOrder && Structure.BlockAt(Pair.Open) != static_cast<std::int32_t>(I)) return At + "not found at its opening";
    if (InOrder && Pair.Close.Valid() && Structure.BlockAt(Pair.Close) != static_cast<std::int32_t>(I))
      return At + "not found at its close";
  }
  return {};
}
