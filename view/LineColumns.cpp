#include "view/LineColumns.h"

#include <algorithm>
#include <bit>

#include "tokenizer/Bytes16.h"
#include "tokenizer/HiddenChars.h"
#include "tokenizer/DocumentCharacters.h"

namespace {

// Bytes looked at together by the column counters: a block without a tab
// advances by its count of character starts, found without a branch per
// byte. This is what lets the view step over megabytes of a line that lie
// left of the screen as fast over non-ASCII text as over ASCII
// (bench/view_longline_bench: BM_PaintLongLineEnd, ASCII against UTF-8).
constexpr std::size_t BlockBytes = 64;

struct TBlockCount {
  unsigned Starts; // bytes that begin a character
  bool Tab;
};

TBlockCount CountBlock(const unsigned char* P, bool Utf8) {
  // Continuation bytes 0x80..0xBF are the signed bytes below -64. Each
  // compare gives -1 per start; subtracting adds them up per byte lane.
  const TBytes16 Tabs = Splat16('\t');
  const TBytes16 BelowStart = Splat16(-65);
  TBytes16 Count = Zero16();
  TBytes16 Tab = Zero16();
  for (std::size_t I = 0; I < BlockBytes; I += 16) {
    const TBytes16 V = Load16(P + I);
    Tab = Tab | Equal(V, Tabs);
    Count = Count - GreaterSigned(V, BelowStart);
  }
  return {Utf8 ? SumBytes(Count) : static_cast<unsigned>(BlockBytes), Mask(Tab) != 0};
}

std::int64_t NextTabStop(std::int64_t Column) { return (Column / TabSize + 1) * TabSize; }

// Whether a block may hold a hidden character's first byte; asked only with
// marks on, so that the count of a text without them stays as it was.
bool MayHoldMark(const unsigned char* P) {
  for (std::size_t I = 0; I < BlockBytes; ++I)
    if (P[I] == 0xE2 || P[I] == 0xEF) return true;
  return false;
}

// The columns the character at P (not a tab, not a continuation byte)
// takes.
int CharColumns(const unsigned char* P, const unsigned char* End, const TTextLayout& Layout) {
  if (!Layout.Marks || (*P != 0xE2 && *P != 0xEF)) return 1;
  const auto* C = reinterpret_cast<const char*>(P);
  const char32_t Code = HiddenCharAt(C, reinterpret_cast<const char*>(End));
  if (Code == 0 || (Code == 0xFEFF && C == Layout.TextStart)) return 1;
  return static_cast<int>(HiddenMarkLength);
}

} // namespace

std::int64_t ColumnAfter(std::string_view Bytes, TTextLayout Layout, std::int64_t Column) {
  const bool Utf8 = Layout.Utf8;
  const auto* P = reinterpret_cast<const unsigned char*>(Bytes.data());
  const auto* End = P + Bytes.size();
  while (End - P >= static_cast<std::ptrdiff_t>(BlockBytes)) {
    const TBlockCount Count = CountBlock(P, Utf8);
    if (Count.Tab || (Layout.Marks && MayHoldMark(P))) break;
    Column += Count.Starts;
    P += BlockBytes;
  }
  for (; P < End; ++P) {
    if (*P == '\t')
      Column = NextTabStop(Column);
    else if (!Utf8 || !IsUtf8Continuation(*P))
      Column += CharColumns(P, End, Layout);
  }
  return Column;
}

TColumnHit CharAtColumn(std::string_view Bytes, TTextLayout Layout, std::int64_t Target,
                        std::int64_t Column) {
  const bool Utf8 = Layout.Utf8;
  const auto* Begin = reinterpret_cast<const unsigned char*>(Bytes.data());
  const auto* P = Begin;
  const auto* End = P + Bytes.size();
  // Whole blocks that end left of Target. A block may end inside a
  // character; its continuation bytes then start the next one and count
  // nothing.
  while (End - P >= static_cast<std::ptrdiff_t>(BlockBytes)) {
    const TBlockCount Count = CountBlock(P, Utf8);
    if (Count.Tab || (Layout.Marks && MayHoldMark(P)) || Column + Count.Starts > Target) break;
    Column += Count.Starts;
    P += BlockBytes;
  }
  for (; P < End; ++P) {
    if (Utf8 && IsUtf8Continuation(*P)) continue;
    const std::int64_t Next = *P == '\t' ? NextTabStop(Column) : Column + CharColumns(P, End, Layout);
    if (Next > Target)
      return {static_cast<std::size_t>(P - Begin), Column, static_cast<int>(Next - Column)};
    Column = Next;
  }
  return {Bytes.size(), Column, 0};
}

