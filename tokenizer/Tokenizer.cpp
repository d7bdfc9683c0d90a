// Design note.
//
// The tokenizer is a small state machine over single bytes. What is open at a
// line's end (a brace comment, a paren comment, or a multi-line string of the
// modern syntax) and the asm flag carry state across lines; everything else
// is decided by the byte at the current column and a few bytes after it,
// always tested against the end of the line first. Byte classes come from
// constexpr tables rather than <cctype>, so the result never depends on the
// locale and bytes 128..255 are never letters (only the modern syntax reads
// UTF-8 letters, through tokenizer/Utf8.h).
//
// The modern syntax is the same machine with a second table of first-byte
// actions: every byte whose meaning it changes ("%", "&", "#", "$", digits,
// quotes, "(" and, in a UTF-8 document, letters and bytes above 127) leads to
// a scanner of its own, and every other byte to the same code as in the
// classic rules. So the classic stream pays nothing for the modern one, and
// a byte the modern rules leave alone is read the same way under both.
//
// Modern also reads words by their place (tokenizer/WordPlace.h): every
// token outside asm that is neither a blank run nor a comment goes to that
// state machine, the common words and symbols of code by inline look-ups,
// and its state, the dialect and the depth of a nesting comment (Free
// Pascal) carry over line ends like an open comment. The scan only steers
// by the dialect ({$mode} and {$modeswitch nestedcomments} directives switch
// it) and by "asm", never by the place rules, so they cannot change where a
// token ends.
//
// Pitfalls worth knowing before changing anything here:
// - "{$" only opens a directive when the "$" is not the line's last byte.
// - The "*" of "(*" can never be the "*" of the closing "*)", so "(*)" stays
//   open; both bytes of "*)" must be on the same line.
// - In a number, a second dot right after a dot gives the first one back, so
//   "1..2" is a range and not the number "1.".
// - Inside asm, "end" closes the block unless the last token that was neither
//   a comment nor a blank run was "@" (labels such as "@@end").
// - Modern: "'''" opens a multi-line string only when nothing but blanks
//   follows it on its line; otherwise it is the classic string of a doubled
//   quote ("'''a'" is the text "'a"). An even run ("''''") never opens one.
// - Modern: an "_" belongs to a number only between digits, so "12_abc" is
//   the number "12" and the identifier "_abc".
// - Modern, nesting comments: "{" and "}" count only in a brace comment,
//   "(*" and "*)" only in a paren comment, and a "*" never both ends an
//   opener and starts a closer; a directive nests like a comment.
// - Modern: UTF-8 letters are read only when every line is valid UTF-8; one
//   stray Windows-1252 byte turns the whole document back to single bytes,
//   since a multi-byte reading of such text would swallow the bytes after it.
//
// Speed: the text is one shared, immutable TSourceText buffer, padded so that
// 16 bytes can be read at any position of a line. A TTokenView costs one scan
// of its bytes and no copy; a TToken adds one copy into Token.Text, which
// reuses the caller's capacity. Identifier and blank runs are measured 16
// bytes at a time, and a reserved word is found by one probe of a perfect
// hash, without allocating. A text loaded without a line table has each
// line's end found when the scan reaches it, by the same rules as the table.
// Each token's start waits on the end of the one before, so what counts is
// the wait from a token's first byte to the next token's: a symbol and a
// single blank end by a predicted branch without waiting on a mask, and an
// identifier waits on the shortest mask that can be had (Tokenize/Batch in
// bench/core_bench.cpp; the ways of shortening it that measured slower are
// in bench/NOTES.md).

#include "tokenizer/Tokenizer.h"

#include "tokenizer/ByteClasses.h"
#include "tokenizer/DocumentCharacters.h"
#include "tokenizer/FormLexer.h"
#include "tokenizer/Utf8.h"
#include "tokenizer/WordKey.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#include "tokenizer/Bytes16.h"

