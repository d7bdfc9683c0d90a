// Which character set a document is read in, and the Windows-1252 table
// both ways.

#include <gtest/gtest.h>

#include <string>

#include "export/TextEncoding.h"

namespace {

struct TEncodingCase {
  const char* Name;
  std::string Text;
  TTextEncoding Encoding;
};

class DetectTextEncodingTest : public ::testing::TestWithParam<TEncodingCase> {};

TEST_P(DetectTextEncodingTest, AsTheViewerReadsIt) {
  EXPECT_EQ(DetectTextEncoding(TSourceText::FromText(GetParam().Text)), GetParam().Encoding);
}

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

TEST(Windows1252, EveryByteComesBackFromItsCharacter) {
  for (int Byte = 0; Byte < 256; ++Byte)
    EXPECT_EQ(UnicodeToCp1252(Cp1252ToUtf16(static_cast<unsigned char>(Byte))), Byte) << Byte;
  EXPECT_EQ(static_cast<std::uint32_t>(Cp1252ToUtf16(0x80)), 0x20ACu);
  EXPECT_EQ(static_cast<std::uint32_t>(Cp1252ToUtf16(0x9F)), 0x0178u);
  EXPECT_EQ(static_cast<std::uint32_t>(Cp1252ToUtf16(0xE9)), 0x00E9u);
  // Characters the code page lacks.
  for (const char32_t Code : {U'\u0100', U'\u2192', U'\U0001F600', U'\u0080'}) EXPECT_EQ(UnicodeToCp1252(Code), std::nullopt) << static_cast<std::uint32_t>(Code);
}

} // namespace
