// The tokenizer: the invariants of every token stream (fuzz/StreamCheck.h).
// The first byte chooses the rules: classic, modern Delphi or modern Free
// Pascal.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/StreamCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size == 0) return 0;
  const std::uint8_t Rules = Data[0] % 3;
  const std::string_view Text(reinterpret_cast<const char*>(Data + 1), Size - 1);
  CheckStream(Text, [&](std::string_view Bytes) {
    return TSourceText::FromText(Bytes)
        .WithSyntax(Rules == 0 ? TSyntax::Classic : TSyntax::Modern)
        .WithDialect(DialectDefaults(Rules == 2 ? TDialect::FreePascal : TDialect::Delphi));
  });
  return 0;
}