namespace {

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

constexpr auto ReservedIndex = MakeWordIndex<10>(ReservedWords);
static_assert(ReservedIndex.Multiplier != 0, "no perfect hash for the reserved words");

inline bool IsReservedKey(TWordKey Key) { return ReservedIndex.Holds(Key); }

constexpr TWordKey AsmKey = KeyOf("asm");

// tkReserved or tkIdentifier for the word [Start, End) outside an asm
// block; InAsm becomes whether the word is "asm", which opens one.
[[gnu::always_inline]] inline TTokenKind ClassifyWord(const unsigned char* Start, const unsigned char* End,
                                                      bool& InAsm) {
  // Longer than 16 bytes cannot be reserved, and neither can its first 16.
  const TWordKey Key = FoldKey(Start, std::min<std::size_t>(static_cast<std::size_t>(End - Start), 16));
  InAsm = ((Key.Lo ^ AsmKey.Lo) | Key.Hi) == 0;
  return IsReservedKey(Key) ? tkReserved : tkIdentifier;
}

// FoldKey and the 16-byte runs read that far past a line's last byte.
static_assert(TSourceText::Padding >= 16);

// Case-insensitive comparison of Text with a three-letter lower-case word.
inline bool EqualsLower3(const unsigned char* Text, std::size_t Len, const char* Word) {
  return Len == 3 && AsciiLower[Text[0]] == static_cast<unsigned char>(Word[0]) &&
         AsciiLower[Text[1]] == static_cast<unsigned char>(Word[1]) &&
         AsciiLower[Text[2]] == static_cast<unsigned char>(Word[2]);
}

// What the first byte of a token starts, outside comments and strings.
enum TStartAction : std::uint8_t {
  saSymbol, saBlank, saIdentifier, saQuote, saHash, saDollar, saDigit, saSlash, saBrace, saParen,
  // The modern syntax only.
  saModernQuote, saModernHash, saModernDollar, saModernDigit, saModernParen, saPercent, saAmpersand,
  saWideIdentifier, // an identifier start in a UTF-8 document
  saWideLead,       // the first byte of a character beyond ASCII in a UTF-8 document
};

using TStartActions = std::array<std::uint8_t, 256>;

constexpr TStartActions MakeClassicActions() {
  TStartActions Actions{};
  for (int C = 0; C < 256; ++C) {
    const std::uint8_t Class = CharClasses[C];
    Actions[C] = (Class & ccBlank) ? saBlank
                 : (Class & ccIdentStart) ? saIdentifier
                 : (Class & ccDigit) ? saDigit
                 : saSymbol;
  }
  Actions['\''] = saQuote;
  Actions['#'] = saHash;
  Actions['$'] = saDollar;
  Actions['/'] = saSlash;
  Actions['{'] = saBrace;
  Actions['('] = saParen;
  return Actions;
}

constexpr TStartActions MakeModernActions(bool Utf8) {
  TStartActions Actions = MakeClassicActions();
  for (int C = '0'; C <= '9'; ++C) Actions[C] = saModernDigit;
  Actions['\''] = saModernQuote;
  Actions['#'] = saModernHash;
  Actions['$'] = saModernDollar;
  Actions['('] = saModernParen;
  Actions['%'] = saPercent;
  Actions['&'] = saAmpersand;
  if (Utf8) {
    for (int C = 0; C < 128; ++C)
      if (CharClasses[C] & ccIdentStart) Actions[C] = saWideIdentifier;
    // Lead bytes of valid sequences; continuation bytes never start a token
    // of a valid text.
    for (int C = 0xC2; C <= 0xF4; ++C) Actions[C] = saWideLead;
  }
  return Actions;
}

constexpr TStartActions ClassicActions = MakeClassicActions();
static_assert(std::all_of(ClassicActions.begin(), ClassicActions.end(), [](std::uint8_t A) { return A <= saParen; }));
constexpr TStartActions ModernActions = MakeModernActions(false);
constexpr TStartActions ModernUtf8Actions = MakeModernActions(true);

// The scanners take the first byte after what is already consumed and the
// end of the line, and return the end of the token.

inline const unsigned char* Skip(const unsigned char* P, const unsigned char* End, std::uint8_t Class) {
  while (P < End && Is(*P, Class)) ++P;
  return P;
}

// Identifiers and blank runs, the most common tokens, are measured 16 bytes
// at a time: a byte loop would end each of them on a mispredicted branch.
// The masks give the same answers as CharClasses (the tests run every byte
// through both paths). They may look past the line's end into the next line
// or the text's padding; the run is cut back to the end of the line.
//
// Kernel: the identifier mask is on the wait for the next token after every
// identifier (Tokenize/Batch in bench/core_bench.cpp), so each range test
// is one signed comparison after moving the range to the bottom of the
// signed bytes, and the two shorter tests are joined first: four steps
// from the bytes to the mask instead of six.
inline unsigned IdentCharMask(TBytes16 V) {
  // 'a'..'z' (from either case) and '0'..'9' moved to -128 upwards.
  const TBytes16 Letter = GreaterSigned(Splat16(-128 + 26), (V | Splat16(0x20)) + Splat16(static_cast<char>(0x80 - 'a')));
  const TBytes16 Digit = GreaterSigned(Splat16(-128 + 10), V + Splat16(static_cast<char>(0x80 - '0')));
  const TBytes16 Underscore = Equal(V, Splat16('_'));
  return Mask(Letter | (Digit | Underscore));
}

inline unsigned BlankMask(TBytes16 V) { return Mask(AtMostUnsigned(V, Splat16(32))); }

// Kernel: a run measured past its line's end cut back to End, by a branch
// rather than a selection, which keeps the cut off the wait for the next
// token (Tokenize/Batch in bench/core_bench.cpp: 5% faster). The branch is
// rarely taken: the byte at End is a line break or the padding's zero,
// neither of them an identifier byte, unless the lines were laid back to
// back from a list; a blank run goes past End only when it ends the line.
// The empty asm keeps the compiler from turning the branch into a selection.
inline const unsigned char* CutToEnd(const unsigned char* P, const unsigned char* End) {
  if (P > End) [[unlikely]] {
    asm volatile("");
    return End;
  }
  return P;
}

// P must have 16 readable bytes after it, and so must every 16th byte
// up to End.
template <unsigned (*Mask)(TBytes16)>
inline const unsigned char* SkipRun(const unsigned char* P, const unsigned char* End) {
  while (P < End) {
    const unsigned Outside = ~Mask(Load16(P)) & 0xFFFFu;
    if (Outside != 0) {
      P += LowestBit(Outside);
      break;
    }
    P += 16;
  }
  return CutToEnd(P, End);
}

inline const unsigned char* SkipIdentifier(const unsigned char* P, const unsigned char* End) {
  return SkipRun<IdentCharMask>(P, End);
}
inline const unsigned char* SkipBlanks(const unsigned char* P, const unsigned char* End) {
  return SkipRun<BlankMask>(P, End);
}

// Kernel: the end of an identifier (Tokenize/Batch in bench/core_bench.cpp),
// the longest wait of the scan, since the next token's start depends on
// it. The first 16 bytes are measured from the identifier's start, which
// needs no test against the line's end first.
inline const unsigned char* IdentifierEnd(const unsigned char* Start, const unsigned char* End) {
  const unsigned Outside = ~IdentCharMask(Load16(Start)) & 0xFFFFu;
  if (Outside == 0) [[unlikely]]
    return SkipIdentifier(Start + 16, End);
  return CutToEnd(Start + LowestBit(Outside), End);
}

// Kernel: the end of a blank run (Tokenize/Batch in bench/core_bench.cpp).
// Most runs are one blank between two tokens. Telling those apart by a
// branch on the byte after the first lets the scan go on to the next
// token without waiting for the 16-byte mask, whose latency is then paid
// only by the longer runs. Start[1] may lie past End; it is readable, and
// SkipBlanks cuts the run back to End.
inline const unsigned char* BlankRunEnd(const unsigned char* Start, const unsigned char* End) {
  if (!Is(Start[1], ccBlank)) return Start + 1;
  return SkipBlanks(Start + 1, End);
}

// Kernel: a line's end in a text without a line table, measured by the whole
// exporter, which skips the table (bench/exporter_side_by_side.py). The first
// CR or LF in [P, End), or End, 16 bytes at a time; the padding after the
// text holds neither.
inline unsigned BreakMask(const unsigned char* P) {
  const TBytes16 Bytes = Load16(P);
  return Mask(Equal(Bytes, Splat16('\r')) | Equal(Bytes, Splat16('\n')));
}

inline const unsigned char* FindBreak(const unsigned char* P, const unsigned char* End) {
  // 32 bytes a step, about one line of real code, so that the loop's end is
  // mispredicted less often; the padding allows it while 16 bytes are left.
  for (; End - P >= 16; P += 32) {
    const unsigned Breaks = BreakMask(P) | BreakMask(P + 16) << 16;
    if (Breaks != 0) return std::min(P + std::countr_zero(Breaks), End);
  }
  for (; P < End; P += 16) {
    if (const unsigned Breaks = BreakMask(P); Breaks != 0) return std::min(P + std::countr_zero(Breaks), End);
  }
  return End;
}

// Where the line after the break at LineEnd starts; a CR LF is one break.
inline const unsigned char* AfterBreak(const unsigned char* LineEnd, const unsigned char* End) {
  if (LineEnd >= End) return End;
  return LineEnd[0] == '\r' && LineEnd + 1 < End && LineEnd[1] == '\n' ? LineEnd + 2 : LineEnd + 1;
}

// Digits of Class with "_" between them. AfterDigit: the byte before P was
// a digit, so an "_" may come first.
inline const unsigned char* SkipDigitRun(const unsigned char* P, const unsigned char* End, std::uint8_t Class,
                                         bool AfterDigit) {
  while (P < End) {
    if (Is(*P, Class)) {
      ++P;
      AfterDigit = true;
      continue;
    }
    if (*P != '_' || !AfterDigit) break;
    // Underscores count only when a digit follows them.
    const unsigned char* Q = P;
    while (Q < End && *Q == '_') ++Q;
    if (Q == End || !Is(*Q, Class)) break;
    P = Q;
  }
  return P;
}

// Modern: after the first digit of a decimal number. At most one dot, and
// not one followed by another (a range); an exponent only with its digits.
inline const unsigned char* ScanModernNumber(const unsigned char* P, const unsigned char* End) {
  P = SkipDigitRun(P, End, ccDigit, true);
  if (P < End && *P == '.' && !(P + 1 < End && P[1] == '.')) P = SkipDigitRun(P + 1, End, ccDigit, false);
  if (P < End && (*P | 0x20) == 'e') {
    const unsigned char* Q = P + 1;
    if (Q < End && (*Q == '+' || *Q == '-')) ++Q;
    if (Q < End && Is(*Q, ccDigit)) P = SkipDigitRun(Q, End, ccDigit, false);
  }
  return P;
}

// Modern: an identifier whose letters may lie beyond ASCII, from P, the
// first byte after its first character. Valid UTF-8 only.
inline const unsigned char* SkipWideIdentifier(const unsigned char* P, const unsigned char* End) {
  for (;;) {
    P = SkipIdentifier(P, End);
    if (P == End || *P < 0x80) return P;
    const TCodePoint Char = DecodeUtf8(P);
    if (!IsIdentifierCodePoint(Char.Value)) return P;
    P += Char.Length;
  }
}

// Modern: the run of quotes at P when it opens a multi-line string (an odd
// run of three or more with only blanks after it on the line), else 0.
inline std::int32_t MultiLineOpener(const unsigned char* P, const unsigned char* End) {
  const unsigned char* Q = P;
  while (Q < End && *Q == '\'') ++Q;
  const auto Quotes = static_cast<std::int32_t>(Q - P);
  if (Quotes < 3 || Quotes % 2 == 0) return 0;
  return Skip(Q, End, ccBlank) == End ? Quotes : 0;
}

// Modern: a line inside a multi-line string, up to and including the closing
// run of Quotes after the line's blanks, or the whole line with Open left set.
inline const unsigned char* ScanStringBody(const unsigned char* P, const unsigned char* End, std::int32_t Quotes,
                                           bool& Open) {
  const unsigned char* Q = Skip(P, End, ccBlank);
  if (End - Q < Quotes) return End;
  for (std::int32_t I = 0; I < Quotes; ++I)
    if (Q[I] != '\'') return End;
  Open = false;
  return Q + Quotes;
}

// After the first digit of a decimal number.
inline const unsigned char* ScanNumber(const unsigned char* P, const unsigned char* End) {
  while (P < End) {
    if (Is(*P, ccDigit)) {
      ++P;
    } else if (*P == '.') {
      // A dot right after a taken dot: the two are a range, not part of the number.
      if (P[-1] == '.') return P - 1;
      ++P;
    } else {
      break;
    }
  }
  return P;
}

// After the opening quote; a doubled quote stays inside the string.
inline const unsigned char* ScanQuoted(const unsigned char* P, const unsigned char* End) {
  while (P < End) {
    const void* Quote = std::memchr(P, '\'', static_cast<std::size_t>(End - P));
    if (!Quote) return End;
    P = static_cast<const unsigned char*>(Quote) + 1;
    if (P == End || *P != '\'') return P;
    ++P;
  }
  return P;
}

// Up to and including "}", or the whole rest of the line with Open left set.
inline const unsigned char* ScanBraceBody(const unsigned char* P, const unsigned char* End, bool& Open) {
  if (P >= End) return End;
  const void* Close = std::memchr(P, '}', static_cast<std::size_t>(End - P));
  if (!Close) return End;
  Open = false;
  return static_cast<const unsigned char*>(Close) + 1;
}

// Up to and including "*)" with both bytes on this line, or the rest of it.
inline const unsigned char* ScanParenBody(const unsigned char* P, const unsigned char* End, bool& Open) {
  while (End - P >= 2) {
    const void* Star = std::memchr(P, '*', static_cast<std::size_t>(End - P - 1));
    if (!Star) break;
    P = static_cast<const unsigned char*>(Star);
    if (P[1] == ')') {
      Open = false;
      return P + 2;
    }
    ++P;
  }
  return End;
}

// Modern, where comments nest: up to and including the "}" that closes the
// last of Depth open levels, each "{" on the way opening one more; or the
// rest of the line, Depth levels left open.
// Both take Depth by reference and are always inlined, so that the scan's
// modern state never leaves its registers.
[[gnu::always_inline]] inline const unsigned char* ScanNestedBraceBody(const unsigned char* P,
                                                                       const unsigned char* End,
                                                                       std::uint32_t& Depth) {
  while (P < End) {
    const auto* Close = static_cast<const unsigned char*>(std::memchr(P, '}', static_cast<std::size_t>(End - P)));
    const unsigned char* const Stop = Close ? Close : End;
    for (const unsigned char* Q = P; Q < Stop; ++Q) {
      Q = static_cast<const unsigned char*>(std::memchr(Q, '{', static_cast<std::size_t>(Stop - Q)));
      if (!Q) break;
      ++Depth;
    }
    if (!Close) return End;
    P = Close + 1;
    if (--Depth == 0) return P;
  }
  return End;
}

// The same for "(*" and "*)". A "*" is never both the end of an opener and
// the start of a closer, so "(*)" opens one more level.
[[gnu::always_inline]] inline const unsigned char* ScanNestedParenBody(const unsigned char* P,
                                                                       const unsigned char* End,
                                                                       std::uint32_t& Depth) {
  while (P < End) {
    const auto* Star = static_cast<const unsigned char*>(std::memchr(P, '*', static_cast<std::size_t>(End - P)));
    if (!Star) return End;
    if (Star > P && Star[-1] == '(') {
      ++Depth;
      P = Star + 1;
    } else if (Star + 1 < End && Star[1] == ')') {
      P = Star + 2;
      if (--Depth == 0) return P;
    } else {
      P = Star + 1;
    }
  }
  return End;
}

// Modern: the first token after a word on the same line, for the place
// rules (tokenizer/WordPlace.h); blanks skipped, anything else but a word
// given by its first byte.
TNextToken PeekNext(const unsigned char* After, const unsigned char* LineEnd) {
  const unsigned char* P = Skip(After, LineEnd, ccBlank);
  TNextToken Next;
  if (P >= LineEnd) return Next;
  if (!Is(*P, ccIdentStart)) {
    Next.Symbol = *P;
    return Next;
  }
  const unsigned char* const WordEnd = SkipIdentifier(P + 1, LineEnd);
  Next.Word = TWordPlace::WordOf(P, static_cast<std::size_t>(WordEnd - P));
  return Next;
}

// Kernel: a token's Column and Line in one store instead of a subtraction,
// an increment and two stores (Tokenize/Batch in bench/core_bench.cpp: the
// scan is bound by instructions, about 3.3 a cycle, more than by its
// mispredicted branches). The place word is the address of the token's
// first byte less the line's base, so that its low half counts from 1 at
// the line's first byte and its high half is the line; a text holds less
// than 4 GB, so the low half never carries into the high one.
static_assert(offsetof(TTokenView, Line) == offsetof(TTokenView, Column) + sizeof(std::int32_t));

inline std::uint64_t PlaceBaseOf(const unsigned char* LineBegin, std::int32_t Line) {
  return reinterpret_cast<std::uintptr_t>(LineBegin) - 1 - (std::uint64_t{static_cast<std::uint32_t>(Line)} << 32);
}

inline void StorePlace(TTokenView& Token, const unsigned char* Start, std::uint64_t PlaceBase) {
  const std::uint64_t Place = reinterpret_cast<std::uintptr_t>(Start) - PlaceBase;
  std::memcpy(reinterpret_cast<unsigned char*>(&Token) + offsetof(TTokenView, Column), &Place, sizeof Place);
}

constexpr std::array<std::string_view, TokenKindCount> TokenKindNames = {
    "tkIdentifier", "tkReserved", "tkAssembler", "tkString",       "tkSymbol",
    "tkNumber",     "tkComment",  "tkSpace",     "tkPreprocessor", "tkEndOfLine",
};

} // namespace

