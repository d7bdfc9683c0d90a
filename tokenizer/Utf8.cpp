#include "tokenizer/Utf8.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "tokenizer/Bytes16.h"

namespace {

struct TRange {
  std::uint32_t First, Last;
};

// Blocks (or parts of them) that hold no letters, in ascending order.
constexpr std::array<TRange, 17> NonLetters = {{
    {0x0080, 0x00A9},   // C1 controls, Latin-1 punctuation and signs, but for
    {0x00AB, 0x00B4},   // the letters ª µ º
    {0x00B6, 0x00B9},
    {0x00BB, 0x00BF},
    {0x00D7, 0x00D7},   // multiplication sign
    {0x00F7, 0x00F7},   // division sign
    {0x2000, 0x2BFF},   // spaces, punctuation, currency, arrows, math, boxes, symbols
    {0x2E00, 0x2E7F},   // supplemental punctuation
    {0x3000, 0x303F},   // CJK symbols and punctuation, ideographic space
    {0xD800, 0xF8FF},   // surrogates, private use
    {0xFE10, 0xFE1F},   // vertical forms
    {0xFE30, 0xFE6F},   // CJK compatibility and small form punctuation
    {0xFEFF, 0xFEFF},   // byte order mark
    {0xFF00, 0xFF0F},   // fullwidth punctuation
    {0xFFF0, 0xFFFF},   // specials
    {0x1F000, 0x1FBFF}, // game pieces, emoji, pictographs
    {0xF0000, 0x10FFFF}, // private use planes
}};

constexpr bool Ordered() {
  for (std::size_t I = 1; I < NonLetters.size(); ++I)
    if (NonLetters[I - 1].Last >= NonLetters[I].First) return false;
  return true;
}
static_assert(Ordered());

// ASCII-skip kernel: source text is nearly all ASCII, and testing words
// rather than bytes makes the check that the modern syntax runs over every
// document cheap. core_bench on fpc-source's rtl (36 MB), one core, medians
// of Tokenize/BatchModern against Tokenize/Batch (which runs no check): a
// byte loop per line 86 against 54 ms; eight bytes a step per line 1.3 times
// the classic time; 32 bytes a step over the whole buffer of an ASCII
// document (IsUtf8Document in TextEncoding.cpp) within a few percent of it.
// On /work/corpus/pas20.pas, whose one stray byte lies near its end, the
// check of 18 MB took 1.6 ms of Tokenize/BatchModern's 24.7 with 32 bytes a
// step; 64 bytes a step, four 16-byte words joined before one mask, take
// 0.7 ms (the same runs, one core).
constexpr std::uint64_t HighBits = 0x8080808080808080ull;

inline std::uint64_t Word(const unsigned char* P) {
  std::uint64_t W;
  std::memcpy(&W, P, 8);
  return W;
}

const unsigned char* SkipAscii(const unsigned char* P, const unsigned char* End) {
  while (End - P >= 64 && Mask(Load16(P) | Load16(P + 16) | Load16(P + 32) | Load16(P + 48)) == 0) P += 64;
  while (End - P >= 8 && (Word(P) & HighBits) == 0) P += 8;
  while (P < End && *P < 0x80) ++P;
  return P;
}

} // namespace

bool IsAscii(std::string_view Text) {
  const auto* P = reinterpret_cast<const unsigned char*>(Text.data());
  return SkipAscii(P, P + Text.size()) == P + Text.size();
}

bool IsValidUtf8(std::string_view Text) {
  const auto* P = reinterpret_cast<const unsigned char*>(Text.data());
  const unsigned char* const End = P + Text.size();
  while (P < End) {
    P = SkipAscii(P, End);
    if (P == End) break;
    const TUtf8Lead Lead = Utf8LeadOf(*P);
    const auto Need = static_cast<std::size_t>(Lead.Need);
    if (Need == 0 || static_cast<std::size_t>(End - P) <= Need) return false;
    if (P[1] < Lead.Lo || P[1] > Lead.Hi) return false;
    for (std::size_t I = 2; I <= Need; ++I)
      if ((P[I] & 0xC0) != 0x80) return false;
    P += Need + 1;
  }
  return true;
}

TCodePoint DecodeUtf8(const unsigned char* P) {
  const unsigned char Lead = P[0];
  if (Lead < 0x80) return {Lead, 1};
  if (Lead < 0xE0) return {(Lead & 0x1Fu) << 6 | (P[1] & 0x3Fu), 2};
  if (Lead < 0xF0) return {(Lead & 0x0Fu) << 12 | (P[1] & 0x3Fu) << 6 | (P[2] & 0x3Fu), 3};
  return {(Lead & 0x07u) << 18 | (P[1] & 0x3Fu) << 12 | (P[2] & 0x3Fu) << 6 | (P[3] & 0x3Fu), 4};
}

bool IsIdentifierCodePoint(std::uint32_t Value) {
  if (Value < 0x80) return false;
  const auto It = std::upper_bound(NonLetters.begin(), NonLetters.end(), Value,
                                   [](std::uint32_t V, const TRange& R) { return V < R.First; });
  return It == NonLetters.begin() || Value > std::prev(It)->Last;
}