std::size_t NearestBoundary(std::string_view Bytes, TTextLayout Layout, std::int64_t HalfColumns) {
  if (HalfColumns <= 0) return 0;
  const TColumnHit Hit = CharAtColumn(Bytes, Layout, HalfColumns / 2);
  if (Hit.Width == 0) return Hit.Byte;
  // In the right half of the character: the boundary after it.
  if (HalfColumns - 2 * Hit.Column >= Hit.Width) return NextBoundary(Bytes, Layout.Utf8, Hit.Byte);
  return Hit.Byte;
}

std::size_t PreviousBoundary(std::string_view Bytes, bool Utf8, std::size_t Byte) {
  if (Byte == 0) return 0;
  --Byte;
  if (Utf8)
    while (Byte > 0 && IsUtf8Continuation(static_cast<unsigned char>(Bytes[Byte]))) --Byte;
  return Byte;
}

std::size_t NextBoundary(std::string_view Bytes, bool Utf8, std::size_t Byte) {
  if (Byte >= Bytes.size()) return Bytes.size();
  ++Byte;
  if (Utf8)
    while (Byte < Bytes.size() && IsUtf8Continuation(static_cast<unsigned char>(Bytes[Byte]))) ++Byte;
  return Byte;
}

namespace {

// Plain-text kernel: most lines of source hold neither a tab nor a byte
// beyond ASCII, so that their width is their length either way. One scan
// over the whole text, 16 bytes a step, finds the few lines that hold
// either, and only those are counted character by character. The view
// measures every line before the first screen of a document is shown
// (bench/open_bench, first_screen_ms of a 200 MB file: testing each line
// eight bytes a step took about 90 ms of it, this scan 23 ms).
const unsigned char* NextTabOrHighByte(const unsigned char* P, const unsigned char* End) {
  const TBytes16 Tabs = Splat16('\t');
  for (; End - P >= 16; P += 16) {
    const TBytes16 V = Load16(P);
    // A byte above 127 has its top bit set already.
    if (const unsigned Found = Mask(V | Equal(V, Tabs)); Found != 0) return P + LowestBit(Found);
  }
  for (; P < End; ++P)
    if (*P == '\t' || *P >= 0x80) return P;
  return End;
}

} // namespace

TLineWidths LongestLine(const TSourceText& Source) {
  TLineWidths Widest;
  const auto* Base = reinterpret_cast<const unsigned char*>(Source.Data());
  const auto* End = Base + Source.LinesEnd();
  const TLineSpan* Spans = Source.Spans();
  const std::size_t Count = Source.LineCount();
  std::uint32_t Plain = 0; // the longest line without a tab or a high byte
  std::size_t Line = 0;
  for (const unsigned char* P = Base; Line < Count;) {
    const unsigned char* Found = NextTabOrHighByte(P, End);
    const auto At = static_cast<std::size_t>(Found - Base);
    // Breaks hold neither, so At lies in the first line that does not end
    // before it (or is the end).
    for (; Line < Count && std::size_t(Spans[Line].Start) + Spans[Line].Length <= At; ++Line)
      Plain = std::max(Plain, Spans[Line].Length);
    if (Line == Count) break;
    const TLineSpan Span = Spans[Line++];
    const std::string_view Text(Source.Data() + Span.Start, Span.Length);
    Widest.Bytes = std::max(Widest.Bytes, ColumnAfter(Text, false));
    const std::int64_t Utf8 = ColumnAfter(Text, true);
    Widest.Utf8 = std::max(Widest.Utf8, Utf8);
    const bool Hidden = HasHiddenChars(Text, Source.Data());
    Widest.Marked = std::max(Widest.Marked, Hidden ? ColumnAfter(Text, {true, true, Source.Data()}) : Utf8);
    Widest.Hidden = Widest.Hidden || Hidden;
    P = Base + Span.Start + Span.Length;
  }
  Widest.Bytes = std::max<std::int64_t>(Widest.Bytes, Plain);
  Widest.Utf8 = std::max<std::int64_t>(Widest.Utf8, Plain);
  Widest.Marked = std::max<std::int64_t>(Widest.Marked, Plain);
  return Widest;
}
