#pragma once
// Sixteen bytes looked at together: the few operations every scan of the
// program is written in (the tokenizer's runs, the line finder, the writers'
// byte classes, the view's columns and search). Each scan is written once
// against TBytes16; the SSE2 form below is the one a normal build on x86-64
// uses, the scalar form the one for other processors and for a build
// configured with TINTWELL_SCALAR=ON, which CI builds and tests too, so that
// both forms give the same answers.
//
// A compare gives a byte of all ones where it holds and zero where not;
// Mask gathers the top bit of each byte into bit I for byte I.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && !defined(TINTWELL_SCALAR)
#define TINTWELL_BYTES16_SSE2 1
#include <emmintrin.h>
#endif

#if defined(TINTWELL_BYTES16_SSE2)

struct TBytes16 {
  __m128i V;
};

// Reads 16 bytes from P, aligned or not.
inline TBytes16 Load16(const void* P) { return {_mm_loadu_si128(static_cast<const __m128i*>(P))}; }
inline TBytes16 Splat16(char C) { return {_mm_set1_epi8(C)}; }
inline TBytes16 Zero16() { return {_mm_setzero_si128()}; }

inline TBytes16 operator|(TBytes16 A, TBytes16 B) { return {_mm_or_si128(A.V, B.V)}; }
// The bytes of B where A is zero.
inline TBytes16 AndNot(TBytes16 A, TBytes16 B) { return {_mm_andnot_si128(A.V, B.V)}; }
// Wrapping, byte by byte.
inline TBytes16 operator+(TBytes16 A, TBytes16 B) { return {_mm_add_epi8(A.V, B.V)}; }
inline TBytes16 operator-(TBytes16 A, TBytes16 B) { return {_mm_sub_epi8(A.V, B.V)}; }

inline TBytes16 Equal(TBytes16 A, TBytes16 B) { return {_mm_cmpeq_epi8(A.V, B.V)}; }
// The bytes compared as signed numbers.
inline TBytes16 LessSigned(TBytes16 A, TBytes16 B) { return {_mm_cmplt_epi8(A.V, B.V)}; }
inline TBytes16 GreaterSigned(TBytes16 A, TBytes16 B) { return {_mm_cmpgt_epi8(A.V, B.V)}; }
// A <= B, the bytes compared as unsigned numbers.
inline TBytes16 AtMostUnsigned(TBytes16 A, TBytes16 B) { return {_mm_cmpeq_epi8(_mm_min_epu8(A.V, B.V), A.V)}; }

inline unsigned Mask(TBytes16 A) { return static_cast<unsigned>(_mm_movemask_epi8(A.V)); }
// The sum of the 16 bytes as unsigned numbers.
inline unsigned SumBytes(TBytes16 A) {
  const __m128i Sums = _mm_sad_epu8(A.V, _mm_setzero_si128());
  return static_cast<unsigned>(_mm_cvtsi128_si32(Sums) + _mm_extract_epi16(Sums, 4));
}

#else

struct TBytes16 {
  std::uint8_t B[16];
};

namespace Bytes16Detail {
template <class TOp>
inline TBytes16 Each(TBytes16 A, TBytes16 B, TOp Op) {
  TBytes16 R;
  for (int I = 0; I < 16; ++I) R.B[I] = static_cast<std::uint8_t>(Op(A.B[I], B.B[I]));
  return R;
}
inline std::uint8_t Truth(bool Holds) { return Holds ? 0xFF : 0; }
inline int Signed(std::uint8_t Byte) { return static_cast<std::int8_t>(Byte); }
} // namespace Bytes16Detail

inline TBytes16 Load16(const void* P) {
  TBytes16 R;
  std::memcpy(R.B, P, 16);
  return R;
}
inline TBytes16 Splat16(char C) {
  TBytes16 R;
  std::memset(R.B, static_cast<unsigned char>(C), 16);
  return R;
}
inline TBytes16 Zero16() { return Splat16(0); }

inline TBytes16 operator|(TBytes16 A, TBytes16 B) {
  return Bytes16Detail::Each(A, B, [](std::uint8_t X, std::uint8_t Y) { return X | Y; });
}
inline TBytes16 AndNot(TBytes16 A, TBytes16 B) {
  return Bytes16Detail::Each(A, B, [](std::uint8_t X, std::uint8_t Y) { return ~X & Y; });
}
inline TBytes16 operator+(TBytes16 A, TBytes16 B) {
  return Bytes16Detail::Each(A, B, [](std::uint8_t X, std::uint8_t Y) { return X + Y; });
}
inline TBytes16 operator-(TBytes16 A, TBytes16 B) {
  return Bytes16Detail::Each(A, B, [](std::uint8_t X, std::uint8_t Y) { return X - Y; });
}

inline TBytes16 Equal(TBytes16 A, TBytes16 B) {
  return Bytes16Detail::Each(A, B, [](std::uint8_t X, std::uint8_t Y) { return Bytes16Detail::Truth(X == Y); });
}
inline TBytes16 LessSigned(TBytes16 A, TBytes16 B) {
  using namespace Bytes16Detail;
  return Each(A, B, [](std::uint8_t X, std::uint8_t Y) { return Truth(Signed(X) < Signed(Y)); });
}
inline TBytes16 GreaterSigned(TBytes16 A, TBytes16 B) { return LessSigned(B, A); }
inline TBytes16 AtMostUnsigned(TBytes16 A, TBytes16 B) {
  return Bytes16Detail::Each(A, B, [](std::uint8_t X, std::uint8_t Y) { return Bytes16Detail::Truth(X <= Y); });
}

inline unsigned Mask(TBytes16 A) {
  unsigned Bits = 0;
  for (int I = 0; I < 16; ++I) Bits |= static_cast<unsigned>(A.B[I] >> 7) << I;
  return Bits;
}
inline unsigned SumBytes(TBytes16 A) {
  unsigned Sum = 0;
  for (int I = 0; I < 16; ++I) Sum += A.B[I];
  return Sum;
}

#endif

// Kernel: the lowest set bit of Bits, which is not 0, as a width, on the
// wait for the next token after every identifier (Tokenize/Batch in
// bench/core_bench.cpp: 2% faster). The builtins count into an int, which
// the compiler then widens by one more step; a 32-bit count widens itself.
// "rep bsf" is tzcnt where the processor has it and bsf elsewhere, the same
// for a Bits that is not 0.
inline std::size_t LowestBit(unsigned Bits) {
#if defined(TINTWELL_BYTES16_SSE2) && defined(__x86_64__)
  std::size_t Count;
  asm("rep bsf %1, %k0" : "=r"(Count) : "r"(Bits) : "cc");
  return Count;
#else
  return static_cast<std::size_t>(std::countr_zero(Bits));
#endif
}
