#pragma once
// Finding the few bytes a writer must escape, so that the stretches between
// them can be appended whole.

#include <cstddef>
#include <string_view>

#include "tokenizer/Bytes16.h"

// Kernel: the byte-class scan, measured by core_bench's WriteHtml and
// WriteRtf (16 bytes per step: comments and strings are long and rarely hold
// a special byte). The first byte in [P, End) that equals one of Set, or End. Reads nothing
// outside [P, End).
template <char... Set>
inline const char* FindAnyOf(const char* P, const char* End) {
  while (End - P >= 16) {
    const TBytes16 Bytes = Load16(P);
    TBytes16 Hits = Zero16();
    ((Hits = Hits | Equal(Bytes, Splat16(Set))), ...);
    if (const unsigned Found = Mask(Hits); Found != 0) return P + LowestBit(Found);
    P += 16;
  }
  for (; P < End; ++P)
    if (((*P == Set) || ...)) return P;
  return End;
}

// Kernel: whether a token needs escaping at all, measured by core_bench's
// WriteHtml and WriteRtf. Most tokens are a few bytes long, and a test per
// token costs a loop whose end is never predicted; instead one scan ahead
// finds the next special byte of the whole text, and every token that ends
// before it is clean with one comparison. Tokens come in the order of the
// text, so the text is scanned once in all.
// The scan ahead over any byte class; Find(P, End) gives the first byte of
// the class in [P, End), or End.
template <const char* (*Find)(const char*, const char*)>
class TScanAhead {
public:
  // Text holds every piece that Clean will be asked about.
  explicit TScanAhead(std::string_view Text)
      : FNext(Find(Text.data(), Text.data() + Text.size())), FEnd(Text.data() + Text.size()) {}

  // Whether Piece, a part of the text that begins no earlier than the piece
  // asked about before, holds no byte of the class.
  bool Clean(std::string_view Piece) {
    const char* const End = Piece.data() + Piece.size();
    if (End <= FNext) return true;
    if (Piece.data() > FNext) FNext = Find(Piece.data(), FEnd);
    return End <= FNext;
  }

private:
  const char* FNext; // the first special byte not yet passed, or FEnd
  const char* FEnd;
};

template <char... Set>
using TSpecialScan = TScanAhead<&FindAnyOf<Set...>>;

// Kernel: the RTF writer's bytes to escape in a document beyond ASCII, with
// the scan ahead measured by core_bench's WriteRtf: a backslash, a brace or
// a byte above 127. The first such byte in [P, End), or End.
inline const char* FindRtfSpecialOrHigh(const char* P, const char* End) {
  while (End - P >= 16) {
    const TBytes16 Bytes = Load16(P);
    const TBytes16 Hits = Equal(Bytes, Splat16('\\')) | Equal(Bytes, Splat16('{')) | Equal(Bytes, Splat16('}'));
    // A byte above 127 has its top bit set already.
    if (const unsigned Found = Mask(Hits) | Mask(Bytes); Found != 0) return P + LowestBit(Found);
    P += 16;
  }
  for (; P < End; ++P) {
    const auto Byte = static_cast<unsigned char>(*P);
    if (Byte >= 0x80 || Byte == '\\' || Byte == '{' || Byte == '}') return P;
  }
  return End;
}

// Kernel: the scan ahead of the UTF-8 text writers, measured by core_bench's
// WriteLatex and WriteAnsi: the first byte in [P, End) that is not printable
// ASCII (0x20 to 0x7E; so a tab, a control or a byte above 127 is) or is one
// of Set, or End.
template <char... Set>
inline const char* FindUnprintableOrAnyOf(const char* P, const char* End) {
  while (End - P >= 16) {
    const TBytes16 Bytes = Load16(P);
    // As signed bytes, everything from 0x80 up is below 0x20 too.
    TBytes16 Hits = LessSigned(Bytes, Splat16(0x20)) | Equal(Bytes, Splat16(0x7F));
    ((Hits = Hits | Equal(Bytes, Splat16(Set))), ...);
    if (const unsigned Found = Mask(Hits); Found != 0) return P + LowestBit(Found);
    P += 16;
  }
  for (; P < End; ++P) {
    const auto Byte = static_cast<unsigned char>(*P);
    if (Byte < 0x20 || Byte >= 0x7F || ((*P == Set) || ...)) return P;
  }
  return End;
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