std::string_view TokenKindName(TTokenKind Kind) {
  return Kind < TokenKindNames.size() ? TokenKindNames[Kind] : std::string_view();
}

bool IsIdentifierChar(unsigned char Byte) { return Is(Byte, ccIdentChar); }

bool IsReservedWord(std::string_view Word) {
  if (Word.size() < 2 || Word.size() > MaxReservedLength) return false;
  unsigned char Padded[16] = {};
  std::memcpy(Padded, Word.data(), Word.size());
  return IsReservedKey(FoldKey(Padded, Word.size()));
}

TTokenizer::TTokenizer(const TStrings& Lines, TSyntax Syntax)
    : TTokenizer(TSourceText(Lines).WithSyntax(Syntax)) {}

namespace {

const std::uint8_t* ActionsFor(const TSourceText& Source) {
  if (Source.Syntax() == TSyntax::Classic) return ClassicActions.data();
  return IsUtf8Document(Source) ? ModernUtf8Actions.data() : ModernActions.data();
}

} // namespace

TTokenizer::TTokenizer(TSourceText Source) : FSource(std::move(Source)) {
  const auto* const Base = reinterpret_cast<const unsigned char*>(FSource.Data());
  const bool Table = FSource.HasLineTable();
  // A form never reaches the Pascal scan, so it need not be read for UTF-8.
  const bool Form = FSource.Dialect().Dialect == TDialect::Form;
  FLines = {Base,
            Table ? FSource.Spans() : nullptr,
            Table ? FSource.Spans() + FSource.LineCount() : nullptr,
            Form ? ClassicActions.data() : ActionsFor(FSource),
            Table,
            Base + FSource.Size(),
            FSource.Empty(),
            FSource.Syntax() == TSyntax::Classic && !Form,
            Form};
  FState.NextSpan = FLines.Spans;
  FState.PlaceBase = PlaceBaseOf(nullptr, FState.PosY);
  if (FSource.Syntax() == TSyntax::Modern) FModern.Dialect = FSource.Dialect();
  if (Table) NextLine<true>(FState, FLines);
  else NextLine<false>(FState, FLines);
}

