// The RTF document's characters beyond ASCII and its layout options: font,
// size, line numbers, backgrounds and tab stops.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "export/RtfExport.h"
#include "tests/core/export_test_support.h"

namespace {

// Runs Text through the whole RTF writer into memory and returns every byte of the document. The
// text is first split into lines, so a case may contain its own line breaks.
std::string Rtf(std::string_view Text, const TDocumentOptions& Options = {},
                const TStyleTable& Styles = DefaultStyles()) {
  TMemorySink Out;
  WriteRtf(TSourceText::FromText(Text), Out, Styles, Options);
  return Out.Bytes();
}

// The writer ends its rows with CR LF: the header, the color table, then one row for each source
// line. The break at the very end adds no element, so a one-line text gives exactly three.
std::vector<std::string> SplitCrLf(std::string_view Text) { return SplitLines(Text, "\r\n"); }

const std::string AsciiHeader = "{\\rtf1\\ansi\\deff0\\deflang1033{\\fonttbl{\\f0\\fmodern Courier New;}}";
// Expected as soon as the text holds a byte above 0x7F: it names the code page in which the \'xx
// escapes are to be read.
const std::string CodePageHeader = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fmodern Courier New;}}";
// The position of an entry is the number after \cf: 0 default, 1 reserved word, 2 string, 3
// number, 4 comment, 5 asm, 6 symbol, 7 directive.
const std::string DefaultColorTable =
    "{\\colortbl \\red0\\green0\\blue0;\\red0\\green0\\blue0;\\red51\\green51\\blue255;\\red0\\green153\\blue0;"
    "\\red0\\green0\\blue153;\\red204\\green0\\blue0;\\red0\\green0\\blue0;\\red0\\green153\\blue0;}";
const std::string Start = "\\viewkind4\\uc1\\pard\\f0\\fs20\\cf0 ";

struct TCharacterCase {
  const char* Name;
  std::string Text;       // one line
  std::string Body;       // the document's third line
};

class RtfCharacters : public ::testing::TestWithParam<TCharacterCase> {};

TEST_P(RtfCharacters, ReachTheReaderAsTheViewerShowsThem) {
  const std::vector<std::string> Lines = SplitCrLf(Rtf(GetParam().Text));
  ASSERT_EQ(Lines.size(), 3u);
  // Without the cast a signed char such as \xE9 would be negative and pass for ASCII.
  const bool Ascii = std::all_of(GetParam().Text.begin(), GetParam().Text.end(),
                                 [](char C) { return static_cast<unsigned char>(C) < 0x80; });
  EXPECT_EQ(Lines[0], Ascii ? AsciiHeader : CodePageHeader);
  EXPECT_EQ(Lines[1], DefaultColorTable);
  EXPECT_EQ(Lines[2], Start + GetParam().Body);
}

