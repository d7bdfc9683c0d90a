#include "export/TokenList.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "export/ByteSearch.h"
#include "export/DocumentWriter.h"
#include "export/TokenWriter.h"
#include "tokenizer/Bytes16.h"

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

// Decimal digits of Value at P; returns the end.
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

// A field of the listing, a number and its tab, as the bytes of two
// little-endian words (the first byte lowest), and how many of them count.
struct TField {
  std::uint64_t Low = 0;
  std::uint64_t High = 0;
  std::size_t Length = 0;
};

// Fields of numbers below this are made in registers; at most seven digits
// and the tab fill the low word.
constexpr std::uint32_t RegisterFieldLimit = 10'000'000;

// The field of Value. Below RegisterFieldLimit the digits are split out
// with multiplications, all in one word: the field of a line is made anew
// once per line, and the next token's first store waits for it.
inline TField MakeField(std::int32_t Value) {
  if (static_cast<std::uint32_t>(Value) >= RegisterFieldLimit) {
    char Bytes[2 * sizeof(std::uint64_t)] = {};
    char* const End = PutDecimal(Bytes, Value);
    *End = '\t';
    TField Field;
    std::memcpy(&Field.Low, Bytes, sizeof Field.Low);
    std::memcpy(&Field.High, Bytes + sizeof Field.Low, sizeof Field.High);
    Field.Length = static_cast<std::size_t>(End + 1 - Bytes);
    return Field;
  }
  const auto Magnitude = static_cast<std::uint32_t>(Value);
  // Two groups of four digits in 32-bit lanes, then four pairs in 16-bit
  // lanes, then eight digits in bytes, the most significant first;
  // x * 10486 >> 20 is x / 100 below 10,000 and x * 103 >> 10 is x / 10
  // below 100.
  std::uint64_t Digits = Magnitude / 10000 | std::uint64_t{Magnitude % 10000} << 32;
  const std::uint64_t Hundreds = (Digits * 10486 >> 20) & 0x0000007F'0000007Full;
  Digits = Hundreds | (Digits - Hundreds * 100) << 16;
  const std::uint64_t Tens = (Digits * 103 >> 10) & 0x000F000F'000F000Full;
  Digits = Tens | (Digits - Tens * 10) << 8;
  // The last digit counts even when it is the only one and a zero.
  const int Zeros = std::countr_zero(Digits | std::uint64_t{1} << 56) / 8;
  const int Count = 8 - Zeros;
  TField Field;
  Field.Low = (Digits + 0x30303030'30303030ull) >> (8 * Zeros) | std::uint64_t{'\t'} << (8 * Count);
  Field.Length = static_cast<std::size_t>(Count + 1);
  return Field;
}

// The column's digits and tab for columns below ColumnTableSize in the low
// four bytes, their count in the high four: one load, one store and one
// add each. A line of code is rarely longer.
constexpr std::uint32_t ColumnTableSize = 1000;
constexpr std::array<std::uint64_t, ColumnTableSize> MakeColumnTable() {
  std::array<std::uint64_t, ColumnTableSize> Table{};
  for (std::uint32_t Column = 0; Column < ColumnTableSize; ++Column) {
    unsigned char Bytes[4] = {};
    std::size_t Count = 0;
    if (Column >= 100) Bytes[Count++] = static_cast<unsigned char>('0' + Column / 100);
    if (Column >= 10) Bytes[Count++] = static_cast<unsigned char>('0' + Column / 10 % 10);
    Bytes[Count++] = static_cast<unsigned char>('0' + Column % 10);
    Bytes[Count++] = '\t';
    std::uint64_t Entry = std::uint64_t{Count} << 32;
    for (std::size_t I = 0; I < 4; ++I) Entry |= std::uint64_t{Bytes[I]} << (8 * I);
    Table[Column] = Entry;
  }
  return Table;
}
constexpr auto ColumnTable = MakeColumnTable();

// Each kind's name and a tab, padded to one 16-byte word whose last byte is
// their count (the longest name, "tkPreprocessor", has 14 bytes).
struct TKindField {
  char Bytes[16] = {};
};
const std::array<TKindField, TokenKindCount> KindFields = [] {
  std::array<TKindField, TokenKindCount> Made{};
  for (int Kind = 0; Kind < TokenKindCount; ++Kind) {
    const std::string_view Name = TokenKindName(static_cast<TTokenKind>(Kind));
    std::memcpy(Made[Kind].Bytes, Name.data(), Name.size());
    Made[Kind].Bytes[Name.size()] = '\t';
    Made[Kind].Bytes[15] = static_cast<char>(Name.size() + 1);
  }
  return Made;
}();

// Kernel: the listing's scan ahead over a text whose lines hold no line
// break, measured by core_bench's WriteTokens: the first byte in [P, End)
// that the listing escapes, CR and LF left out. The breaks between lines
// belong to no token, and a scan that stopped at each would start again
// once a line, its end mispredicted each time (cachegrind on 2 MB of fpc
// source: a tenth of the exporter's mispredicted branches).
[[gnu::noinline]] const char* FindEscapedInLines(const char* P, const char* End) {
  while (End - P >= 16) {
    const TBytes16 Bytes = Load16(P);
    // As signed bytes, everything from 0x80 up is below 0x20 too.
    const TBytes16 Breaks = Equal(Bytes, Splat16('\r')) | Equal(Bytes, Splat16('\n'));
    const TBytes16 Hits = AndNot(Breaks, LessSigned(Bytes, Splat16(0x20))) |
                          (Equal(Bytes, Splat16(0x7F)) | Equal(Bytes, Splat16('\\')));
    if (const unsigned Found = Mask(Hits); Found != 0) return P + LowestBit(Found);
    P += 16;
  }
  for (; P < End; ++P)
    if (*P != '\r' && *P != '\n' && EscapeTable[static_cast<unsigned char>(*P)] != 0) return P;
  return End;
}

// Kernel: the listing's scan ahead, measured by core_bench's WriteTokens:
// TScanAhead over the tokens' bytes that also keeps the bound below which a
// text's end shows at once both that the text is clean and that two words
// may be read from its start, so that most tokens take one subtraction and
// one comparison for both questions. Find(P, End) gives the first byte to
// escape in [P, End), or End.
template <const char* (*Find)(const char*, const char*)>
class TListScan {
public:
  static constexpr std::size_t Word = 16;
  // Two words are read from a text's start when it lies at least a word
  // before the end of the bytes: the padding after them holds the second.
  static_assert(TSourceText::Padding >= Word);

  // Bytes holds every text that will be asked about.
  explicit TListScan(std::string_view Bytes)
      : FBegin(Bytes.data()), FEnd(Bytes.data() + Bytes.size()),
        FWordsLimit(Bytes.size() > Word ? Bytes.size() - Word : 0), FNext(Find(FBegin, FEnd)) {
    Bound();
  }

  // Whether the text ending at End is clean and starts where two words may
  // be read; false says nothing. The wrap of the subtraction turns away an
  // end outside the bytes (a line end's text that points nowhere).
  bool Quick(const char* End) const { return Offset(End) < FQuickLimit; }
  // Whether two words may be read from Text's start.
  bool InWords(const char* Text) const { return Offset(Text) < FWordsLimit; }
  // As TScanAhead::Clean.
  bool Clean(std::string_view Piece) {
    const char* const End = Piece.data() + Piece.size();
    if (End <= FNext) return true;
    if (Piece.data() > FNext) {
      FNext = Find(Piece.data(), FEnd);
      Bound();
    }
    return End <= FNext;
  }

private:
  std::size_t Offset(const char* P) const {
    return static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(P) - reinterpret_cast<std::uintptr_t>(FBegin));
  }
  // A clean text ends at FNext at the latest, and one that ends before the
  // words' limit starts before it too.
  void Bound() { FQuickLimit = std::min(Offset(FNext) + 1, FWordsLimit); }

  const char* FBegin;
  const char* FEnd;
  std::size_t FWordsLimit; // a text starting this far from FBegin or further is read by its length
  const char* FNext;       // the first byte to escape not yet passed, or FEnd
  std::size_t FQuickLimit = 0;
};

