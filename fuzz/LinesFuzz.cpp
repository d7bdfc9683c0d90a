// The line finder: the spans and the breaks between them give back the text
// byte for byte, and no span holds a break.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "tokenizer/SourceText.h"

namespace {

// The break at the start of Rest: "\r\n", "\n", "\r", or none.
std::size_t BreakLength(std::string_view Rest) {
  if (Rest.substr(0, 2) == "\r\n") return 2;
  return !Rest.empty() && (Rest[0] == '\n' || Rest[0] == '\r') ? 1 : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
  std::size_t Pos = 0;
  bool First = true;
  for (const TLineSpan& Span : FindLines(Text)) {
    // One break before every line but the first, none inside a line.
    if (!First) {
      const std::size_t Break = BreakLength(Text.substr(Pos));
      FUZZ_CHECK(Break > 0);
      Pos += Break;
    }
    First = false;
    FUZZ_CHECK(Span.Start == Pos);
    FUZZ_CHECK(Span.Start + Span.Length <= Size);
    const std::string_view Line = Text.substr(Span.Start, Span.Length);
    FUZZ_CHECK(Line.find_first_of("\r\n") == std::string_view::npos);
    Pos += Span.Length;
  }
  // What is left is at most the one break that ends the text.
  FUZZ_CHECK(BreakLength(Text.substr(Pos)) == Size - Pos);
  // Only the empty text has no lines; a lone break is one empty line.
  FUZZ_CHECK(First == (Size == 0));
  return 0;
}
