#pragma once
// Finding the few bytes a writer must escape, 16 bytes at a time, so that
// the stretches between them can be appended whole.

#include <bit>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The first byte in [P, End) that equals one of Set, or End. Reads nothing
// outside [P, End).
template <char... Set>
inline const char* FindAnyOf(const char* P, const char* End) {
#if defined(__SSE2__)
  while (End - P >= 16) {
    const __m128i Bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
    __m128i Hits = _mm_setzero_si128();
    ((Hits = _mm_or_si128(Hits, _mm_cmpeq_epi8(Bytes, _mm_set1_epi8(Set)))), ...);
    const auto Mask = static_cast<unsigned>(_mm_movemask_epi8(Hits));
    if (Mask != 0) return P + std::countr_zero(Mask);
    P += 16;
  }
#endif
  for (; P < End; ++P)
    if (((*P == Set) || ...)) return P;
  return End;
}