TTokenizer::TTokenizer(const TTokenizer& Whole, std::size_t Begin, std::size_t End, std::int32_t FirstLine,
                             TCarry Carry)
    : FSource(Whole.FSource), FLines(Whole.FLines) {
  FLines.NoLines = false;
  FState.Open = static_cast<TOpen>(Carry.Open);
  FState.StringQuotes = Carry.StringQuotes;
  FState.InAsm = Carry.InAsm;
  FState.AfterAt = Carry.AfterAt;
  FModern.CommentDepth = Carry.CommentDepth;
  FModern.Dialect = Carry.Dialect;
  FModern.Place = Carry.Place;
  if (FLines.LineTable) {
    const TLineSpan* const From = FLines.Spans + FirstLine;
    FLines.End = std::partition_point(From, FLines.End, [&](const TLineSpan& Span) { return Span.Start < End; });
    FState.NextSpan = From;
    FState.PosY = FirstLine - 1;
    FState.PlaceBase = PlaceBaseOf(nullptr, FState.PosY);
    NextLine<true>(FState, FLines);
    return;
  }
  FLines.TextEnd = FLines.Base + End;
  FState.PosY = FirstLine;
  FState.PlaceBase = PlaceBaseOf(nullptr, FState.PosY);
  if (Begin >= End) {
    FState.Eof = true;
    return;
  }
  FState.Pos = FLines.Base + Begin;
  FState.PlaceBase = PlaceBaseOf(FState.Pos, FState.PosY);
  FState.LineEnd = FindBreak(FState.Pos, FLines.TextEnd);
}

