#pragma once
// Finding the few bytes a writer must escape, 16 bytes at a time, so that
// the stretches between them can be appended whole.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__SSE2__)
// Bit I set when byte I of Bytes is one of Set.
template <char... Set>
inline unsigned MatchMask(__m128i Bytes) {
  __m128i Hits = _mm_setzero_si128();
  ((Hits = _mm_or_si128(Hits, _mm_cmpeq_epi8(Bytes, _mm_set1_epi8(Set)))), ...);
  return static_cast<unsigned>(_mm_movemask_epi8(Hits));
}
#endif

// The first byte in [P, End) that equals one of Set, or End. Reads nothing
// outside [P, End).
template <char... Set>
inline const char* FindAnyOf(const char* P, const char* End) {
#if defined(__SSE2__)
  while (End - P >= 16) {
    const unsigned Mask = MatchMask<Set...>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P)));
    if (Mask != 0) return P + std::countr_zero(Mask);
    P += 16;
  }
#endif
  for (; P < End; ++P)
    if (((*P == Set) || ...)) return P;
  return End;
}

// Whether one of Set is among P[0, Len). Len is at most 32, and P must have
// 32 readable bytes whatever Len is.
template <char... Set>
inline bool AnyOfIn32(const char* P, std::size_t Len) {
#if defined(__SSE2__)
  const std::uint64_t Mask =
      MatchMask<Set...>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P))) |
      std::uint64_t{MatchMask<Set...>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 16)))} << 16;
  return (Mask & ((std::uint64_t{1} << Len) - 1)) != 0;
#else
  return FindAnyOf<Set...>(P, P + Len) != P + Len;
#endif
}

// Calls Plain(Stretch) for each stretch of Text without a byte of Set and
// Special(Byte) for each byte of Set, in their order in Text. Plain is never
// called with an empty stretch.
template <char... Set, class TPlain, class TSpecial>
inline void SplitAtAnyOf(std::string_view Text, TPlain&& Plain, TSpecial&& Special) {
  const char* P = Text.data();
  const char* const End = P + Text.size();
  for (;;) {
    const char* const Found = FindAnyOf<Set...>(P, End);
    if (Found != P) Plain(std::string_view(P, static_cast<std::size_t>(Found - P)));
    if (Found == End) return;
    Special(*Found);
    P = Found + 1;
  }
}
