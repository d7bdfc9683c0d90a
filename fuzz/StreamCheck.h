#pragma once
// The invariants of a token stream, shared by the targets of the Pascal
// tokenizer and of the form lexer: the tokens of each line rebuild it,
// columns follow each other, one line end per line; reading one token or a
// batch at a time, and CR LF or LF line breaks, give the same stream; and
// the lines from the middle on, read from the carry of the line before,
// give the rest of it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "tokenizer/SourceText.h"
#include "tokenizer/Tokenizer.h"

struct TPlainToken {
  TTokenKind Kind;
  std::string Text;
  std::int32_t Column, Line;
  bool operator==(const TPlainToken&) const = default;
};

inline std::vector<TPlainToken> OneAtATime(const TSourceText& Source) {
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

inline std::vector<TPlainToken> InBatches(const TSourceText& Source) {
  std::vector<TPlainToken> Tokens;
  TTokenizer Parser(Source);
  TTokenView Batch[7]; // an odd size, so batches end anywhere in a line
  while (const std::size_t Count = Parser.NextTokens(Batch, std::size(Batch)))
    for (std::size_t I = 0; I < Count; ++I)
      Tokens.push_back({Batch[I].Kind, std::string(Batch[I].Text), Batch[I].Column, Batch[I].Line});
  return Tokens;
}

// Read: Text's bytes as the target's rules read them. Returns the stream of
// Text, checked.
template <class TRead>
std::vector<TPlainToken> CheckStream(std::string_view Text, TRead&& Read) {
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
  return Tokens;
}