// Moves to the line FState.NextSpan points at, or to the end of the text.
// At the end of the text the line number moves on and the column stays,
// for the end-of-line tokens after it.
template <bool LineTable>
inline void TTokenizer::NextLine(TState& State, const TLines& Lines) {
  ++State.PosY;
  if constexpr (!LineTable) {
    const unsigned char* const Begin = State.PosY == 0 ? Lines.Base : AfterBreak(State.LineEnd, Lines.TextEnd);
    // A break at the very end adds no empty line.
    if (Begin >= Lines.TextEnd) {
      State.Eof = true;
      State.PlaceBase -= std::uint64_t{1} << 32;
      return;
    }
    State.PlaceBase = PlaceBaseOf(Begin, State.PosY);
    State.Pos = Begin;
    State.LineEnd = FindBreak(Begin, Lines.TextEnd);
  } else {
    if (State.NextSpan == Lines.End) {
      State.Eof = true;
      State.PlaceBase -= std::uint64_t{1} << 32;
      return;
    }
    State.Pos = Lines.Base + State.NextSpan->Start;
    State.PlaceBase = PlaceBaseOf(State.Pos, State.PosY);
    State.LineEnd = State.Pos + State.NextSpan->Length;
    ++State.NextSpan;
  }
}

TDialectState TTokenizer::DialectAfter(TDialectState Dialect, const unsigned char* Start, std::size_t Len) {
  if (const std::optional<TDialectDirective> Directive =
          ParseDialectDirective(std::string_view(reinterpret_cast<const char*>(Start), Len)))
    return Applied(Dialect, *Directive);
  return Dialect;
}

