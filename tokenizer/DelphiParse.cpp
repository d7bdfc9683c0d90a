// Design note.
//
// The tokenizer is a small state machine over single bytes. Three flags carry
// state across lines (an open brace comment, an open paren comment, an asm
// block); everything else is decided by the byte at the current column and a
// few bytes after it, always tested against the end of the line first. Byte
// classes come from constexpr tables rather than <cctype>, so the result never
// depends on the locale and bytes 128..255 are never letters.
//
// Pitfalls worth knowing before changing anything here:
// - "{$" only opens a directive when the "$" is not the line's last byte.
// - The "*" of "(*" can never be the "*" of the closing "*)", so "(*)" stays
//   open; both bytes of "*)" must be on the same line.
// - In a number, a second dot right after a dot gives the first one back, so
//   "1..2" is a range and not the number "1.".
// - Inside asm, "end" closes the block unless the last token that was neither
//   a comment nor a blank run was "@" (labels such as "@@end").
//
// Speed: the lines are copied once into one buffer at construction; a token
// costs one scan of its bytes plus one copy into Token.Text, which reuses the
// caller's capacity. Reserved words are looked up without allocating.

#include "tokenizer/DelphiParse.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

enum : std::uint8_t {
  ccBlank = 1,
  ccDigit = 2,
  ccHexDigit = 4,
  ccIdentStart = 8,
  ccIdentChar = 16,
};

constexpr std::array<std::uint8_t, 256> MakeCharClasses() {
  std::array<std::uint8_t, 256> Classes{};
  for (int C = 0; C <= 32; ++C) Classes[C] |= ccBlank;
  for (int C = '0'; C <= '9'; ++C) Classes[C] |= ccDigit | ccHexDigit | ccIdentChar;
  for (int C = 'A'; C <= 'Z'; ++C) Classes[C] |= ccIdentStart | ccIdentChar;
  for (int C = 'a'; C <= 'z'; ++C) Classes[C] |= ccIdentStart | ccIdentChar;
  for (int C = 'A'; C <= 'F'; ++C) Classes[C] |= ccHexDigit;
  for (int C = 'a'; C <= 'f'; ++C) Classes[C] |= ccHexDigit;
  Classes['_'] |= ccIdentStart | ccIdentChar;
  return Classes;
}
constexpr std::array<std::uint8_t, 256> CharClasses = MakeCharClasses();

inline bool Is(unsigned char C, std::uint8_t Class) { return (CharClasses[C] & Class) != 0; }

constexpr std::array<unsigned char, 256> MakeLowerTable() {
  std::array<unsigned char, 256> Lower{};
  for (int C = 0; C < 256; ++C) Lower[C] = static_cast<unsigned char>(C);
  for (int C = 'A'; C <= 'Z'; ++C) Lower[C] = static_cast<unsigned char>(C - 'A' + 'a');
  return Lower;
}
constexpr std::array<unsigned char, 256> AsciiLower = MakeLowerTable();

// The 97 reserved words, lower case, in byte order (which is also their
// case-insensitive order, since none holds anything but letters).
constexpr std::array<std::string_view, 97> ReservedWords = {
    "absolute",      "abstract",       "and",          "array",        "as",
    "asm",           "assembler",      "begin",        "case",         "cdecl",
    "class",         "const",          "constructor",  "contains",     "default",
    "destructor",    "dispid",         "dispinterface", "div",         "do",
    "downto",        "dynamic",        "else",         "end",          "except",
    "export",        "exports",        "external",     "far",          "file",
    "finalization",  "finally",        "for",          "forward",      "function",
    "goto",          "if",             "implementation", "in",         "inherited",
    "initialization", "inline",        "interface",    "is",           "label",
    "library",       "message",        "mod",          "near",         "nil",
    "not",           "object",         "of",           "on",           "or",
    "out",           "overload",       "override",     "package",      "packed",
    "pascal",        "platform",       "private",      "procedure",    "program",
    "property",      "protected",      "public",       "published",    "raise",
    "read",          "record",         "register",     "reintroduce",  "repeat",
    "requires",      "resourcestring", "safecall",     "set",          "shl",
    "shr",           "stdcall",        "string",       "then",         "threadvar",
    "to",            "try",            "type",         "unit",         "until",
    "uses",          "var",            "virtual",      "while",        "with",
    "write",         "xor",
};
static_assert(std::is_sorted(ReservedWords.begin(), ReservedWords.end()));
static_assert(std::adjacent_find(ReservedWords.begin(), ReservedWords.end()) == ReservedWords.end());

constexpr std::size_t MaxReservedLength = 14; // "implementation", "initialization", "resourcestring"

