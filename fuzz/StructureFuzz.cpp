// The structure scanner over any text, read by both syntaxes: it ends, and
// what it gives keeps the invariants every consumer relies on.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "tests/support/StructureInvariants.h"
#include "tokenizer/UnitStructure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
  for (const TSyntax Syntax : {TSyntax::Classic, TSyntax::Modern}) {
    const TUnitStructure Structure = ScanStructure(TSourceText::FromText(Text).WithSyntax(Syntax));
    const std::string Fault = StructureFault(Structure, true);
    if (!Fault.empty()) std::fprintf(stderr, "%s\n", Fault.c_str());
    FUZZ_CHECK(Fault.empty());
    for (const TStructureItem& Item : Structure.Items()) {
      FUZZ_CHECK(Structure.ItemAt(Item.NameAt) >= -1);
      FUZZ_CHECK(Structure.Lookup(Item.Name, Item.NameAt) >= -1);
    }
  }
  return 0;
}