// Modern: what a token outside asm that the scan's fast paths left tells
// the place rules and the dialect. Inlined, since a call that took the
// scan's state by its address would keep that state out of registers for
// every token (Tokenize/BatchModern in bench/core_bench.cpp).
[[gnu::always_inline]] inline void TTokenizer::PlaceToken(TState& State, TModern& Modern, TTokenKind& Kind,
                                                          const unsigned char* Start, std::size_t Len) {
  switch (Kind) {
  case tkIdentifier: {
    // "&name" and words that begin beyond ASCII are never reserved.
    std::uint8_t Word = 0;
    if (*Start != '&' && *Start < 0x80) {
      Word = TWordPlace::WordOf(Start, Len);
      State.InAsm = Word == WordPlaceWords::Asm;
    }
    if (Modern.Place.Word(Word, Modern.Dialect.Dialect, PeekNext, Start + Len, State.LineEnd)) Kind = tkReserved;
    break;
  }
  case tkSymbol:
    Modern.Place.Symbol(*Start);
    break;
  case tkNumber:
  case tkString:
    Modern.Place.Operand();
    break;
  case tkPreprocessor:
    Modern.Dialect = DialectAfter(Modern.Dialect, Start, Len);
    break;
  default:
    break;
  }
}

// The one scanner behind every public form. Always inlined, so that each
// form keeps the state in registers across its own loop.
template <bool LineTable, bool Classic>
[[gnu::always_inline]] inline bool TTokenizer::Scan(TState& State, TModern& Modern, const TLines& Lines,
                                                       TTokenView& Token) {
  const unsigned char* const Start = State.Pos;
  const unsigned char* const End = State.LineEnd;
  StorePlace(Token, Start, State.PlaceBase);
  if (Start >= End) {
    Token.Text = std::string_view(reinterpret_cast<const char*>(Start), 0);
    Token.Kind = tkEndOfLine;
    if (!State.Eof) NextLine<LineTable>(State, Lines);
    // An empty text never had a line to stand on.
    else if (Lines.NoLines) Token.Column = -1;
    return true;
  }

  const bool InAsm = State.InAsm;
  const unsigned char* P;
  TTokenKind Kind;
  if (State.Open != opNone) {
    bool Open = true;
    if (!Classic && Modern.CommentDepth != 0 && State.Open != opString) {
      P = State.Open == opBrace ? ScanNestedBraceBody(Start, End, Modern.CommentDepth)
                                : ScanNestedParenBody(Start, End, Modern.CommentDepth);
      Open = Modern.CommentDepth != 0;
      Kind = tkComment;
    } else if (State.Open == opBrace) {
      P = ScanBraceBody(Start, End, Open);
      Kind = tkComment;
    } else if (State.Open == opParen) {
      P = ScanParenBody(Start, End, Open);
      Kind = tkComment;
    } else {
      P = ScanStringBody(Start, End, State.StringQuotes, Open);
      Kind = tkString;
    }
    if (!Open) State.Open = opNone;
  } else {
    // Symbols, blanks and identifiers make up three tokens in four; testing
    // for them first predicts better than one jump through a table, and
    // testing for blanks before identifiers measured 3% faster in
    // Tokenize/Batch (bench/core_bench.cpp) than the other way round.
    const auto Action = static_cast<TStartAction>(Classic ? ClassicActions[*Start] : Lines.StartActions[*Start]);
    if (Action == saSymbol) {
      P = Start + 1;
      Kind = tkSymbol;
      if constexpr (!Classic) {
        if (!InAsm) {
          Modern.Place.Symbol(*Start);
          State.Pos = P;
          Token.Text = std::string_view(reinterpret_cast<const char*>(Start), 1);
          Token.Kind = Kind;
          return false;
        }
      }
    } else if (Action == saBlank) {
      P = BlankRunEnd(Start, End);
      Kind = tkSpace;
      if constexpr (!Classic) {
        // Kernel: blanks tell the place rules and asm nothing, so the
        // modern scan is done with them here rather than at the tests
        // after the switch (Tokenize/BatchModern in bench/core_bench.cpp).
        State.Pos = P;
        Token.Text = std::string_view(reinterpret_cast<const char*>(Start), static_cast<std::size_t>(P - Start));
        Token.Kind = Kind;
        return false;
      }
    } else if (Action == saIdentifier || (!Classic && Action == saWideIdentifier)) {
      P = IdentifierEnd(Start, End);
      // In a UTF-8 document a letter beyond ASCII may go on with the word.
      if (!Classic && Action == saWideIdentifier && P < End && *P >= 0x80) P = SkipWideIdentifier(P, End);
      Kind = tkIdentifier;
      if (!InAsm) {
        if constexpr (Classic) {
          Kind = ClassifyWord(Start, P, State.InAsm);
        } else {
          // The modern syntax decides the word by its place.
          const std::size_t Len = static_cast<std::size_t>(P - Start);
          const std::uint8_t Word = TWordPlace::WordOf(Start, Len);
          State.InAsm = Word == WordPlaceWords::Asm;
          if (Modern.Place.Word(Word, Modern.Dialect.Dialect, PeekNext, P, End)) Kind = tkReserved;
          State.Pos = P;
          Token.Text = std::string_view(reinterpret_cast<const char*>(Start), Len);
          Token.Kind = Kind;
          return false;
        }
      }
    } else {
      // The classic table leads to none of the modern scanners, and saying
      // so lets the classic scan leave them out.
      if constexpr (Classic)
        if (Action > saParen) __builtin_unreachable();
      switch (Action) {
      case saQuote:
        P = ScanQuoted(Start + 1, End);
        Kind = tkString;
        break;
      case saHash:
        P = Skip(Start + 1, End, ccDigit);
        Kind = tkString;
        break;
      case saDollar:
        P = Skip(Start + 1, End, ccHexDigit);
        Kind = tkNumber;
        break;
      case saDigit:
        P = ScanNumber(Start + 1, End);
        Kind = tkNumber;
        break;
      case saSlash:
        if (Start + 1 < End && Start[1] == '/') {
          P = End;
          Kind = tkComment;
        } else {
          P = Start + 1;
          Kind = tkSymbol;
        }
        break;
      case saBrace: {
        // "{$" is a directive unless the "$" is the line's last byte.
        Kind = End - Start > 2 && Start[1] == '$' ? tkPreprocessor : tkComment;
        if (!Classic && Modern.Dialect.NestedComments) {
          Modern.CommentDepth = 1;
          P = ScanNestedBraceBody(Start + 1, End, Modern.CommentDepth);
          State.Open = Modern.CommentDepth != 0 ? opBrace : opNone;
          break;
        }
        bool Open = true;
        P = ScanBraceBody(Start + 1, End, Open);
        State.Open = Open ? opBrace : opNone;
        break;
      }
      case saParen:
      case saModernParen:
        if (Start + 1 < End && Start[1] == '*') {
          bool Open = true;
          if (!Classic && Modern.Dialect.NestedComments) {
            Modern.CommentDepth = 1;
            P = ScanNestedParenBody(Start + 2, End, Modern.CommentDepth);
            Open = Modern.CommentDepth != 0;
          } else {
            P = ScanParenBody(Start + 2, End, Open);
          }
          State.Open = Open ? opParen : opNone;
          // "(*$" as "{$": a directive unless the "$" is the line's last byte.
          Kind = Action == saModernParen && End - Start > 3 && Start[2] == '$' ? tkPreprocessor : tkComment;
        } else {
          P = Start + 1;
          Kind = tkSymbol;
          if constexpr (!Classic) {
            // Kernel: "(" is the commonest symbol of the switch; it goes to
            // the place rules at once, as the others do before the switch
            // (Tokenize/BatchModern in bench/core_bench.cpp).
            if (!InAsm) {
              Modern.Place.Symbol('(');
              State.Pos = P;
              Token.Text = std::string_view(reinterpret_cast<const char*>(Start), 1);
              Token.Kind = Kind;
              return false;
            }
          }
        }
        break;
      case saModernQuote:
        Kind = tkString;
        if (const std::int32_t Quotes = MultiLineOpener(Start, End)) {
          P = End;
          State.Open = opString;
          State.StringQuotes = Quotes;
        } else {
          P = ScanQuoted(Start + 1, End);
        }
        break;
      case saModernHash:
        P = Skip(Start + 1, End, ccDigit);
        if (P == Start + 1 && End - P >= 2 && *P == '$' && Is(P[1], ccHexDigit)) P = Skip(P + 1, End, ccHexDigit);
        Kind = tkString;
        break;
      case saModernDollar:
        P = SkipDigitRun(Start + 1, End, ccHexDigit, false);
        Kind = tkNumber;
        break;
      case saModernDigit:
        P = ScanModernNumber(Start + 1, End);
        Kind = tkNumber;
        break;
      case saPercent:
        P = SkipDigitRun(Start + 1, End, ccBinDigit, false);
        Kind = P > Start + 1 ? tkNumber : tkSymbol;
        break;
      case saAmpersand:
        // "&17" is octal; "&begin" an identifier that escapes the reserved word.
        Kind = tkSymbol;
        P = Start + 1;
        if (P < End && Is(*P, ccOctDigit)) {
          P = SkipDigitRun(P, End, ccOctDigit, false);
          Kind = tkNumber;
        } else if (P < End && Is(*P, ccIdentStart)) {
          // The table tells whether the document reads as UTF-8.
          const bool Wide = Lines.StartActions[static_cast<unsigned char>('a')] == saWideIdentifier;
          P = Wide ? SkipWideIdentifier(P + 1, End) : SkipIdentifier(P + 1, End);
          Kind = tkIdentifier;
        } else if (P < End && Lines.StartActions[*P] == saWideLead) {
          const TCodePoint Char = DecodeUtf8(P);
          if (IsIdentifierCodePoint(Char.Value)) {
            P = SkipWideIdentifier(P + Char.Length, End);
            Kind = tkIdentifier;
          }
        }
        break;
      case saWideLead: {
        const TCodePoint Char = DecodeUtf8(Start);
        P = Start + Char.Length;
        Kind = tkSymbol;
        if (IsIdentifierCodePoint(Char.Value)) {
          // Never a reserved word, which is ASCII.
          P = SkipWideIdentifier(P, End);
          Kind = tkIdentifier;
        }
        break;
      }
      default:
        P = Start + 1;
        Kind = tkSymbol;
        break;
      }
    }
  }

  const std::size_t Len = static_cast<std::size_t>(P - Start);
  State.Pos = P;
  Token.Text = std::string_view(reinterpret_cast<const char*>(Start), Len);
  if (InAsm && Kind != tkComment && Kind != tkSpace) {
    if (!State.AfterAt && EqualsLower3(Start, Len, "end")) {
      Kind = tkReserved;
      State.InAsm = false;
    } else {
      Kind = tkAssembler;
    }
    State.AfterAt = Len == 1 && Start[0] == '@';
  } else if constexpr (!Classic) {
    if (Kind == tkNumber || Kind == tkString) Modern.Place.Operand();
    else if (Kind != tkSpace && Kind != tkComment) PlaceToken(State, Modern, Kind, Start, Len);
  }
  Token.Kind = Kind;
  return false;
}

