// Which character set a document is read in, and the Windows-1252 table
// both ways.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "export/OutputCharset.h"

namespace {

struct TEncodingCase {
  // Ends up in the test's name, where googletest accepts letters, digits and underscores and
  // refuses a repeated name.
  const char* Name;
  // Built from a plain literal in the rows below, so a zero byte would cut the text short there.
  std::string Text;
  TTextEncoding Encoding;
};

class DetectTextEncodingTest : public ::testing::TestWithParam<TEncodingCase> {};

TEST_P(DetectTextEncodingTest, AsTheViewerReadsIt) {
  EXPECT_EQ(DetectTextEncoding(TSourceText::FromText(GetParam().Text)), GetParam().Encoding);
}

// The rows sit on the edges of UTF-8: F4 8F BF BF is U+10FFFF, the last character, and F4 90 80 80
// would be the number after it. One bad sequence decides for the whole text: C3 A9 on the first
// line is valid, yet FF on the second makes it Windows-1252.
INSTANTIATE_TEST_SUITE_P(
    Cases, DetectTextEncodingTest,
    ::testing::Values(TEncodingCase{"Empty", "", TTextEncoding::Ascii},
                      TEncodingCase{"Ascii", "begin\r\nend.\r\n", TTextEncoding::Ascii},
                      TEncodingCase{"ControlBytesAreAscii", "a\x01\x7F\t", TTextEncoding::Ascii},
                      TEncodingCase{"TwoByte", "caf\xC3\xA9", TTextEncoding::Utf8},
                      TEncodingCase{"ThreeByte", "\xE2\x82\xAC 5", TTextEncoding::Utf8},
                      TEncodingCase{"FourByte", "\xF0\x9F\x98\x80", TTextEncoding::Utf8},
                      TEncodingCase{"HighestCharacter", "\xF4\x8F\xBF\xBF", TTextEncoding::Utf8},
                      TEncodingCase{"Latin1Byte", "ok\ncaf\xE9", TTextEncoding::Windows1252},
                      TEncodingCase{"SplitAcrossLines", "\xC3\n\xA9", TTextEncoding::Windows1252},
                      TEncodingCase{"CutAtTheEnd", "ab\xE2\x82", TTextEncoding::Windows1252},
                      TEncodingCase{"Overlong", "\xC0\xAF", TTextEncoding::Windows1252},
                      TEncodingCase{"OverlongThreeByte", "\xE0\x80\xAF", TTextEncoding::Windows1252},
                      TEncodingCase{"Surrogate", "\xED\xA0\x80", TTextEncoding::Windows1252},
                      TEncodingCase{"PastMaximum", "\xF4\x90\x80\x80", TTextEncoding::Windows1252},
                      TEncodingCase{"StrayContinuation", "a\x80", TTextEncoding::Windows1252},
                      TEncodingCase{"ValidThenInvalidLine", "\xC3\xA9\n\xFF", TTextEncoding::Windows1252}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Lines laid back to back from a list have no break between them, so a
// sequence whose bytes lie on two of them would read as one character of
// the buffer; it must not, as with a break between the lines.
TEST(DetectTextEncoding, LinesFromAListAreCheckedOneByOne) {
  EXPECT_EQ(DetectTextEncoding(TSourceText(TStrings{"a\xC3", "\xA9" "b"})), TTextEncoding::Windows1252);
  EXPECT_EQ(DetectTextEncoding(TSourceText(TStrings{"x", "a\xE2\x82", "\xAC"})), TTextEncoding::Windows1252);
  EXPECT_EQ(DetectTextEncoding(TSourceText(TStrings{"a\xC3\xA9", "b"})), TTextEncoding::Utf8);
  EXPECT_EQ(DetectTextEncoding(TSourceText(TStrings{"caf\xC3\xA9"})), TTextEncoding::Utf8);
  EXPECT_EQ(DetectTextEncoding(TSourceText(TStrings{"caf\xE9"})), TTextEncoding::Windows1252);
}

// The lines' bytes at the places a pass over the whole text and a check
// per line could part: sequences cut where lines made from strings meet
// back to back (no break between them), lines beyond ASCII next to each
// other and thousands of lines apart, an empty line, the last line; each
// set as strings, as a text with every kind of break and without a line
// table. The answer is the one of a check line by line.
TEST(DetectTextEncoding, LineByLineWhereverTheLinesLie) {
  const std::string Far(3000, '\n');
  const std::vector<std::vector<std::string>> Sets = {
      {"caf\xC3", "\xA9"},
      {"ok", "\xE2\x82", "\xAC"},
      {"\xF0\x9F\x98", "\x80x"},
      {"\xC3\xA9", "\xC3\xA9", "", "\xE2\x82\xAC"},
      {"\xC3\xA9", "x", "\xC3"},
      {"a", "\xE9", "b"},
      {"\xC3\xA9", "ascii", "\xFF"},
  };
  std::vector<std::vector<std::string>> Cases = Sets;
  // The same lines far from the start, together and with thousands of
  // ASCII lines between them.
  for (const auto& Set : Sets) {
    std::vector<std::string> Together(2500, "begin end;"), Spread(2500, "begin end;");
    Together.insert(Together.end(), Set.begin(), Set.end());
    for (const std::string& Line : Set) {
      Spread.push_back(Line);
      Spread.insert(Spread.end(), 4100, "x := 1;");
    }
    Cases.push_back(Together);
    Cases.push_back(Spread);
  }
  for (const auto& Lines : Cases) {
    bool Ascii = true, Utf8 = true;
    for (const std::string& Line : Lines) {
      Ascii = Ascii && IsAscii(Line);
      Utf8 = Utf8 && IsValidUtf8(Line);
    }
    const TTextEncoding Expected = Ascii ? TTextEncoding::Ascii : Utf8 ? TTextEncoding::Utf8 : TTextEncoding::Windows1252;
    SCOPED_TRACE(Lines.size() < 10 ? Lines[0] + " ..." : Lines[2500] + " ... (" + std::to_string(Lines.size()) + " lines)");
    EXPECT_EQ(DetectTextEncoding(TSourceText(Lines)), Expected);
    for (const std::string_view Break : {"\n", "\r\n", "\r"}) {
      std::string Text;
      for (const std::string& Line : Lines) Text.append(Line).append(Break);
      EXPECT_EQ(DetectTextEncoding(TSourceText::FromText(Text)), Expected) << "with breaks";
      TFileBuffer Bytes(new char[Text.size() + TSourceText::Padding]);
      std::memcpy(Bytes.get(), Text.data(), Text.size());
      EXPECT_EQ(DetectTextEncoding(TSourceText::WithoutLineTable(std::move(Bytes), Text.size())), Expected)
          << "without a line table";
    }
  }
}

// Random texts of up to some thousands of lines made from strings (back to
// back), their characters beyond ASCII few or many, near or far apart, now
// and then one cut by a line end or a stray byte: the answer of a check
// line by line.
TEST(DetectTextEncoding, RandomLinesAsTheCheckLineByLine) {
  std::mt19937 Random(20270102);
  const std::string_view Pieces[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC3", "\xA9", "\xE2\x82", "\xFF"};
  for (int Round = 0; Round < 300; ++Round) {
    const std::size_t LineCount = std::uniform_int_distribution<std::size_t>(1, Round % 3 == 0 ? 6000 : 40)(Random);
    // One line in Sparse holds a character beyond ASCII, one such in Broken a bad one.
    const unsigned Sparse = std::uniform_int_distribution<unsigned>(1, Round % 3 == 0 ? 2000 : 8)(Random);
    const unsigned Broken = std::uniform_int_distribution<unsigned>(1, 60)(Random);
    TStrings Lines;
    bool Ascii = true, Utf8 = true;
    for (std::size_t I = 0; I < LineCount; ++I) {
      std::string Line(std::uniform_int_distribution<std::size_t>(0, 40)(Random), 'x');
      if (Random() % Sparse == 0) {
        const std::size_t At = std::uniform_int_distribution<std::size_t>(0, Line.size())(Random);
        const std::string_view Piece = Pieces[Random() % Broken == 0 ? 3 + Random() % 4 : Random() % 3];
        Line.insert(At, Piece);
      }
      Ascii = Ascii && IsAscii(Line);
      Utf8 = Utf8 && IsValidUtf8(Line);
      Lines.push_back(std::move(Line));
    }
    const TTextEncoding Expected = Ascii ? TTextEncoding::Ascii : Utf8 ? TTextEncoding::Utf8 : TTextEncoding::Windows1252;
    ASSERT_EQ(DetectTextEncoding(TSourceText(Lines)), Expected) << "round " << Round;
  }
}

// The way there and back can only hold for all 256 bytes if no two share a character, so bytes the
// code page leaves undefined need one of their own too.
TEST(Windows1252, EveryByteComesBackFromItsCharacter) {
  for (int Byte = 0; Byte < 256; ++Byte)
    EXPECT_EQ(UnicodeToCp1252(Cp1252ToUtf16(static_cast<unsigned char>(Byte))), Byte) << Byte;
  // 80 and 9F are the ends of the range where the code page departs from Latin-1; E9 lies above it
  // and keeps its number.
  EXPECT_EQ(static_cast<std::uint32_t>(Cp1252ToUtf16(0x80)), 0x20ACu);
  EXPECT_EQ(static_cast<std::uint32_t>(Cp1252ToUtf16(0x9F)), 0x0178u);
  EXPECT_EQ(static_cast<std::uint32_t>(Cp1252ToUtf16(0xE9)), 0x00E9u);
  // Characters the code page lacks.
  for (const char32_t Code : {U'\u0100', U'\u2192', U'\U0001F600', U'\u0080'}) EXPECT_EQ(UnicodeToCp1252(Code), std::nullopt) << static_cast<std::uint32_t>(Code);
}

} // namespace
