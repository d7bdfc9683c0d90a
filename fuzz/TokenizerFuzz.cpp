// The tokenizer: the tokens of each line rebuild it, columns follow each
// other, one line end per line; reading one token or a batch at a time, and
// CR LF or LF line breaks, give the same stream; and the lines from the
// middle on, read from the carry of the line before, give the rest of it.
// The first byte chooses the rules: classic, modern Delphi or modern Free
// Pascal.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "tokenizer/Tokenizer.h"
#include "tokenizer/SourceText.h"

namespace {

struct TPlainToken {
  TTokenKind Kind;
  std::string Text;
  std::int32_t Column, Line;
  bool operator==(const TPlainToken&) const = default;
};

std::vector<TPlainToken> OneAtATime(const TSourceText& Source) {
  std::vector<TPlainToken> Tokens;
  TTokenizer Parser(Source);
  if (Parser.Eof()) return Tokens;
  do {
    TTokenView Token;
    Parser.NextToken(Token);
    Tokens.push_back({Token.Kind, std::string(Token.Text), Token.Column, Token.Line});
  } while (!Parser.Eof());
  return Tokens;
}

std::vector<TPlainToken> InBatches(const TSourceText& Source) {
  std::vector<TPlainToken> Tokens;
  TTokenizer Parser(Source);
  TTokenView Batch[7]; // an odd size, so batches end anywhere in a line
  while (const std::size_t Count = Parser.NextTokens(Batch, std::size(Batch)))
    for (std::size_t I = 0; I < Count; ++I)
      Tokens.push_back({Batch[I].Kind, std::string(Batch[I].Text), Batch[I].Column, Batch[I].Line});
  return Tokens;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size == 0) return 0;
  const std::uint8_t Rules = Data[0] % 3;
  const std::string_view Text(reinterpret_cast<const char*>(Data + 1), Size - 1);
  const auto Read = [&](std::string_view Bytes) {
    return TSourceText::FromText(Bytes)
        .WithSyntax(Rules == 0 ? TSyntax::Classic : TSyntax::Modern)
        .WithDialect(DialectDefaults(Rules == 2 ? TDialect::FreePascal : TDialect::Delphi));
  };
  const TSourceText Source = Read(Text);
  const std::vector<TPlainToken> Tokens = OneAtATime(Source);

  std::size_t Line = 0;
  std::string Rebuilt;
  for (const TPlainToken& Token : Tokens) {
    FUZZ_CHECK(Token.Kind < TokenKindCount);
    FUZZ_CHECK(Token.Line == static_cast<std::int32_t>(Line));
    FUZZ_CHECK(Token.Column == static_cast<std::int32_t>(Rebuilt.size()) + 1);
    if (Token.Kind == tkEndOfLine) {
      FUZZ_CHECK(Token.Text.empty());
      FUZZ_CHECK(Line < Source.LineCount() && Rebuilt == Source.Line(Line));
      Rebuilt.clear();
      ++Line;
    } else {
      FUZZ_CHECK(!Token.Text.empty());
      Rebuilt += Token.Text;
    }
  }
  FUZZ_CHECK(Line == Source.LineCount());
  FUZZ_CHECK(InBatches(Source) == Tokens);

  // The same lines with every break a CR LF tokenize the same.
  std::string WithCrLf;
  for (std::size_t I = 0; I < Source.LineCount(); ++I) WithCrLf.append(Source.Line(I)).append("\r\n");
  FUZZ_CHECK(OneAtATime(Read(WithCrLf)) == Tokens);

  // From the middle line on, from the carry the line before leaves.
  if (Source.LineCount() >= 2) {
    const std::size_t Middle = Source.LineCount() / 2;
    TTokenizer Whole(Source);
    TTokenView Token;
    std::size_t Before = 0; // tokens of the lines before the middle one
    for (std::size_t Ends = 0; Ends < Middle; ++Before) {
      Whole.NextToken(Token);
      if (Token.Kind == tkEndOfLine) ++Ends;
    }
    TTokenizer Rest(Whole, Source.Spans()[Middle].Start, Source.Size(), static_cast<std::int32_t>(Middle),
                       Whole.Carry());
    std::vector<TPlainToken> Tail;
    while (!Rest.Eof()) {
      Rest.NextToken(Token);
      Tail.push_back({Token.Kind, std::string(Token.Text), Token.Column, Token.Line});
    }
    FUZZ_CHECK(Tail == std::vector<TPlainToken>(Tokens.begin() + static_cast<std::ptrdiff_t>(Before), Tokens.end()));
  }
  return 0;
}
