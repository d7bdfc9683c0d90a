#include "export/TextEncoding.h"

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The first byte above 127 in [P, End), or End.
const char* FindHighByte(const char* P, const char* End) {
#if defined(__SSE2__)
  while (End - P >= 16) {
    const unsigned Mask =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P))));
    if (Mask != 0) return P + std::countr_zero(Mask);
    P += 16;
  }
#endif
  for (; P < End; ++P)
    if (static_cast<unsigned char>(*P) >= 0x80) return P;
  return End;
}

// The first of Spans[Index, Count) that ends after Offset. The lines beyond
// ASCII of a document lie close together or far apart, so the search
// gallops from Index: a few steps to the next line, a logarithm to a far one.
std::size_t LineEndingAfter(const TLineSpan* Spans, std::size_t Count, std::size_t Index, std::size_t Offset) {
  const auto EndsBefore = [Offset](const TLineSpan& Span) { return std::size_t{Span.Start} + Span.Length <= Offset; };
  std::size_t Step = 1;
  while (Index + Step <= Count && EndsBefore(Spans[Index + Step - 1])) {
    Index += Step;
    Step *= 2;
  }
  return static_cast<std::size_t>(
      std::partition_point(Spans + Index, Spans + std::min(Index + Step, Count), EndsBefore) - Spans);
}

// Kernel: the document's character set as IsUtf8Document has it, measured by
// core_bench's WriteHtml and WriteRtf, whose texts have a line table (as the
// exporter's have with -n). A check line by line costs a call and a short
// ASCII skip per line, a fifth of those writers' time over a Windows-1252
// text. Instead the skip goes over the whole text, and only a line that
// holds a byte above 127 is checked, from that byte (ASCII comes before it)
// to the line's end. The line's end still counts: the lines of a text made
// from strings lie back to back, and a sequence cut by a line end is not
// UTF-8. High: the text's first byte above 127.
bool IsUtf8Text(const TSourceText& Source, const char* High) {
  const char* const Data = Source.Data();
  const char* const End = Data + Source.LinesEnd();
  // A text without a table has a line break, which is ASCII, between
  // its lines.
  if (!Source.HasLineTable()) return IsValidUtf8(std::string_view(High, static_cast<std::size_t>(End - High)));
  const TLineSpan* const Spans = Source.Spans();
  const std::size_t Count = Source.LineCount();
  for (std::size_t Line = 0; High != End; ++Line) {
    Line = LineEndingAfter(Spans, Count, Line, static_cast<std::size_t>(High - Data));
    const char* const LineEnd = Data + Spans[Line].Start + Spans[Line].Length;
    if (!IsValidUtf8(std::string_view(High, static_cast<std::size_t>(LineEnd - High)))) return false;
    High = FindHighByte(LineEnd, End);
  }
  return true;
}

} // namespace

TTextEncoding DetectTextEncoding(const TSourceText& Source) {
  // Between the lines the buffer holds only line breaks, so one pass over
  // it all finds the first byte beyond ASCII of any line.
  const char* const End = Source.Data() + Source.LinesEnd();
  const char* const High = FindHighByte(Source.Data(), End);
  if (High == End) return TTextEncoding::Ascii;
  return IsUtf8Text(Source, High) ? TTextEncoding::Utf8 : TTextEncoding::Windows1252;
}

TTextEncoding DetectTextEncoding(std::string_view Text) {
  if (IsAscii(Text)) return TTextEncoding::Ascii;
  return IsValidUtf8(Text) ? TTextEncoding::Utf8 : TTextEncoding::Windows1252;
}

std::string_view CharsetName(TTextEncoding Encoding) {
  switch (Encoding) {
  case TTextEncoding::Utf8: return "utf-8";
  case TTextEncoding::Windows1252: return "windows-1252";
  case TTextEncoding::Ascii: break;
  }
  return {};
}

TDecodedChar DecodeChar(std::string_view Text, std::size_t Pos, TTextEncoding Encoding) {
  const auto Lead = static_cast<unsigned char>(Text[Pos]);
  if (Lead < 0x80 || Encoding != TTextEncoding::Utf8) return {Cp1252ToUtf16(Lead), 1};
  const TCodePoint Char = DecodeUtf8(reinterpret_cast<const unsigned char*>(Text.data() + Pos));
  return {Char.Value, Char.Length};
}
