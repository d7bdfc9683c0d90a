#include "export/TokenList.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "export/DocumentWriter.h"
#include "export/TokenWriter.h"

namespace {

// 0: the byte stands for itself; otherwise the second byte of a
// backslash escape ('x' for the hexadecimal form).
constexpr std::array<char, 256> MakeEscapeTable() {
  std::array<char, 256> Table{};
  for (int B = 0; B < 32; ++B) Table[B] = 'x';
  for (int B = 127; B < 256; ++B) Table[B] = 'x';
  Table['\\'] = '\\';
  Table['\t'] = 't';
  Table['\r'] = 'r';
  Table['\n'] = 'n';
  return Table;
}
constexpr std::array<char, 256> EscapeTable = MakeEscapeTable();

template <class TAppend>
void SplitEscapedTokenText(std::string_view Text, TAppend&& Append) {
  static constexpr char Hex[] = "0123456789abcdef";
  std::size_t Plain = 0; // start of the run of bytes not yet appended
  for (std::size_t I = 0; I < Text.size(); ++I) {
    const auto B = static_cast<unsigned char>(Text[I]);
    const char Escape = EscapeTable[B];
    if (Escape == 0) continue;
    if (I > Plain) Append(Text.substr(Plain, I - Plain));
    Plain = I + 1;
    if (Escape == 'x') {
      const char Code[4] = {'\\', 'x', Hex[B >> 4], Hex[B & 15]};
      Append(std::string_view(Code, 4));
    } else {
      const char Code[2] = {'\\', Escape};
      Append(std::string_view(Code, 2));
    }
  }
  if (Text.size() > Plain) Append(Text.substr(Plain));
}

// Whether P[0, Length) holds a byte that the listing escapes; Length from
// 1 to 32, 16 bytes readable at P and, past 16, at P + 16 (a token's text
// lies in its line, which is followed by TSourceText::Padding bytes).
inline bool NeedsEscape(const char* P, std::size_t Length) {
#if defined(__SSE2__)
  const auto Mask16 = [](const char* Q) {
    const __m128i Bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Q));
    // Signed, every byte below 32 and every byte from 128 on is less than 32.
    const __m128i Hits = _mm_or_si128(_mm_cmplt_epi8(Bytes, _mm_set1_epi8(32)),
                                      _mm_or_si128(_mm_cmpeq_epi8(Bytes, _mm_set1_epi8(127)),
                                                   _mm_cmpeq_epi8(Bytes, _mm_set1_epi8('\\'))));
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(Hits)));
  };
  std::uint64_t Mask = Mask16(P);
  if (Length > 16) Mask |= Mask16(P + 16) << 16;
  return (Mask & ((std::uint64_t{1} << Length) - 1)) != 0;
#else
  for (std::size_t I = 0; I < Length; ++I)
    if (EscapeTable[static_cast<unsigned char>(P[I])] != 0) return true;
  return false;
#endif
}

// Decimal digits of Value at P; returns the end. Lines and columns are
// small, so a loop over digits beats a table of pairs.
inline char* PutDecimal(char* P, std::int32_t Value) {
  std::uint32_t Magnitude = static_cast<std::uint32_t>(Value);
  if (Value < 0) {
    *P++ = '-';
    Magnitude = 0u - Magnitude;
  }
  char Digits[10];
  int Count = 0;
  do {
    Digits[Count++] = static_cast<char>('0' + Magnitude % 10);
    Magnitude /= 10;
  } while (Magnitude != 0);
  while (Count > 0) *P++ = Digits[--Count];
  return P;
}

// Each kind's name and a tab, padded to one 16-byte word (the longest name,
// "tkPreprocessor", has 14 bytes).
struct TKindField {
  char Bytes[16] = {};
  std::uint8_t Length = 0;
};
const std::array<TKindField, TokenKindCount>& KindFields() {
  static const std::array<TKindField, TokenKindCount> Fields = [] {
    std::array<TKindField, TokenKindCount> Made{};
    for (int Kind = 0; Kind < TokenKindCount; ++Kind) {
      const std::string_view Name = TokenKindName(static_cast<TTokenKind>(Kind));
      std::memcpy(Made[Kind].Bytes, Name.data(), Name.size());
      Made[Kind].Bytes[Name.size()] = '\t';
      Made[Kind].Length = static_cast<std::uint8_t>(Name.size() + 1);
    }
    return Made;
  }();
  return Fields;
}

