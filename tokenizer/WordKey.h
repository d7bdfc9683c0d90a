#pragma once
// Exact, case-insensitive lookup of short words in a fixed list, without
// allocating: a word of up to 16 bytes is folded into two little-endian
// 64-bit halves, zero beyond its end, and its only possible entry is found
// through a perfect hash whose multiplier is searched at compile time.
// Folding is an OR with 0x20 per byte: that turns only letters into
// letters, and turns no byte into 0, so a folded key equals a word's key
// exactly when the text is that word in some letter case (the lists hold
// letters only).

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

static_assert(std::endian::native == std::endian::little);

struct TWordKey {
  std::uint64_t Lo = 0, Hi = 0;
};

constexpr TWordKey KeyOf(std::string_view Word) {
  TWordKey Key;
  for (std::size_t I = 0; I < Word.size(); ++I) {
    const std::uint64_t Byte = static_cast<unsigned char>(Word[I]);
    if (I < 8) Key.Lo |= Byte << (8 * I);
    else Key.Hi |= Byte << (8 * (I - 8));
  }
  return Key;
}

constexpr std::uint64_t BytesMask(std::size_t Count) {
  return Count >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * Count)) - 1;
}

// Per length 0..16, the masks that keep that many bytes of the two halves.
// Looked up rather than computed: a branch on the length would be
// mispredicted about as often as identifiers change from short to long.
struct TKeyMasks {
  std::array<std::uint64_t, 17> Lo{}, Hi{};
};
constexpr TKeyMasks MakeKeyMasks() {
  TKeyMasks Masks;
  for (std::size_t Len = 0; Len <= 16; ++Len) {
    Masks.Lo[Len] = BytesMask(Len);
    Masks.Hi[Len] = Len > 8 ? BytesMask(Len - 8) : 0;
  }
  return Masks;
}
inline constexpr TKeyMasks KeyMasks = MakeKeyMasks();

// Text must have 16 readable bytes; only the first Len (at most 16) count.
inline TWordKey FoldKey(const unsigned char* Text, std::size_t Len) {
  constexpr std::uint64_t Fold = 0x2020202020202020ull;
  TWordKey Key;
  std::memcpy(&Key.Lo, Text, 8);
  std::memcpy(&Key.Hi, Text + 8, 8);
  Key.Lo = (Key.Lo | Fold) & KeyMasks.Lo[Len];
  Key.Hi = (Key.Hi | Fold) & KeyMasks.Hi[Len];
  return Key;
}

// A perfect hash of Count words (fewer than 256) into 2^Bits slots.
template <std::size_t Count, std::size_t Bits>
struct TWordIndex {
  static_assert(Count < 256);
  static constexpr std::size_t Slots = std::size_t{1} << Bits;

  static constexpr std::size_t SlotOf(TWordKey Key, std::uint64_t Multiplier) {
    return static_cast<std::size_t>(((Key.Lo ^ (Key.Hi * 0xC2B2AE3D27D4EB4Full)) * Multiplier) >> (64 - Bits));
  }

  // The word's position in the list plus one, or 0 for no word of it. Key
  // must come from FoldKey with a length of 1 or more, which leaves its
  // first byte non-zero, so it never equals the empty Keys[0]. One probe,
  // one comparison and no branch: whether a text is a word of the list is
  // as hard to predict as the text.
  std::size_t Find(TWordKey Key) const {
    const std::size_t Entry = Entries[SlotOf(Key, Multiplier)];
    const TWordKey& Word = Keys[Entry];
    // A mask rather than "? Entry : 0", which the compiler would make a
    // branch where the index is looked up in another table at once
    // (Tokenize/BatchModern in bench/core_bench.cpp).
    const std::size_t Same = ((Word.Lo ^ Key.Lo) | (Word.Hi ^ Key.Hi)) == 0;
    return Entry & (0 - Same);
  }
  bool Holds(TWordKey Key) const {
    const TWordKey& Word = Keys[Entries[SlotOf(Key, Multiplier)]];
    return ((Word.Lo ^ Key.Lo) | (Word.Hi ^ Key.Hi)) == 0;
  }

  std::uint64_t Multiplier = 0;
  // Per slot, the position in Keys of the only word that can land there;
  // 0 for none, where Keys holds a key that no folded text ever has.
  std::array<std::uint8_t, Slots> Entries{};
  std::array<TWordKey, Count + 1> Keys{};
};

// Multiplier stays 0 when no perfect hash was found: a static_assert on it
// catches that at compile time.
template <std::size_t Bits, std::size_t Count>
constexpr TWordIndex<Count, Bits> MakeWordIndex(const std::array<std::string_view, Count>& Words) {
  TWordIndex<Count, Bits> Index;
  for (std::size_t I = 0; I < Count; ++I) Index.Keys[I + 1] = KeyOf(Words[I]);
  for (std::uint64_t Try = 0; Try < 100000; ++Try) {
    const std::uint64_t Multiplier = 0x9E3779B97F4A7C15ull + 2 * Try * 0x2545F4914F6CDD1Dull;
    Index.Entries = {};
    bool Collision = false;
    for (std::size_t I = 1; I < Index.Keys.size() && !Collision; ++I) {
      auto& Slot = Index.Entries[Index.SlotOf(Index.Keys[I], Multiplier)];
      Collision = Slot != 0;
      Slot = static_cast<std::uint8_t>(I);
    }
    if (!Collision) {
      Index.Multiplier = Multiplier;
      return Index;
    }
  }
  return Index;
}
