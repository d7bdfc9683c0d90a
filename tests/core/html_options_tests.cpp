// The HTML page's layout options and its character set: line numbers and
// anchors, fragments, inline styles, the style sheet alone, the font and
// tab stops.

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "export/HtmlExport.h"
#include "tests/core/export_test_support.h"

namespace {

// Renders small sources to HTML in memory and compares the result with what each layout option
// should add or change. The helpers at the top render a page, cut out its pre block and split it
// at CR LF. Tables cover line prefixes, gutter width, character sets and tab stops. Other tests
// hold one output against another: a fragment must equal the full page's block, the separate sheet
// the page's own sheet, and an inline page the class page with its declarations moved into the
// elements.
std::string Html(std::string_view Text, const TDocumentOptions& Options, std::string_view Title = "T.pas",
                 const TStyleTable& Styles = DefaultStyles()) {
  TMemorySink Out;
  WriteHtml(TSourceText::FromText(Text), Out, Title, Styles, Options);
  return Out.Bytes();
}

std::vector<std::string> SplitCrLf(std::string_view Text) { return SplitLines(Text, "\r\n"); }

// The <pre> block of a page, from its opening line to "</pre>" and its line end.
std::string Block(const std::string& Page) {
  const std::size_t Start = Page.find("<pre");
  const std::size_t End = Page.find("</pre>\r\n");
  if (Start == std::string::npos || End == std::string::npos) return "no block in:\n" + Page;
  // The 8 is the closing tag's six characters plus CR LF, so the block keeps its last line end.
  return Page.substr(Start, End + 8 - Start);
}

// The lines between the block's opening line and "</pre>".
std::vector<std::string> Body(const std::string& Page) {
  std::vector<std::string> Lines = SplitCrLf(Block(Page));
  // With fewer than two lines the range below would run backwards. Exactly two, the opening and
  // the closing, give an empty list, the right answer for a source without lines.
  if (Lines.size() < 2) return {"no body in:\n" + Page};
  return std::vector<std::string>(Lines.begin() + 1, Lines.end() - 1);
}

// Start is the number of the first line, so the last line's number is Start plus the line count
// minus one.
TDocumentOptions Numbers(std::uint32_t Start = 1) {
  TDocumentOptions Options;
  Options.LineNumbers = true;
  Options.LineStart = Start;
  return Options;
}

TDocumentOptions Anchors(std::uint32_t Start = 1) {
  TDocumentOptions Options;
  Options.Anchors = true;
  Options.LineStart = Start;
  return Options;
}

// The number stands only in attributes: the span has no text, and the sheet's ::before rule shows
// data-line. The id makes a numbered line a link target too, without Anchors being set.
std::string Gutter(int Line) {
  const std::string N = std::to_string(Line);
  return "<span id=\"L" + N + "\" class=\"gutter\" data-line=\"" + N + "\"></span>";
}

struct TPrefixCase {
  const char* Name;
  TDocumentOptions Options;
  std::string Text;
  std::vector<std::string> Body;
};

class HtmlLinePrefix : public ::testing::TestWithParam<TPrefixCase> {};

TEST_P(HtmlLinePrefix, OpensEveryLine) {
  EXPECT_EQ(Body(Html(GetParam().Text, GetParam().Options)), GetParam().Body);
}

// An empty line still gets its gutter, while an empty source has no lines and gets none. LineStart
// takes effect only together with numbers or anchors; set to 7 by itself it leaves the body as it
// was.
INSTANTIATE_TEST_SUITE_P(
    Cases, HtmlLinePrefix,
    ::testing::Values(
        TPrefixCase{"NumbersCountFromOne", Numbers(), "a\n\nb", {Gutter(1) + "a", Gutter(2), Gutter(3) + "b"}},
        TPrefixCase{"NumbersFromLineStart", Numbers(98), "a\nb\nc", {Gutter(98) + "a", Gutter(99) + "b", Gutter(100) + "c"}},
        TPrefixCase{"NumbersFromZero", Numbers(0), "a", {Gutter(0) + "a"}},
        TPrefixCase{"NumberBeforeTheFirstSpan", Numbers(), "begin", {Gutter(1) + "<span class=\"reserved\">begin</span>"}},
        // The comment's span is closed before the line end and opened again
        // after the next line's number, never around it.
        TPrefixCase{"CommentOverTwoLines", Numbers(), "{ a\nb }",
                    {Gutter(1) + "<span class=\"comment\">{ a</span>", Gutter(2) + "<span class=\"comment\">b }</span>"}},
        TPrefixCase{"AnchorsWithoutNumbers", Anchors(), "x\ny", {"<span id=\"L1\"></span>x", "<span id=\"L2\"></span>y"}},
        TPrefixCase{"AnchorsFromLineStart", Anchors(41), "x", {"<span id=\"L41\"></span>x"}},
        TPrefixCase{"LineStartAloneAddsNothing", [] { TDocumentOptions O; O.LineStart = 7; return O; }(), "x", {"x"}},
        TPrefixCase{"NoLinesNoNumbers", Numbers(), "", {}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The gutter is as wide as the largest number's digits, set on the block so
// that one style sheet fits every page.
struct TWidthCase {
  const char* Name;
  std::uint32_t Start;
  int Lines;
  int Digits;
};

class HtmlGutterWidth : public ::testing::TestWithParam<TWidthCase> {};

TEST_P(HtmlGutterWidth, FollowsTheLastNumber) {
  std::string Text;
  // The final line feed ends the last line and does not begin another: nine repetitions must count
  // as nine lines, or the NineLines case would need two digits.
  for (int I = 0; I < GetParam().Lines; ++I) Text += "x\n";
  const std::vector<std::string> Lines = SplitCrLf(Block(Html(Text, Numbers(GetParam().Start))));
  EXPECT_EQ(Lines.front(), "<pre class=\"default\" style=\"--gutter-digits: " + std::to_string(GetParam().Digits) + "\">");
}

// Six lines from 95 end at 95 + 6 - 1 = 100 and need three digits; five end at 99 and need two.
// Without lines the width is still one digit.
INSTANTIATE_TEST_SUITE_P(Cases, HtmlGutterWidth,
                         ::testing::Values(TWidthCase{"NineLines", 1, 9, 1}, TWidthCase{"TenLines", 1, 10, 2},
                                           TWidthCase{"CrossingAHundred", 95, 6, 3},
                                           TWidthCase{"EndingBeforeAHundred", 95, 5, 2},
                                           TWidthCase{"NoLines", 1, 0, 1}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(HtmlLinePrefix, InlineNumbersAreTextInAStyledBox) {
  TDocumentOptions Options = Numbers(9);
  // A style attribute cannot carry a ::before rule, so the number has to be real text inside the
  // span here, and the width is written out instead of going through the gutter variable.
  Options.InlineStyles = true;
  const std::vector<std::string> Lines = Body(Html("a\nb", Options));
  ASSERT_EQ(Lines.size(), 2u);
  // Both boxes are two digits wide, as the tenth line needs.
  const std::regex Box("<span id=\"L(\\d+)\" style=\"display: inline-block;[^\"]* width: 2ch; color: #000000;\">(\\d+)</span>(.*)");
  std::smatch Match;
  ASSERT_TRUE(std::regex_match(Lines[0], Match, Box)) << Lines[0];
  EXPECT_EQ(Match[1], "9");
  EXPECT_EQ(Match[2], "9");
  EXPECT_EQ(Match[3], "a");
  ASSERT_TRUE(std::regex_match(Lines[1], Match, Box)) << Lines[1];
  EXPECT_EQ(Match[2], "10");
}

// Options whose block and style sheet must agree with the page around them.
const std::vector<std::pair<const char*, TDocumentOptions>> OptionSets = {
    {"Plain", {}},
    {"Numbers", Numbers(5)},
    {"Anchors", Anchors()},
    {"Inline", [] { TDocumentOptions O; O.InlineStyles = true; return O; }()},
    {"InlineNumbers", [] { TDocumentOptions O = Numbers(); O.InlineStyles = true; return O; }()},
    {"Font", [] { TDocumentOptions O; O.FontName = "Fira Code"; return O; }()},
    {"Tabs", [] { TDocumentOptions O; O.TabWidth = 4; return O; }()},
};
// One sample brings together what the options may disturb: a comment over two lines with a UTF-8
// character, a tab, a character that must be escaped, a directive and an empty last line.
const std::string Sample = "unit U;\n{ caf\xC3\xA9\n  x }\tbegin x := 'a<b'; {$R+} end.\n\n";

TEST(HtmlFragment, IsThePagesBlockAlone) {
  for (const auto& [Name, Options] : OptionSets) {
    SCOPED_TRACE(Name);
    TDocumentOptions Fragment = Options;
    Fragment.Fragment = true;
    const std::string Page = Html(Sample, Options);
    EXPECT_EQ(Html(Sample, Fragment), Block(Page));
    EXPECT_EQ(Html("", Fragment), Block(Html("", Options)));
  }
}

TEST(HtmlStyleSheet, IsThePagesSheetAlone) {
  TStyleTable Styles = DefaultStyles();
  Styles[siStr] = Styles[siDefault];   // no class line for strings
  Styles[siNum].Italic = true;
  for (const auto& [Name, Options] : OptionSets) {
    // With inline styles the page has no sheet to compare with.
    if (Options.InlineStyles) continue;
    SCOPED_TRACE(Name);
    const std::string Page = Html(Sample, Options, "T", Styles);
    const std::string Open = "<STYLE type=\"text/css\">\t<!--\r\n";
    // Both marks lie outside the compared range: the separate sheet holds the rules alone, without
    // the style element or the comment signs around them.
    const std::size_t From = Page.find(Open) + Open.size();
    const std::size_t To = Page.find("--> </STYLE>");
    TMemorySink Sheet;
    WriteHtmlStyleSheet(Sheet, Styles, Options);
    EXPECT_EQ(Sheet.Bytes(), Page.substr(From, To - From));
  }
}

TEST(HtmlStyleSheet, GutterRulesOnlyWithNumbers) {
  TMemorySink Plain, WithNumbers;
  WriteHtmlStyleSheet(Plain, DefaultStyles(), {});
  WriteHtmlStyleSheet(WithNumbers, DefaultStyles(), Numbers());
  EXPECT_EQ(Plain.Bytes().find(".gutter"), std::string::npos);
  const std::string Sheet = WithNumbers.Bytes();
  // The gutter rules are appended, so the sheet with numbers begins with the plain one unchanged.
  // This must hold before the remainder is cut off at the plain sheet's length.
  ASSERT_EQ(Sheet.substr(0, Plain.Bytes().size()), Plain.Bytes());
  const std::vector<std::string> Extra = SplitCrLf(Sheet.substr(Plain.Bytes().size()));
  ASSERT_EQ(Extra.size(), 2u);
  // Not copied with the code: the number is generated content, and the box
  // refuses to be selected.
  EXPECT_NE(Extra[0].find("user-select: none;"), std::string::npos);
  // The block sets --gutter-digits to its own width; 4 is the fallback for a block that does not.
  EXPECT_NE(Extra[0].find("width: calc(var(--gutter-digits, 4) * 1ch);"), std::string::npos);
  EXPECT_EQ(Extra[1], "    .gutter::before {content: attr(data-line);}");
}

// Inline styles put each class's declarations where the class stood.
TEST(HtmlInlineStyles, CarryTheClassesDeclarations) {
  TStyleTable Styles = DefaultStyles();
  // A style equal to the default gets no class line; the check that Declarations has no symbol
  // entry relies on this.
  Styles[siSym] = Styles[siDefault];
  Styles[siRes].Italic = true;
  Styles[siCom].BkColor = 0x123456;
  TDocumentOptions Inline;
  Inline.InlineStyles = true;
  const std::string ClassPage = Html(Sample, {}, "T", Styles);
  const std::string InlinePage = Html(Sample, Inline, "T", Styles);
  EXPECT_EQ(InlinePage.find("class="), std::string::npos);
  EXPECT_EQ(InlinePage.find("<STYLE"), std::string::npos);

  std::map<std::string, std::string> Declarations;
  const std::regex ClassLine("    \\.(\\w+) \\{(.*)\\}");
  for (const std::string& Line : SplitCrLf(ClassPage)) {
    std::smatch Match;
    if (std::regex_match(Line, Match, ClassLine)) Declarations[Match[1]] = Match[2];
  }
  ASSERT_EQ(Declarations.count("symbol"), 0u);
  // The expected page is made from the class page: each class attribute becomes a style attribute,
  // then the sheet is removed. Any other difference between the two modes fails the comparison.
  std::string Expected = ClassPage;
  for (const auto& [Class, Text] : Declarations) {
    const std::string From = "class=\"" + Class + "\"";
    // The search starts over after each replacement and ends because the style attribute put in no
    // longer contains the class attribute searched for.
    for (std::size_t At; (At = Expected.find(From)) != std::string::npos;)
      Expected.replace(At, From.size(), "style=\"" + Text + "\"");
  }
  const std::size_t HeadEnd = Expected.find("<STYLE");
  Expected.erase(HeadEnd, Expected.find("</head>") - HeadEnd);
  EXPECT_EQ(InlinePage, Expected);
}

TEST(HtmlFont, NamesTheBlocksFamilyOnly) {
  TDocumentOptions Options;
  Options.FontName = "DejaVu Sans Mono";
  const std::vector<std::string> Plain = SplitCrLf(Html("x", {}));
  const std::vector<std::string> WithFont = SplitCrLf(Html("x", Options));
  ASSERT_EQ(Plain.size(), WithFont.size());
  for (std::size_t I = 0; I < Plain.size(); ++I) {
    // The font is added to the default rule alone. The name stands in quotes, and monospace
    // follows for readers without that font.
    if (Plain[I] == "    .default {color: #000000; background: #FFFFFF;}")
      EXPECT_EQ(WithFont[I], "    .default {color: #000000; background: #FFFFFF; font-family: 'DejaVu Sans Mono', monospace;}");
    else
      EXPECT_EQ(WithFont[I], Plain[I]);
  }
}

struct TCharsetCase {
  const char* Name;
  std::string Text;
  std::string Title;
  std::string Charset;    // empty: no declaration
  std::string TitleLine;
};

class HtmlCharset : public ::testing::TestWithParam<TCharsetCase> {};

TEST_P(HtmlCharset, DeclaredAsTheViewerReadsTheText) {
  const std::string Page = Html(GetParam().Text, {}, GetParam().Title);
  const std::vector<std::string> Lines = SplitCrLf(Page);
  ASSERT_GE(Lines.size(), 5u);
  EXPECT_EQ(Lines[2], "<head>");
  if (GetParam().Charset.empty()) {
    EXPECT_EQ(Page.find("<meta"), std::string::npos);
    EXPECT_EQ(Lines[3], GetParam().TitleLine);
  } else {
    EXPECT_EQ(Lines[3], "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + GetParam().Charset + "\">");
    EXPECT_EQ(Lines[4], GetParam().TitleLine);
  }
  // The text's own bytes are never converted.
  for (const std::string& Line : SplitCrLf(GetParam().Text + "\r\n"))
    EXPECT_NE(Page.find(Line), std::string::npos) << Line;
}

// C3 and A9 would form one UTF-8 character, but a line break lies between them, so the text counts
// as windows-1252; so does C0 AF, an overlong form that UTF-8 forbids. Plain ASCII text leaves the
// choice to the title. Otherwise the text decides, and title characters in the other encoding
// become numeric references: byte 80, the euro sign in windows-1252, is written as 8364.
INSTANTIATE_TEST_SUITE_P(
    Cases, HtmlCharset,
    ::testing::Values(
        TCharsetCase{"Ascii", "{ x := 1; }", "T.pas", "", "<title>T.pas</title>"},
        TCharsetCase{"Utf8", "{ caf\xC3\xA9 }", "T.pas", "utf-8", "<title>T.pas</title>"},
        TCharsetCase{"FourByteUtf8", "{ \xF0\x9F\x98\x80 }", "T.pas", "utf-8", "<title>T.pas</title>"},
        TCharsetCase{"Windows1252", "{ caf\xE9 }", "T.pas", "windows-1252", "<title>T.pas</title>"},
        TCharsetCase{"SequenceCutByALineBreak", "{ \xC3\r\n\xA9 }", "T.pas", "windows-1252", "<title>T.pas</title>"},
        TCharsetCase{"OverlongForm", "{ \xC0\xAF }", "T.pas", "windows-1252", "<title>T.pas</title>"},
        TCharsetCase{"AsciiTextUtf8Title", "x", "Caf\xC3\xA9.pas", "utf-8", "<title>Caf\xC3\xA9.pas</title>"},
        TCharsetCase{"Utf8TitleInWindows1252Page", "{ \xE9 }", "Caf\xC3\xA9 \xE2\x82\xAC<.pas", "windows-1252",
                     "<title>Caf&#233; &#8364;&lt;.pas</title>"},
        TCharsetCase{"Windows1252TitleInUtf8Page", "{ \xC3\xA9 }", "Caf\xE9\x80.pas", "utf-8",
                     "<title>Caf&#233;&#8364;.pas</title>"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

struct TTabCase {
  const char* Name;
  std::string Text;
  unsigned Width;
  std::vector<std::string> Body;
};

class HtmlTabWidth : public ::testing::TestWithParam<TTabCase> {};

TEST_P(HtmlTabWidth, BlanksUpToTheNextStop) {
  TDocumentOptions Options;
  Options.TabWidth = GetParam().Width;
  EXPECT_EQ(Body(Html(GetParam().Text, Options)), GetParam().Body);
}

// A tab after "ab" stands at column 2 and gives two blanks; at column 4, already a stop, it gives
// a full four. Columns count source characters, not output: the quoted less-than sign takes three
// columns, so one blank follows, although the entity written is longer. Counting bytes would put
// the tab after the two-byte UTF-8 character at column 3 and give one blank instead of two.
INSTANTIATE_TEST_SUITE_P(
    Cases, HtmlTabWidth,
    ::testing::Values(
        TTabCase{"AtLineStart", "\tx", 4, {"    x"}},
        TTabCase{"AfterText", "ab\tc", 4, {"ab  c"}},
        TTabCase{"OnAStop", "abcd\te", 4, {"abcd    e"}},
        TTabCase{"WidthOne", "a\t\tb", 1, {"a  b"}},
        TTabCase{"ColumnRunsAcrossTokens", "x:=\t1", 4, {"x<span class=\"symbol\">:=</span> <span class=\"number\">1</span>"}},
        TTabCase{"InsideAComment", "{a\tb}", 8, {"<span class=\"comment\">{a      b}</span>"}},
        // A UTF-8 character is one column, a Windows-1252 byte too.
        TTabCase{"AfterAUtf8Character", "{\xC3\xA9\t}", 4, {"<span class=\"comment\">{\xC3\xA9  }</span>"}},
        TTabCase{"AfterAWindows1252Byte", "{\xE9\t}", 4, {"<span class=\"comment\">{\xE9  }</span>"}},
        TTabCase{"EachLineFromColumnZero", "abc\n\tx", 4, {"abc", "    x"}},
        TTabCase{"EscapedBytesCountOnce", "'<'\tx", 4, {"<span class=\"string\">'&lt;'</span> x"}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The tab after the first letter stands at column 1 and gives three blanks, as it would without
// the gutter.
TEST(HtmlTabWidth, GutterTakesNoColumns) {
  TDocumentOptions Options = Numbers();
  Options.TabWidth = 4;
  EXPECT_EQ(Body(Html("a\tb", Options)), (std::vector<std::string>{Gutter(1) + "a   b"}));
}

} // namespace
