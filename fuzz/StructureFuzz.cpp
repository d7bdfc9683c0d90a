// The structure scanner over any text, read by both syntaxes: it ends, and
// what it gives keeps the invariants every consumer relies on.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "files/Names.h"
#include "fuzz/FuzzCheck.h"
#include "tests/support/structure_invariants.h"
#include "tokenizer/UnitStructure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
  for (const TSyntax Syntax : {TSyntax::Classic, TSyntax::Modern}) {
    const TUnitStructure Structure = ScanStructure(TSourceText::FromText(Text).WithSyntax(Syntax));
    const std::string Fault = StructureFault(Structure, true);
    if (!Fault.empty()) std::fprintf(stderr, "%s\n", Fault.c_str());
    FUZZ_CHECK(Fault.empty());
    // The lookups at the first items' names (each costs a walk over the
    // unit's top level): they find an item, or none, and never fail.
    const std::vector<TStructureItem>& Items = Structure.Items();
    for (std::size_t I = 0; I < Items.size() && I < 64; ++I) {
      const std::int32_t At = Structure.ItemAt(Items[I].NameAt);
      FUZZ_CHECK(At >= -1 && At < static_cast<std::int32_t>(Items.size()));
      const std::int32_t Found = Structure.Lookup(Items[I].Name, Items[I].NameAt);
      FUZZ_CHECK(Found >= -1 && Found < static_cast<std::int32_t>(Items.size()));
      FUZZ_CHECK(Found < 0 || EqualNoCase(Items[Found].Name, Items[I].Name));
    }
  }
  return 0;
}