// Kernel: the listing's loop, measured by core_bench's WriteTokens and
// ExportTokens and by the whole exporter with -f tokens
// (bench/exporter_side_by_side.py --format tokens). Each line is stored
// straight into the sink's block with few stores and fewer branches: the
// fields of a batch's lines are made before its tokens, the column's comes
// from a table, the kind's name and a text of up to 32 bytes are stored as
// whole 16-byte words. Whether a text holds a byte to escape is known from one
// scan ahead over the whole text (TListScan), not from a test of each
// token; longer texts and escaped ones are written in place too, after
// claiming the room they need. TPlainScan finds the bytes to escape in the
// tokens' bytes.
template <class TPlainScan>
class TTokenListWriter {
public:
  // Bytes holds every token's text, as TDocumentPiece::Bytes does.
  TTokenListWriter(TByteSink& Sink, std::string_view Bytes) : FSink(Sink), FPlain(Bytes) {}

  void Tokens(std::span<const TTokenView> Batch, bool) {
    while (Batch.size() > MaxBatch) {
      WriteSome(Batch.first(MaxBatch));
      Batch = Batch.subspan(MaxBatch);
    }
    WriteSome(Batch);
  }
  void Finish() {}

private:
  static constexpr std::size_t Word = TPlainScan::Word;
  static constexpr std::size_t ShortText = 2 * Word;
  // Line and column of up to 11 characters and a tab each, a kind word, a
  // short text and the line feed, with a word's slack for the stores.
  static constexpr std::size_t Room = 2 * 12 + Word + ShortText + 1 + Word;
  static constexpr std::size_t MaxBatch = TByteSink::BlockSize / Room;

