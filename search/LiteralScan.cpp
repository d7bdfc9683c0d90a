#include "search/LiteralScan.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr unsigned char Lower(unsigned char C) { return C >= 'A' && C <= 'Z' ? C + 0x20 : C; }
constexpr bool IsLetter(unsigned char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); }

// How common a byte is in source text, roughly: the candidate bytes are the
// needle's rarest, so that the scan stops as seldom as it can. Letters by
// their frequency in English and in code, punctuation and digits lower.
int Commonness(unsigned char C, bool FoldCase) {
  static constexpr const char* ByFrequency = " etaoinsrhldcumfpgwybvkxjqz";
  const unsigned char L = Lower(C);
  if (const char* Hit = std::strchr(ByFrequency, L); Hit && L != 0) {
    const int Rank = 100 - static_cast<int>(Hit - ByFrequency) * 3;
    // An upper-case letter, told apart from its lower case, is rarer.
    return !FoldCase && C >= 'A' && C <= 'Z' ? Rank / 4 : Rank;
  }
  if (C == '\r' || C == '\n' || C == ';' || C == '(' || C == ')' || C == ',') return 40;
  if (C >= 0x80) return 5;
  return 20;
}

} // namespace

TLiteralScan::TLiteralScan(std::string_view Needle, bool FoldCase) : FNeedle(Needle), FFoldCase(FoldCase) {
  if (FoldCase)
    for (char& C : FNeedle) C = static_cast<char>(Lower(static_cast<unsigned char>(C)));
  // The first byte, and the rarest of the others; a needle of one byte
  // looks at it twice.
  FSecondAt = FNeedle.size() - 1;
  for (std::size_t I = 1; I < FNeedle.size(); ++I)
    if (Commonness(static_cast<unsigned char>(FNeedle[I]), FoldCase) <
        Commonness(static_cast<unsigned char>(FNeedle[FSecondAt]), FoldCase))
      FSecondAt = I;
  FFirst = static_cast<unsigned char>(FNeedle[0]);
  FSecond = static_cast<unsigned char>(FNeedle[FSecondAt]);
  FFirstMask = FoldCase && IsLetter(FFirst) ? 0x20 : 0;
  FSecondMask = FoldCase && IsLetter(FSecond) ? 0x20 : 0;
}

bool TLiteralScan::MatchesAt(std::string_view Text, std::size_t At) const {
  const char* P = Text.data() + At;
  if (!FFoldCase) return std::memcmp(P, FNeedle.data(), FNeedle.size()) == 0;
  for (std::size_t I = 0; I < FNeedle.size(); ++I)
    if (Lower(static_cast<unsigned char>(P[I])) != static_cast<unsigned char>(FNeedle[I])) return false;
  return true;
}

// Kernel: the candidate scan of find in files, measured by
// bench/find_side_by_side.sh against ripgrep on fpc-source. Each block of
// 16 places is tested at once for the needle's first byte and its
// rarest other byte at their distance; only places where both agree are
// compared whole. A scan for the first byte alone stopped at every "t" of
// a case-folded "TComponent", several times per line.
std::size_t TLiteralScan::Find(std::string_view Text, std::size_t From) const {
  const std::size_t N = FNeedle.size();
  if (Text.size() < N) return std::string_view::npos;
  const std::size_t Last = Text.size() - N; // the last place a match can start
  const auto* Base = reinterpret_cast<const unsigned char*>(Text.data());
  std::size_t At = From;
#if defined(__SSE2__)
  {
    const __m128i First = _mm_set1_epi8(static_cast<char>(FFirst));
    const __m128i Second = _mm_set1_epi8(static_cast<char>(FSecond));
    const __m128i FirstMask = _mm_set1_epi8(static_cast<char>(FFirstMask));
    const __m128i SecondMask = _mm_set1_epi8(static_cast<char>(FSecondMask));
    while (At + 16 <= Last + 1) {
      const __m128i A = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Base + At));
      const __m128i B = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Base + At + FSecondAt));
      const __m128i Hit = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(A, FirstMask), First),
                                        _mm_cmpeq_epi8(_mm_or_si128(B, SecondMask), Second));
      for (auto Mask = static_cast<unsigned>(_mm_movemask_epi8(Hit)); Mask != 0; Mask &= Mask - 1) {
        const std::size_t Place = At + static_cast<std::size_t>(__builtin_ctz(Mask));
        if (MatchesAt(Text, Place)) return Place;
      }
      At += 16;
    }
  }
#endif
  for (; At <= Last; ++At)
    if ((Base[At] | FFirstMask) == FFirst && (Base[At + FSecondAt] | FSecondMask) == FSecond && MatchesAt(Text, At))
      return At;
  return std::string_view::npos;
}

// Kernel: line numbers of the matches, measured with the scan above by
// bench/find_side_by_side.sh; files with a match are counted up to their
// last one, 16 bytes at a time.
std::size_t CountLineBreaks(const char* Text, std::size_t Count) {
  std::size_t Breaks = 0;
  std::size_t I = 0;
#if defined(__SSE2__)
  const __m128i Lf = _mm_set1_epi8('\n');
  const __m128i Cr = _mm_set1_epi8('\r');
  // Each block also needs the byte after it, to tell a CR LF from a CR.
  // A break's compare gives -1 in its byte; a byte of the sum counts up to
  // 255 breaks, then the sums are added across.
  while (I + 17 <= Count) {
    __m128i Sum = _mm_setzero_si128();
    for (int Round = 0; Round < 255 && I + 17 <= Count; ++Round, I += 16) {
      const __m128i V = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Text + I));
      const __m128i Next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Text + I + 1));
      const __m128i Breaks = _mm_or_si128(_mm_cmpeq_epi8(V, Lf),
                                          _mm_andnot_si128(_mm_cmpeq_epi8(Next, Lf), _mm_cmpeq_epi8(V, Cr)));
      Sum = _mm_sub_epi8(Sum, Breaks);
    }
    const __m128i Wide = _mm_sad_epu8(Sum, _mm_setzero_si128());
    Breaks += static_cast<std::size_t>(_mm_cvtsi128_si32(Wide)) +
              static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(Wide, 8)));
  }
#endif
  for (; I < Count; ++I) {
    if (Text[I] == '\n') ++Breaks;
    else if (Text[I] == '\r' && (I + 1 == Count || Text[I + 1] != '\n')) ++Breaks;
  }
  return Breaks;
}