// Kept out of line, so that the Pascal scan's callers do not take on the
// registers the form's path needs (Tokenize/Batch in bench/core_bench.cpp).
template <bool LineTable>
[[gnu::noinline]] bool TTokenizer::ScanForm(TState& State, const TLines& Lines, TTokenView& Token) {
  const unsigned char* const Start = State.Pos;
  StorePlace(Token, Start, State.PlaceBase);
  if (Start >= State.LineEnd) {
    Token.Text = std::string_view(reinterpret_cast<const char*>(Start), 0);
    Token.Kind = tkEndOfLine;
    if (!State.Eof) NextLine<LineTable>(State, Lines);
    else if (Lines.NoLines) Token.Column = -1;
    return true;
  }
  bool InBinary = State.Open == opBrace;
  const TFormToken Found = ScanFormToken(Start - (Token.Column - 1), Start, State.LineEnd, InBinary);
  State.Open = InBinary ? opBrace : opNone;
  State.Pos = Found.End;
  Token.Text = std::string_view(reinterpret_cast<const char*>(Start), static_cast<std::size_t>(Found.End - Start));
  Token.Kind = Found.Kind;
  return false;
}

template <bool LineTable>
[[gnu::noinline]] std::size_t TTokenizer::FillForm(TTokenView* Tokens, std::size_t Count) {
  std::size_t Filled = 0;
  if (!FState.Eof)
    while (Filled < Count)
      if (ScanForm<LineTable>(FState, FLines, Tokens[Filled++]) && FState.Eof) break;
  return Filled;
}