// For each first letter a..z, the range of ReservedWords that starts with it.
struct TLetterRange {
  std::uint8_t First = 0, Last = 0;
};
constexpr std::array<TLetterRange, 26> MakeLetterRanges() {
  std::array<TLetterRange, 26> Ranges{};
  for (std::size_t I = ReservedWords.size(); I-- > 0;) {
    auto& Range = Ranges[ReservedWords[I][0] - 'a'];
    if (Range.Last == 0) Range.Last = static_cast<std::uint8_t>(I + 1);
    Range.First = static_cast<std::uint8_t>(I);
  }
  return Ranges;
}
constexpr std::array<TLetterRange, 26> LetterRanges = MakeLetterRanges();

// Case-insensitive comparison of Text with a three-letter lower-case word.
inline bool EqualsLower3(const unsigned char* Text, std::size_t Len, const char* Word) {
  return Len == 3 && AsciiLower[Text[0]] == static_cast<unsigned char>(Word[0]) &&
         AsciiLower[Text[1]] == static_cast<unsigned char>(Word[1]) &&
         AsciiLower[Text[2]] == static_cast<unsigned char>(Word[2]);
}

constexpr std::array<std::string_view, TokenKindCount> TokenKindNames = {
    "tkIdentifier", "tkReserved", "tkAssembler", "tkString",       "tkSymbol",
    "tkNumber",     "tkComment",  "tkSpace",     "tkPreprocessor", "tkEndOfLine",
};

} // namespace

std::string_view TokenKindName(TTokenKind Kind) {
  return Kind < TokenKindNames.size() ? TokenKindNames[Kind] : std::string_view();
}

bool IsReservedWord(std::string_view Word) {
  if (Word.size() < 2 || Word.size() > MaxReservedLength) return false;
  char Lowered[MaxReservedLength];
  for (std::size_t I = 0; I < Word.size(); ++I)
    Lowered[I] = static_cast<char>(AsciiLower[static_cast<unsigned char>(Word[I])]);
  const unsigned char First = static_cast<unsigned char>(Lowered[0]);
  if (First < 'a' || First > 'z') return false;
  const TLetterRange Range = LetterRanges[First - 'a'];
  const std::string_view Key(Lowered, Word.size());
  const auto Begin = ReservedWords.begin() + Range.First;
  const auto End = ReservedWords.begin() + Range.Last;
  const auto Found = std::lower_bound(Begin, End, Key);
  return Found != End && *Found == Key;
}

TDelphiParser::TDelphiParser(const TStrings& Lines) {
  std::size_t Total = 0;
  for (const auto& Line : Lines) Total += Line.size();
  FText.reserve(Total);
  FStarts.reserve(Lines.size() + 1);
  for (const auto& Line : Lines) {
    FStarts.push_back(FText.size());
    FText.append(Line);
  }
  FStarts.push_back(FText.size());
  Reset();
}

void TDelphiParser::Reset() {
  FInParenComment = false;
  FInBraceComment = false;
  FInAsm = false;
  FAfterAt = false;
  FPos.X = -1;
  FPos.Y = -1;
  FEof = false;
  NextLine();
}

void TDelphiParser::NextLine() {
  ++FPos.Y;
  if (static_cast<std::size_t>(FPos.Y) + 1 >= FStarts.size()) {
    FEof = true;
    return;
  }
  FPos.X = 1;
  FTokenStart = 1;
  const std::size_t Start = FStarts[FPos.Y];
  FLine = reinterpret_cast<const unsigned char*>(FText.data()) + Start;
  FLineLen = static_cast<std::int32_t>(FStarts[FPos.Y + 1] - Start);
}

// The scanners below start with FPos.X on a byte of the line (1-based, so
// that byte is FLine[FPos.X - 1]) and leave FPos.X just past the token.

void TDelphiParser::ScanIdentifier() {
  std::int32_t X = FPos.X + 1;
  while (X <= FLineLen && Is(FLine[X - 1], ccIdentChar)) ++X;
  FPos.X = X;
}

void TDelphiParser::ScanNumber() {
  std::int32_t X = FPos.X;
  if (FLine[X - 1] == '$') {
    ++X;
    while (X <= FLineLen && Is(FLine[X - 1], ccHexDigit)) ++X;
    FPos.X = X;
    return;
  }
  ++X;
  while (X <= FLineLen) {
    const unsigned char C = FLine[X - 1];
    if (Is(C, ccDigit)) {
      ++X;
    } else if (C == '.') {
      if (FLine[X - 2] == '.') {
        --X;
        break;
      }
      ++X;
    } else {
      break;
    }
  }
  FPos.X = X;
}

