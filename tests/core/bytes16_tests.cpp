// The 16-byte operations against their definition byte by byte, over every
// pair of byte values, so that the SSE2 form (the normal build) and the
// scalar form (the TINTWELL_SCALAR build) are each held to the same answers.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "tokenizer/Bytes16.h"

namespace {

using TBlock = std::array<std::uint8_t, 16>;

// Copying through memcpy lets one comparison loop serve whatever type TBytes16 is in the build.
// Index 0 is the byte at the lowest address.
TBlock Bytes(TBytes16 V) {
  TBlock Out;
  std::memcpy(Out.data(), &V, 16);
  return Out;
}

// Reads the byte as two's complement, the order the signed comparisons follow: 0x7F is 127, 0x80
// is -128 and 0xFF is -1.
int Signed(std::uint8_t Byte) { return static_cast<std::int8_t>(Byte); }

struct TOperation {
  const char* Name;
  std::function<TBytes16(TBytes16, TBytes16)> Vector;
  std::function<std::uint8_t(std::uint8_t, std::uint8_t)> Byte;
};

// A comparison must set all eight bits of a byte that holds, so a result of 1 fails the test.
std::uint8_t Truth(bool Holds) { return Holds ? 0xFF : 0; }

// In the byte forms the operands widen to int and the return type cuts the result back, so sums
// and differences wrap: 200 + 100 gives 44. AndNot inverts its first operand: 0x0F and 0xFF give
// 0xF0.
const TOperation Operations[] = {
    {"Equal", Equal, [](std::uint8_t A, std::uint8_t B) { return Truth(A == B); }},
    {"LessSigned", LessSigned, [](std::uint8_t A, std::uint8_t B) { return Truth(Signed(A) < Signed(B)); }},
    {"GreaterSigned", GreaterSigned, [](std::uint8_t A, std::uint8_t B) { return Truth(Signed(A) > Signed(B)); }},
    {"AtMostUnsigned", AtMostUnsigned, [](std::uint8_t A, std::uint8_t B) { return Truth(A <= B); }},
    {"Or", [](TBytes16 A, TBytes16 B) { return A | B; }, [](std::uint8_t A, std::uint8_t B) -> std::uint8_t { return A | B; }},
    {"AndNot", AndNot, [](std::uint8_t A, std::uint8_t B) -> std::uint8_t { return ~A & B; }},
    {"Add", [](TBytes16 A, TBytes16 B) { return A + B; }, [](std::uint8_t A, std::uint8_t B) -> std::uint8_t { return A + B; }},
    {"Subtract", [](TBytes16 A, TBytes16 B) { return A - B; }, [](std::uint8_t A, std::uint8_t B) -> std::uint8_t { return A - B; }},
};

// Every pair (A, B) of byte values, 16 pairs to a block, each operand taken
// both from memory (Load16) and as a splat.
TEST(Bytes16, EachOperationMatchesItsDefinitionForEveryPairOfBytes) {
  for (const TOperation& Op : Operations) {
    for (int A = 0; A < 256; ++A) {
      for (int B0 = 0; B0 < 256; B0 += 16) {
        TBlock Right;
        // Sixteen different values per block, such as 0x30 to 0x3F, so that a result landing in
        // the wrong byte shows.
        for (int I = 0; I < 16; ++I) Right[static_cast<std::size_t>(I)] = static_cast<std::uint8_t>(B0 + I);
        const TBlock Got = Bytes(Op.Vector(Splat16(static_cast<char>(A)), Load16(Right.data())));
        for (int I = 0; I < 16; ++I) {
          const auto Want = Op.Byte(static_cast<std::uint8_t>(A), Right[static_cast<std::size_t>(I)]);
          ASSERT_EQ(Got[static_cast<std::size_t>(I)], Want) << Op.Name << " " << A << " " << B0 + I;
        }
      }
    }
  }
}

TEST(Bytes16, MaskTakesTheTopBitOfEachByteInOrder) {
  const struct {
    TBlock Block;
    unsigned Mask;
  } Cases[] = {
      {{}, 0},
      {{0x80}, 1},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF}, 0x8000},
      {{0x7F, 0x80, 0x01, 0xC0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFE, 0x40}, 0x400A},
  };
  for (const auto& Case : Cases) EXPECT_EQ(Mask(Load16(Case.Block.data())), Case.Mask);
  TBlock All;
  All.fill(0x90);
  EXPECT_EQ(Mask(Load16(All.data())), 0xFFFFu);
}

TEST(Bytes16, SumBytesAddsTheSixteenAsUnsigned) {
  TBlock Block;
  // Values run from 250 to 255 and repeat, 4036 in total. Bytes read as signed would sum below
  // zero, and a sum kept in one byte would wrap.
  for (int I = 0; I < 16; ++I) Block[static_cast<std::size_t>(I)] = static_cast<std::uint8_t>(250 + I % 6);
  unsigned Want = 0;
  for (const std::uint8_t B : Block) Want += B;
  EXPECT_EQ(SumBytes(Load16(Block.data())), Want);
  EXPECT_EQ(SumBytes(Zero16()), 0u);
  EXPECT_EQ(SumBytes(Splat16(static_cast<char>(0xFF))), 16u * 255u);
}

TEST(Bytes16, LoadReadsUnalignedBytes) {
  const std::string Text = "_0123456789abcdefghij";
  // At most one of five neighbouring addresses is a multiple of 16. The last load ends at index 19
  // of 21 characters, so it stays inside the text.
  for (std::size_t Offset = 0; Offset < 5; ++Offset) {
    const TBlock Got = Bytes(Load16(Text.data() + Offset));
    for (std::size_t I = 0; I < 16; ++I) EXPECT_EQ(Got[I], static_cast<std::uint8_t>(Text[Offset + I]));
  }
}

TEST(Bytes16, LowestBitIsTheIndexOfTheFirstSetBit) {
  for (unsigned Bit = 0; Bit < 32; ++Bit) {
    EXPECT_EQ(LowestBit(1u << Bit), Bit);
    // Every bit from Bit upwards is set here, so the higher ones must not change the answer:
    // 0xFFFFFFE0 still gives 5.
    EXPECT_EQ(LowestBit(~0u << Bit), Bit);
  }
}

} // namespace