// Modern: what a token outside asm tells the place rules and the dialect.
void TTokenizer::NextToken(TTokenView& Token) {
  // A form is never Classic, so that the classic scan pays no test for it.
  if (FLines.LineTable) {
    if (FLines.Classic) Scan<true, true>(FState, FModern, FLines, Token);
    else if (FLines.Form) [[unlikely]] ScanForm<true>(FState, FLines, Token);
    else Scan<true, false>(FState, FModern, FLines, Token);
  } else {
    if (FLines.Classic) Scan<false, true>(FState, FModern, FLines, Token);
    else if (FLines.Form) [[unlikely]] ScanForm<false>(FState, FLines, Token);
    else Scan<false, false>(FState, FModern, FLines, Token);
  }
}

void TTokenizer::NextToken(TToken& Token) {
  TTokenView View;
  NextToken(View);
  Token.Kind = View.Kind;
  Token.Text.assign(View.Text);
  Token.Column = View.Column;
  Token.Line = View.Line;
}

template <bool LineTable, bool Classic>
std::size_t TTokenizer::Fill(TTokenView* Tokens, std::size_t Count) {
  TState State = FState;
  TModern Modern = FModern;
  const TLines Lines = FLines;
  std::size_t Filled = 0;
  if (!State.Eof)
    while (Filled < Count)
      if (Scan<LineTable, Classic>(State, Modern, Lines, Tokens[Filled++]) && State.Eof) break;
  FState = State;
  if constexpr (!Classic) FModern = Modern;
  return Filled;
}

std::size_t TTokenizer::NextTokens(TTokenView* Tokens, std::size_t Count) {
  if (FLines.Form) [[unlikely]] return FLines.LineTable ? FillForm<true>(Tokens, Count) : FillForm<false>(Tokens, Count);
  if (FLines.LineTable) return FLines.Classic ? Fill<true, true>(Tokens, Count) : Fill<true, false>(Tokens, Count);
  return FLines.Classic ? Fill<false, true>(Tokens, Count) : Fill<false, false>(Tokens, Count);
}

bool TTokenizer::SameFrom(std::size_t Begin, std::size_t End, std::int32_t FirstLine, TCarry A, TCarry B,
                             std::int32_t MaxLines) const {
  if (A == B) return true;
  TTokenizer First(*this, Begin, End, FirstLine, A);
  TTokenizer Second(*this, Begin, End, FirstLine, B);
  TTokenView One, Other;
  for (std::int32_t Lines = 0; Lines < MaxLines;) {
    // Both came to the end without agreeing on a line end's state.
    if (First.Eof() || Second.Eof()) return false;
    First.NextToken(One);
    Second.NextToken(Other);
    if (One.Kind != Other.Kind || One.Text.size() != Other.Text.size()) return false;
    if (One.Kind == tkEndOfLine) {
      if (First.Carry() == Second.Carry()) return true;
      ++Lines;
    }
  }
  return false;
}