void TDelphiParser::ScanString() {
  std::int32_t X = FPos.X;
  if (FLine[X - 1] == '#') {
    ++X;
    while (X <= FLineLen && Is(FLine[X - 1], ccDigit)) ++X;
    FPos.X = X;
    return;
  }
  ++X;
  while (X <= FLineLen) {
    if (FLine[X - 1] == '\'') {
      ++X;
      if (X > FLineLen || FLine[X - 1] != '\'') break;
      ++X;
    } else {
      const void* Quote = std::memchr(FLine + X - 1, '\'', FLineLen - X + 1);
      X = Quote ? static_cast<std::int32_t>(static_cast<const unsigned char*>(Quote) - FLine) + 1
                : FLineLen + 1;
    }
  }
  FPos.X = X;
}

TTokenKind TDelphiParser::ScanSymbol() {
  const unsigned char First = FLine[FPos.X - 1];
  ++FPos.X;
  const bool HasNext = FPos.X <= FLineLen;
  if (First == '/' && HasNext && FLine[FPos.X - 1] == '/') {
    FPos.X = FLineLen + 1;
    return tkComment;
  }
  if (First == '{') {
    FInBraceComment = true;
    const bool Directive = FPos.X < FLineLen && FLine[FPos.X - 1] == '$';
    ScanBraceComment();
    return Directive ? tkPreprocessor : tkComment;
  }
  if (First == '(' && HasNext && FLine[FPos.X - 1] == '*') {
    ++FPos.X;
    FInParenComment = true;
    ScanParenComment();
    return tkComment;
  }
  return tkSymbol;
}

void TDelphiParser::ScanBraceComment() {
  if (FPos.X > FLineLen) return;
  const void* Close = std::memchr(FLine + FPos.X - 1, '}', FLineLen - FPos.X + 1);
  if (!Close) {
    FPos.X = FLineLen + 1;
    return;
  }
  FPos.X = static_cast<std::int32_t>(static_cast<const unsigned char*>(Close) - FLine) + 2;
  FInBraceComment = false;
}

void TDelphiParser::ScanParenComment() {
  // A "*" at X (1-based) closes when X < FLineLen and the byte after it is ")".
  std::int32_t X = FPos.X;
  while (X < FLineLen) {
    const void* Star = std::memchr(FLine + X - 1, '*', FLineLen - X);
    if (!Star) break;
    X = static_cast<std::int32_t>(static_cast<const unsigned char*>(Star) - FLine) + 1;
    if (FLine[X] == ')') {
      FPos.X = X + 2;
      FInParenComment = false;
      return;
    }
    ++X;
  }
  FPos.X = FLineLen + 1;
}

void TDelphiParser::NextToken(TToken& Token) {
  Token.Column = FPos.X;
  Token.Line = FPos.Y;
  if (FEof || FPos.X > FLineLen) {
    Token.Text.clear();
    Token.Kind = tkEndOfLine;
    if (!FEof) NextLine();
    return;
  }

  FTokenStart = FPos.X;
  TTokenKind Kind;
  if (FInBraceComment) {
    ScanBraceComment();
    Kind = tkComment;
  } else if (FInParenComment) {
    ScanParenComment();
    Kind = tkComment;
  } else {
    const unsigned char C = FLine[FPos.X - 1];
    const std::uint8_t Class = CharClasses[C];
    if (Class & ccBlank) {
      std::int32_t X = FPos.X + 1;
      while (X <= FLineLen && Is(FLine[X - 1], ccBlank)) ++X;
      FPos.X = X;
      Kind = tkSpace;
    } else if (Class & ccIdentStart) {
      ScanIdentifier();
      Kind = tkIdentifier;
    } else if (C == '#' || C == '\'') {
      ScanString();
      Kind = tkString;
    } else if (C == '$' || (Class & ccDigit)) {
      ScanNumber();
      Kind = tkNumber;
    } else {
      Kind = ScanSymbol();
    }
  }

  const unsigned char* Text = FLine + FTokenStart - 1;
  const std::size_t Len = static_cast<std::size_t>(FPos.X - FTokenStart);
  Token.Text.assign(reinterpret_cast<const char*>(Text), Len);

  if (FInAsm) {
    if (Kind != tkComment && Kind != tkSpace) {
      if (!FAfterAt && EqualsLower3(Text, Len, "end")) {
        Kind = tkReserved;
        FInAsm = false;
      } else {
        Kind = tkAssembler;
      }
      FAfterAt = Len == 1 && Text[0] == '@';
    }
  } else if (Kind == tkIdentifier &&
             IsReservedWord(std::string_view(reinterpret_cast<const char*>(Text), Len))) {
    Kind = tkReserved;
    if (EqualsLower3(Text, Len, "asm")) FInAsm = true;
  }

  Token.Kind = Kind;
  FTokenStart = FPos.X;
}
