#include "tokenizer/HiddenChars.h"

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Kernel: the search for the two lead bytes every hidden character starts
// with, 16 bytes a step. It runs once over each UTF-8 document a writer is
// given, to learn whether the marking path is needed at all
// (bench/exporter_side_by_side.py on a UTF-8 source), and ahead of the
// tokens of the few documents that need it.
const char* NextLead(const char* P, const char* End) {
#if defined(__SSE2__)
  const __m128i E2 = _mm_set1_epi8(static_cast<char>(0xE2));
  const __m128i EF = _mm_set1_epi8(static_cast<char>(0xEF));
  const auto Hits = [&](const char* At) {
    const __m128i Bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(At));
    return _mm_or_si128(_mm_cmpeq_epi8(Bytes, E2), _mm_cmpeq_epi8(Bytes, EF));
  };
  // Four words a step, their hits joined before one test: a document
  // without either byte is passed over at the speed of memory.
  while (End - P >= 64) {
    const __m128i Any = _mm_or_si128(_mm_or_si128(Hits(P), Hits(P + 16)), _mm_or_si128(Hits(P + 32), Hits(P + 48)));
    if (_mm_movemask_epi8(Any) != 0) break;
    P += 64;
  }
  while (End - P >= 16) {
    const __m128i Bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
    const __m128i Hits = _mm_or_si128(_mm_cmpeq_epi8(Bytes, E2), _mm_cmpeq_epi8(Bytes, EF));
    const auto Mask = static_cast<unsigned>(_mm_movemask_epi8(Hits));
    if (Mask != 0) return P + std::countr_zero(Mask);
    P += 16;
  }
#endif
  for (; P < End; ++P) {
    const auto Byte = static_cast<unsigned char>(*P);
    if (Byte == 0xE2 || Byte == 0xEF) return P;
  }
  return End;
}

} // namespace

const char* FindHiddenChar(const char* P, const char* End, const char* TextStart, const char* TextEnd) {
  for (P = NextLead(P, End); P != End; P = NextLead(P + 1, End)) {
    const char32_t Code = HiddenCharAt(P, TextEnd);
    if (Code != 0 && !(Code == 0xFEFF && P == TextStart)) return P;
  }
  return End;
}

std::string_view HiddenMark(char32_t Code, char (&Buffer)[HiddenMarkLength]) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  Buffer[0] = '<';
  Buffer[1] = 'U';
  Buffer[2] = '+';
  for (int Digit = 0; Digit < 4; ++Digit) Buffer[3 + Digit] = Hex[(Code >> (12 - 4 * Digit)) & 0xF];
  Buffer[7] = '>';
  return std::string_view(Buffer, HiddenMarkLength);
}