// Kernel: the listing's loop, measured by core_bench's WriteTokens and
// ExportTokens. Each line is stored straight into the sink's block: the
// line number's field is made once per source line, the column's digits
// directly, the kind's name and a short text as whole 16-byte words. Only a
// text longer than 32 bytes or one holding a byte to escape leaves that path.
class TTokenListWriter {
public:
  explicit TTokenListWriter(TByteSink& Sink) : FSink(Sink) {}

  void Tokens(std::span<const TTokenView> Batch, bool) {
    while (Batch.size() > MaxBatch) {
      WriteSome(Batch.first(MaxBatch));
      Batch = Batch.subspan(MaxBatch);
    }
    WriteSome(Batch);
  }
  void Finish() {}

private:
  static constexpr std::size_t Word = 16;
  static constexpr std::size_t ShortText = 2 * Word;
  // Words are read from a token's start and, for a text past one word, from
  // 16 bytes on, which is still in the line.
  static_assert(TSourceText::Padding >= Word);
  // Line and column of up to 11 characters and a tab each, a kind word, a
  // short text and the line feed, with a word's slack for the stores.
  static constexpr std::size_t Room = 2 * 12 + Word + ShortText + 1 + Word;
  static constexpr std::size_t MaxBatch = TByteSink::BlockSize / Room;

  void WriteSome(std::span<const TTokenView> Batch) {
    const auto& Kinds = KindFields();
    char* P = FSink.Claim(Room * Batch.size());
    for (std::size_t I = 0; I < Batch.size(); ++I) {
      const TTokenView& Token = Batch[I];
      const char* const Text = Token.Text.data();
      const std::size_t Length = Token.Text.size();
      if (Token.Line != FLine || FLineLength == 0) SetLine(Token.Line);
      std::memcpy(P, FLineField, Word);
      P += FLineLength;
      P = PutDecimal(P, Token.Column);
      *P++ = '\t';
      const TKindField& Kind = Kinds[Token.Kind];
      std::memcpy(P, Kind.Bytes, Word);
      P += Kind.Length;
      // An empty text (a line end) may point nowhere.
      if (Length == 0) {
      } else if (Length <= ShortText && !NeedsEscape(Text, Length)) {
        std::memcpy(P, Text, Word);
        if (Length > Word) std::memcpy(P + Word, Text + Word, Word);
        P += Length;
      } else {
        FSink.Release(P);
        SplitEscapedTokenText(Token.Text, [&](std::string_view Bytes) { FSink.Append(Bytes); });
        P = FSink.Claim(Room * (Batch.size() - I));
      }
      *P++ = '\n';
    }
    FSink.Release(P);
  }

  void SetLine(std::int32_t Line) {
    char* End = PutDecimal(FLineField, Line);
    *End++ = '\t';
    FLineLength = static_cast<std::size_t>(End - FLineField);
    FLine = Line;
  }

  TByteSink& FSink;
  char FLineField[Word] = {};
  std::size_t FLineLength = 0; // 0 until the first token
  std::int32_t FLine = 0;
};
static_assert(BatchTokenWriter<TTokenListWriter>);

} // namespace

std::string EscapeTokenText(std::string_view Text) {
  std::string Result;
  SplitEscapedTokenText(Text, [&](std::string_view Bytes) { Result.append(Bytes); });
  return Result;
}

namespace {

// No head and no tail: a line per token.
class TTokenListDocument final : public TDocumentWriter {
public:
  explicit TTokenListDocument(const TSourceText& Source) : TDocumentWriter(Source) {}

  void Head(TByteSink&) const override {}
  void Body(TByteSink& Sink, TDocumentPiece& Piece) const override {
    TTokenListWriter Writer(Sink);
    FeedTokens(Piece, Writer);
  }
  void Tail(TByteSink&) const override {}
};

} // namespace

std::unique_ptr<TDocumentWriter> TokenListDocument(const TSourceText& Source) {
  return std::make_unique<TTokenListDocument>(Source);
}

void WriteTokenList(const TSourceText& Source, TByteSink& Sink) { WriteWhole(TTokenListDocument(Source), Sink); }
