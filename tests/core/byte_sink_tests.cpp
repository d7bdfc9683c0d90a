// The byte sink every writer appends to, the stream sink the exporter uses,
// and the scan that tells the writers which tokens need escaping.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "export/ByteSearch.h"
#include "export/ByteSink.h"
#include "export/LineCounter.h"
#include "tests/core/tokenizer_support.h"

namespace {

// Bytes that differ from their neighbours, so that a piece copied one byte
// off, or with its ends swapped, shows.
std::string Pattern(std::size_t Size, unsigned Seed) {
  std::string Bytes(Size, '\0');
  for (std::size_t I = 0; I < Size; ++I) Bytes[I] = static_cast<char>((I * 7 + Seed * 31 + 1) % 251);
  return Bytes;
}

// Every piece length the append copies its own way (nothing, 1 to 3, 4 to 7,
// 8 to 15, 16 to 32, longer), the lengths on each side of a change of way, and
// pieces that fill or pass a whole block.
const std::vector<std::size_t> PieceSizes = {0,  1,  2,  3,   4,   5,   7,   8,   9,
                                             15, 16, 17, 31,  32,  33,  63,  64,  65,
                                             TByteSink::BlockSize - 1, TByteSink::BlockSize,
                                             TByteSink::BlockSize + 1, 3 * TByteSink::BlockSize + 5};

TEST(ByteSink, EveryPieceSizeArrivesWholeAtEveryPlaceInTheBlock) {
  // Offsets put each piece at the start of the block, in its middle, and
  // across its end.
  for (const std::size_t Offset : {std::size_t{0}, std::size_t{1}, std::size_t{5000}, TByteSink::BlockSize - 3}) {
    for (const std::size_t Size : PieceSizes) {
      SCOPED_TRACE("offset " + std::to_string(Offset) + ", size " + std::to_string(Size));
      const std::string Before = Pattern(Offset, 1);
      const std::string Piece = Pattern(Size, 2);
      const std::string After = Pattern(Size % 40, 3);
      TMemorySink Sink;
      Sink.Append(Before);
      Sink.Append(Piece);
      Sink.Append(After);
      EXPECT_TRUE(Sink.Bytes() == Before + Piece + After);
    }
  }
}

TEST(ByteSink, TwoPiecesInOneCallEqualTwoAppends) {
  for (const std::size_t Offset : {std::size_t{0}, TByteSink::BlockSize - 10}) {
    for (const std::size_t First : PieceSizes) {
      for (const std::size_t Second : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{12}, std::size_t{40}}) {
        SCOPED_TRACE(std::to_string(Offset) + " " + std::to_string(First) + " " + std::to_string(Second));
        const std::string Before = Pattern(Offset, 4);
        const std::string A = Pattern(First, 5);
        const std::string B = Pattern(Second, 6);
        TMemorySink Sink;
        Sink.Append(Before);
        Sink.Append(A, B);
        Sink.Put('!');
        EXPECT_TRUE(Sink.Bytes() == Before + A + B + "!");
      }
    }
  }
}

// The writers append empty pieces all the time (a kind with no markup, a
// token without bytes), and such a piece may point nowhere: copying zero
// bytes from a null pointer is undefined, and the sanitizer run stops at it.
TEST(ByteSink, EmptyPiecesThatPointNowhereAddNothing) {
  TMemorySink Sink;
  Sink.Append(std::string_view());
  Sink.Append(std::string_view(), std::string_view());
  Sink.Append("ab", std::string_view());
  Sink.Append(std::string_view(), "cd");
  Sink.Append(std::string(TByteSink::BlockSize - 4, 'x'));
  Sink.Append(std::string_view()); // with the block full
  Sink.Append(std::string_view(), std::string_view());
  EXPECT_EQ(Sink.Bytes(), "abcd" + std::string(TByteSink::BlockSize - 4, 'x'));
}

TEST(ByteSink, RefusedBlockRaisesTheDestinationsErrorAndKeepsAPrefix) {
  const std::string Text = Pattern(3 * TByteSink::BlockSize, 7);
  for (const std::size_t Capacity : {std::size_t{0}, std::size_t{10}, TByteSink::BlockSize, 2 * TByteSink::BlockSize + 1}) {
    SCOPED_TRACE(Capacity);
    TLimitedSink Sink(Capacity);
    try {
      for (std::size_t At = 0; At < Text.size(); At += 100) Sink.Append(std::string_view(Text).substr(At, 100));
      Sink.Flush();
      ADD_FAILURE() << "no error";
    } catch (const EStreamError& Error) {
      EXPECT_EQ(Error.FileName(), "out.txt");
      EXPECT_EQ(Error.Reason(), "No space left on device");
      EXPECT_STREQ(Error.what(), "Cannot write file \"out.txt\". No space left on device");
    }
    EXPECT_TRUE(Sink.Stored() == Text.substr(0, Capacity));
  }
}

// Against the plain answer: random texts, cut into pieces in order with
// gaps between them, as tokens lie in a text with line breaks between lines.
TEST(SpecialScan, AgreesWithLookingAtEveryByte) {
  std::mt19937 Random(20261223);
  const std::string Alphabet = "ab {}\\\"&<>x";
  for (int Round = 0; Round < 300; ++Round) {
    std::string Text(std::uniform_int_distribution<std::size_t>(0, 400)(Random), ' ');
    // Some texts have no special byte at all, some one every few bytes.
    const std::size_t Letters = Round % 3 == 0 ? 2 : Alphabet.size();
    for (char& C : Text) C = Alphabet[std::uniform_int_distribution<std::size_t>(0, Letters - 1)(Random)];
    TSpecialScan<'{', '}', '\\'> Scan(Text);
    std::size_t At = 0;
    while (At < Text.size()) {
      const std::size_t Gap = std::uniform_int_distribution<std::size_t>(0, 2)(Random);
      At = std::min(At + Gap, Text.size());
      const std::size_t Length = std::uniform_int_distribution<std::size_t>(0, 40)(Random);
      const std::string_view Piece = std::string_view(Text).substr(At, Length);
      const bool Plain = Piece.find_first_of("{}\\") == std::string_view::npos;
      ASSERT_EQ(Scan.Clean(Piece), Plain) << "round " << Round << ", piece at " << At << " \"" << Piece << "\"";
      At += Piece.size();
    }
  }
}

// The digits stepped in place against the number written afresh, through
// every carry: at the start, across the nines of each width, near the
// largest 64-bit numbers and one step past the largest.
TEST(LineCounter, StepsAsTheNumberWritesOut) {
  const std::uint64_t Largest = ~std::uint64_t{0};
  for (const std::uint64_t First : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{8}, std::uint64_t{95},
                                    std::uint64_t{999990}, std::uint64_t{4294967290}, Largest - 1200}) {
    TLineCounter Counter(First);
    for (std::uint64_t Step = 0; Step <= 1200; ++Step, Counter.Next())
      ASSERT_EQ(Counter.Text(), std::to_string(First + Step)) << "from " << First;
  }
  TLineCounter Counter(Largest);
  ASSERT_EQ(Counter.Text(), std::to_string(Largest));
  Counter.Next();
  EXPECT_EQ(Counter.Text(), "18446744073709551616");
}

} // namespace