// A character takes its Windows-1252 byte as the fallback, or a question mark if it has none.
// U+1F600 becomes the surrogates D83D and DE00: 55357 - 65536 = -10179 and 56832 - 65536 = -8704,
// each with a fallback of its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, RtfCharacters,
    ::testing::Values(
        TCharacterCase{"AsciiAsAlways", "{ x\\y }", "\\cf4\\b \\{ x\\\\y \\}}"},
        TCharacterCase{"Windows1252Bytes", "{ caf\xE9 \x80\xFF }", "\\cf4\\b \\{ caf\\'e9 \\'80\\'ff \\}}"},
        TCharacterCase{"Utf8WithCodePageFallback", "{ caf\xC3\xA9 \xE2\x82\xAC }", "\\cf4\\b \\{ caf\\u233\\'e9 \\u8364\\'80 \\}}"},
        TCharacterCase{"Utf8WithoutFallback", "{ \xE2\x86\x92 }", "\\cf4\\b \\{ \\u8594? \\}}"},
        // Past U+7FFF the number is the UTF-16 unit as a signed 16-bit value.
        TCharacterCase{"Utf8AboveSignedRange", "{ \xEA\xB0\x80 }", "\\cf4\\b \\{ \\u-21504? \\}}"},
        TCharacterCase{"Utf8PastTheBasicPlane", "{ \xF0\x9F\x98\x80 }", "\\cf4\\b \\{ \\u-10179?\\u-8704? \\}}"},
        // Outside strings and comments each byte is a token of its own:
        // the character is whole all the same.
        TCharacterCase{"Utf8CutIntoTokens", "caf\xC3\xA9", "caf\\b \\u233\\'e9}"},
        TCharacterCase{"Windows1252InAnIdentifierPosition", "x\xE9y", "x\\b \\'e9\\b0 y}"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// C3 and A9 would be one UTF-8 character if they were adjacent. The break parts them, so each is
// escaped as a single byte, and the comment's format is closed before the break and opened again
// after \par.
TEST(RtfCharacters, SequenceCutByALineBreakIsWindows1252) {
  const std::vector<std::string> Lines = SplitCrLf(Rtf("{ \xC3\n\xA9 }"));
  ASSERT_EQ(Lines.size(), 4u);
  EXPECT_EQ(Lines[0], CodePageHeader);
  EXPECT_EQ(Lines[2], Start + "\\cf4\\b \\{ \\'c3\\cf0\\b0 ");
  EXPECT_EQ(Lines[3], "\\par \\cf4\\b \\'a9 \\}}");
}

TEST(RtfFont, NameAndSizeInTheirPlaces) {
  TDocumentOptions Options;
  Options.FontName = "DejaVu Sans Mono";
  // Half points allow 10.5 points, which goes into the body's \fs21, while the name goes into the
  // header's font table.
  Options.FontHalfPoints = 21;
  const std::vector<std::string> Lines = SplitCrLf(Rtf("x", Options));
  ASSERT_EQ(Lines.size(), 3u);
  EXPECT_EQ(Lines[0], "{\\rtf1\\ansi\\deff0\\deflang1033{\\fonttbl{\\f0\\fmodern DejaVu Sans Mono;}}");
  EXPECT_EQ(Lines[2], "\\viewkind4\\uc1\\pard\\f0\\fs21\\cf0 x}");
}

struct TNumberCase {
  const char* Name;
  std::uint32_t Start;
  std::string Text;
  std::vector<std::string> Body; // from the third line on
};

class RtfLineNumbers : public ::testing::TestWithParam<TNumberCase> {};

TEST_P(RtfLineNumbers, OpenEveryParagraph) {
  TDocumentOptions Options;
  Options.LineNumbers = true;
  Options.LineStart = GetParam().Start;
  const std::vector<std::string> Lines = SplitCrLf(Rtf(GetParam().Text, Options));
  // The range below starts at begin() + 2, which needs two elements to be valid.
  ASSERT_GE(Lines.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(Lines.begin() + 2, Lines.end()), GetParam().Body);
}

// Numbers stand in the default format, before the line's first switch, even inside a comment. Two
// lines from 9 end at 10, so 9 gets a leading blank. Empty text still yields two rows, but neither
// has a number.
INSTANTIATE_TEST_SUITE_P(
    Cases, RtfLineNumbers,
    ::testing::Values(
        TNumberCase{"FromOne", 1, "begin\n\nend", {Start + "1 \\b begin\\b0 ", "\\par 2 ", "\\par 3 \\b end}"}},
        // Right-aligned to the widest number, which here has two digits.
        TNumberCase{"AlignedToTheWidest", 9, "a\nb", {Start + " 9 a", "\\par 10 b}"}},
        TNumberCase{"CommentGoesOnAfterTheNumber", 1, "{ a\nb }",
                    {Start + "1 \\cf4\\b \\{ a\\cf0\\b0 ", "\\par 2 \\cf4\\b b \\}}"}},
        TNumberCase{"NoLinesNoNumber", 1, "", {Start, "\\par }"}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// With eight foregrounds at 0 to 7, a background's index is its style's foreground index plus 8:
// comment 4 + 8 = 12, string 2 + 8 = 10.
TEST(RtfBackgrounds, ShadingWhereTheStyleDiffersFromTheDefault) {
  TDocumentOptions Options;
  Options.Backgrounds = true;
  TStyleTable Styles = DefaultStyles();
  Styles[siStr].BkColor = 0x0000FF; // a red background for strings
  const std::vector<std::string> Lines = SplitCrLf(Rtf("{c} x 'a' begin\nx", Options, Styles));
  ASSERT_EQ(Lines.size(), 4u);
  // The backgrounds follow the foregrounds in the same order.
  EXPECT_EQ(Lines[1], "{\\colortbl \\red0\\green0\\blue0;\\red0\\green0\\blue0;\\red51\\green51\\blue255;"
                      "\\red0\\green153\\blue0;\\red0\\green0\\blue153;\\red204\\green0\\blue0;\\red0\\green0\\blue0;"
                      "\\red0\\green153\\blue0;\\red255\\green255\\blue255;\\red255\\green255\\blue255;"
                      "\\red255\\green0\\blue0;\\red255\\green255\\blue255;\\red233\\green233\\blue224;"
                      "\\red255\\green255\\blue255;\\red255\\green255\\blue255;\\red224\\green255\\blue224;}");
  // The comment and the string get their shading; the identifier between
  // them goes back to the default's, and the reserved word takes its own
  // (white) entry.
  EXPECT_EQ(Lines[2], Start +
                          "\\cf4\\b\\chshdng0\\chcbpat12\\cb12 \\{c\\} \\cf0\\b0\\chshdng0\\chcbpat8\\cb8 x "
                          "\\cf2\\b\\chshdng0\\chcbpat10\\cb10 'a' \\cf1\\chshdng0\\chcbpat9\\cb9 begin\\b0 ");
  // No shading is written here: the white behind "begin" equals the default's, so only its bold
  // had to end on the line before.
  EXPECT_EQ(Lines[3], "\\par x}");
}

TEST(RtfBackgrounds, NoneWithoutTheOption) {
  TStyleTable Styles = DefaultStyles();
  Styles[siStr].BkColor = 0x0000FF;
  const std::string Document = Rtf("{c} 'a'", {}, Styles);
  EXPECT_EQ(Document.find("\\cb"), std::string::npos);
  // A search of its own is needed, as "\cb" does not occur within "\chcbpat".
  EXPECT_EQ(Document.find("\\chcbpat"), std::string::npos);
  EXPECT_EQ(SplitCrLf(Document)[1], DefaultColorTable);
}

// Columns count from the start of the source line, not from the number: the first tab gives four
// blanks after "1 ". In the second line the brace and the two-byte character fill two columns, so
// the tab gives two blanks; counting bytes would give one.
TEST(RtfTabWidth, BlanksUpToTheStop) {
  TDocumentOptions Options;
  Options.TabWidth = 4;
  Options.LineNumbers = true;
  const std::vector<std::string> Lines = SplitCrLf(Rtf("\tx\n{\xC3\xA9\t}", Options));
  ASSERT_EQ(Lines.size(), 4u);
  EXPECT_EQ(Lines[2], Start + "1     x");
  EXPECT_EQ(Lines[3], "\\par 2 \\cf4\\b \\{\\u233\\'e9  \\}}");
}

} // namespace