  // The fields of a batch's lines, made before its tokens: a test of each
  // token for a new line is taken once a line, after a varying count of
  // tokens, and mispredicted nearly every time. Each field is one word:
  // below MaxLine the digits and the tab leave its high byte for their
  // count.
  struct TLinesAhead {
    static constexpr std::uint32_t Size = 256;
    static constexpr std::uint32_t MaxLine = 1'000'000;
    static_assert(std::has_single_bit(Size));

    // Whether lines from First to Last, as the lines of a batch's first and
    // last tokens, fit.
    static bool Fit(std::int32_t First, std::int32_t Last) {
      return First >= 0 && Last >= First && static_cast<std::uint32_t>(Last) < MaxLine &&
             static_cast<std::uint32_t>(Last - First) < Size;
    }
    TLinesAhead(std::int32_t First, std::int32_t Last) : FFirst(static_cast<std::uint32_t>(First)) {
      for (std::int32_t Line = First; Line <= Last; ++Line) {
        const TField Field = MakeField(Line);
        FFields[static_cast<std::uint32_t>(Line) - FFirst] = Field.Low | std::uint64_t{Field.Length} << 56;
      }
    }
    // Tokens come in the order of the text, so their lines lie between the
    // first token's and the last's; the mask only keeps every read inside.
    char* Put(char* P, std::int32_t Line) const {
      const std::uint64_t Field = FFields[(static_cast<std::uint32_t>(Line) - FFirst) & (Size - 1)];
      std::memcpy(P, &Field, sizeof Field);
      return P + (Field >> 56);
    }

    std::uint32_t FFirst;
    std::uint64_t FFields[Size];
  };

  // The field of each new line made when its first token comes, for the
  // rare batch whose lines TLinesAhead does not fit.
  struct TLineAtATime {
    explicit TLineAtATime(std::int32_t First) : FLine(First), FField(MakeField(First)) {}
    char* Put(char* P, std::int32_t Line) {
      if (Line != FLine) {
        FField = MakeField(Line);
        FLine = Line;
      }
      std::memcpy(P, &FField.Low, sizeof FField.Low);
      if (FField.Length > sizeof FField.Low) std::memcpy(P + sizeof FField.Low, &FField.High, sizeof FField.High);
      return P + FField.Length;
    }

    std::int32_t FLine;
    TField FField;
  };

