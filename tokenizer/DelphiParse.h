#pragma once
// Delphi (Object Pascal) tokenizer: splits lines of 8-bit text into a flat
// stream of tokens, one tkEndOfLine after every line. It is the only place
// in the program that knows the language; every consumer (view, writers,
// preview) pulls its own stream from its own TDelphiParser.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Lines of a document: bytes 0..255, no line terminators, no decoding.
using TStrings = std::vector<std::string>;

enum TTokenKind : std::uint8_t {
  tkIdentifier = 0,
  tkReserved = 1,
  tkAssembler = 2,
  tkString = 3,
  tkSymbol = 4,
  tkNumber = 5,
  tkComment = 6,
  tkSpace = 7,
  tkPreprocessor = 8,
  tkEndOfLine = 9,
};
inline constexpr int TokenKindCount = 10;

// "tkIdentifier" ... "tkEndOfLine".
std::string_view TokenKindName(TTokenKind Kind);

struct TToken {
  TTokenKind Kind = tkEndOfLine;
  std::string Text;      // the bytes the token covers; empty for tkEndOfLine
  std::int32_t Column = 0; // 1-based; for tkEndOfLine the line length + 1
  std::int32_t Line = 0;   // 0-based line index
};

class TDelphiParser {
public:
  // Takes its own copy of Lines: later changes to the caller's list do not
  // affect the stream.
  explicit TDelphiParser(const TStrings& Lines);

  // Overwrites all four fields of Token. Never fails; after the end of the
  // text every call yields tkEndOfLine with empty Text.
  void NextToken(TToken& Token);
  // True once the end-of-line token of the last line has been returned
  // (at once for an empty list).
  bool Eof() const { return FEof; }

private:
  // Implementation detail of the tokenizer's owner.
  void Reset();
  void NextLine();

  std::string FText;                 // every line's bytes, back to back
  std::vector<std::size_t> FStarts;  // line i is FText[FStarts[i], FStarts[i+1])
  bool FEof = false;
  bool FInParenComment = false;
  bool FInBraceComment = false;
  bool FInAsm = false;
  bool FAfterAt = false;
  // The position: FPosX is the 1-based column of the next byte to scan, FPosY
  // the 0-based line. Kept apart on purpose: as a pair they would be read as
  // one 8-byte load right after FPosX alone was stored, which stalls every
  // token on a failed store-to-load forward.
  std::int32_t FPosX = -1;
  std::int32_t FTokenStart = 1;
  std::int32_t FPosY = -1;
  // Where the current line starts in FText (column 1). An offset rather than
  // a pointer, so that a copied tokenizer reads its own copy of the text.
  std::size_t FLine = 0;
  std::int32_t FLineLen = 0;
};

// Exact, case-insensitive match against the 97 reserved words; allocates nothing.
bool IsReservedWord(std::string_view Word);
