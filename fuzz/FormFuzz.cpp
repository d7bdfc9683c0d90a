// The form lexer: the invariants of every token stream (fuzz/StreamCheck.h),
// the same stream under either syntax, and only the kinds a form has: a
// reserved word is one of the five a form knows, first on its line, and a
// comment (binary data) opens with "{" unless it goes on from the line
// before.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "files/Names.h"
#include "fuzz/StreamCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
  const auto ReadBy = [](TSyntax Syntax) {
    return [Syntax](std::string_view Bytes) {
      return TSourceText::FromText(Bytes).WithSyntax(Syntax).WithDialect(DialectDefaults(TDialect::Form));
    };
  };
  const std::vector<TPlainToken> Tokens = CheckStream(Text, ReadBy(TSyntax::Classic));
  FUZZ_CHECK(OneAtATime(ReadBy(TSyntax::Modern)(Text)) == Tokens);

  bool InBinary = false;        // a block open at the token
  bool OnlyBlanksBefore = true; // on the token's line
  for (const TPlainToken& Token : Tokens) {
    FUZZ_CHECK(Token.Kind != tkAssembler && Token.Kind != tkPreprocessor);
    if (Token.Kind == tkReserved) {
      FUZZ_CHECK(OnlyBlanksBefore);
      bool Known = false;
      for (const char* Word : {"object", "inherited", "inline", "end", "item"}) Known = Known || EqualNoCase(Token.Text, Word);
      FUZZ_CHECK(Known);
    }
    if (Token.Kind == tkComment) {
      FUZZ_CHECK(InBinary || Token.Text.front() == '{');
      InBinary = Token.Text.find('}', InBinary ? 0 : 1) == std::string::npos;
    }
    if (Token.Kind == tkEndOfLine) OnlyBlanksBefore = true;
    else if (Token.Kind != tkSpace) OnlyBlanksBefore = false;
  }
  return 0;
}