  void WriteSome(std::span<const TTokenView> Batch) {
    if (Batch.empty()) return;
    const std::int32_t First = Batch.front().Line, Last = Batch.back().Line;
    if (TLinesAhead::Fit(First, Last)) [[likely]] {
      const TLinesAhead Lines(First, Last);
      WriteSome(Batch, Lines);
    } else {
      TLineAtATime Lines(First);
      WriteSome(Batch, Lines);
    }
  }

  template <class TLines>
  void WriteSome(std::span<const TTokenView> Batch, TLines& Lines) {
    // Copies in registers: the block's stores may alias any member.
    TPlainScan Plain = FPlain;
    char* P = FSink.Claim(Room * Batch.size());
    for (std::size_t I = 0; I < Batch.size(); ++I) {
      const TTokenView& Token = Batch[I];
      const char* const Text = Token.Text.data();
      const std::size_t Length = Token.Text.size();
      P = Lines.Put(P, Token.Line);
      const auto Column = static_cast<std::uint32_t>(Token.Column);
      if (Column < ColumnTableSize) [[likely]] {
        const std::uint64_t Entry = ColumnTable[Column];
        std::memcpy(P, &Entry, sizeof Entry);
        P += Entry >> 32;
      } else {
        P = PutDecimal(P, Token.Column);
        *P++ = '\t';
      }
      const TKindField& Kind = KindFields[Token.Kind];
      std::memcpy(P, Kind.Bytes, Word);
      P += static_cast<unsigned char>(Kind.Bytes[15]);
      if (Length <= ShortText && (Plain.Quick(Text + Length) || (Plain.InWords(Text) && Plain.Clean(Token.Text))))
          [[likely]] {
        std::memcpy(P, Text, Word);
        std::memcpy(P + Word, Text + Word, Word);
        P += Length;
      } else if (Length != 0) {
        P = PutText(P, Token.Text, Plain.Clean(Token.Text), Room * (Batch.size() - I));
      }
      *P++ = '\n';
    }
    FSink.Release(P);
    FPlain = Plain;
  }

  // Text, longer than a short one, near the end of the bytes or escaped,
  // at P; returns the end. Room bytes after it stay claimed for the rest of
  // the batch.
  char* PutText(char* P, std::string_view Text, bool Clean, std::size_t After) {
    // An escape takes up to four bytes for one.
    const std::size_t Need = (Clean ? 1 : 4) * Text.size() + After;
    if (Need <= TByteSink::BlockSize) {
      FSink.Release(P);
      P = FSink.Claim(Need);
      if (Clean) {
        std::memcpy(P, Text.data(), Text.size());
        return P + Text.size();
      }
      SplitEscapedTokenText(Text, [&](std::string_view Bytes) {
        std::memcpy(P, Bytes.data(), Bytes.size());
        P += Bytes.size();
      });
      return P;
    }
    FSink.Release(P);
    SplitEscapedTokenText(Text, [&](std::string_view Bytes) { FSink.Append(Bytes); });
    return FSink.Claim(After);
  }

  TByteSink& FSink;
  TPlainScan FPlain;
};
static_assert(BatchTokenWriter<TTokenListWriter<TListScan<&FindEscapedInLines>>>);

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
    // Only a text made from a list of lines has no breaks between them, and
    // its lines may hold a CR or an LF of their own.
    const TSourceText& Text = Source();
    if (Text.HasLineTable() && Text.TextBytes() == Text.Size()) {
      TTokenListWriter<TListScan<&FindUnprintableOrAnyOf<'\\'>>> Writer(Sink, Piece.Bytes);
      FeedTokens(Piece, Writer);
    } else {
      TTokenListWriter<TListScan<&FindEscapedInLines>> Writer(Sink, Piece.Bytes);
      FeedTokens(Piece, Writer);
    }
  }
  void Tail(TByteSink&) const override {}
};

} // namespace

std::unique_ptr<TDocumentWriter> TokenListDocument(const TSourceText& Source) {
  return std::make_unique<TTokenListDocument>(Source);
}

void WriteTokenList(const TSourceText& Source, TByteSink& Sink) { WriteWhole(TTokenListDocument(Source), Sink); }
