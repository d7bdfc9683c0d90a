// Links in the HTML block: they cut tokens where they begin and end, and the
// spans of the token kinds nest inside them, as the site's elements do in
// its form of the block.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/HtmlExport.h"
#include "styles/TokenStyles.h"
#include "tokenizer/SourceReferences.h"

namespace {

// Checks the bytes WriteHtmlBlock gives for a one-line source with links, each time against a
// whole expected block. A case names its links by their text; the parameterised test finds each in
// the source's line, reads the tokens once and writes the block twice from them, in the default
// names and in the site's. A separate test keeps source and link fixed and changes only the class
// names in the options.
struct TLinkCase {
  // Becomes the end of the test's name, so it must be unique among the cases and hold only
  // letters, digits and underscores.
  const char* Name;
  std::string Line;
  // A text that also stands earlier in the line would link that earlier place.
  std::vector<std::pair<std::string, std::string>> Links;  // the linked text (its first place in the line), href
  unsigned TabWidth;
  std::string Body;  // the block's one line, without its CR LF
  std::string SiteBody;  // the same in the site's names
  // GoogleTest finds this by argument-dependent lookup and prints the name in place of a dump of
  // the object's bytes.
  friend void PrintTo(const TLinkCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

// Its tests run as Cases/HtmlBlockLinks, so the plain TEST below can use the same suite name.
class HtmlBlockLinks : public ::testing::TestWithParam<TLinkCase> {};

TEST_P(HtmlBlockLinks, WrapTheirTextAndNest) {
  const TLinkCase& Case = GetParam();
  const TSourceText Source = TSourceText::FromText(Case.Line);
  const std::string_view Line = Source.Line(0);
  std::vector<THtmlLink> Links;
  for (const auto& [Text, Href] : Case.Links) {
    const std::size_t At = Line.find(Text);
    // Stops here on a mistyped case, since substr would throw on npos.
    ASSERT_NE(At, std::string_view::npos) << Text;
    // The link is a view into the source's own line, not the equal text in Case: no offset is
    // passed, so only the view's address tells where it lies.
    Links.push_back({Line.substr(At, Text.size()), Href});
  }
  TDocumentOptions Options;
  Options.TabWidth = Case.TabWidth;
  TMemorySink Sink;
  std::vector<TTokenView> Tokens;
  ReadAllTokens(Source, Tokens);
  WriteHtmlBlock(Source, Tokens, Sink, DefaultStyles(), Options, DetectTextEncoding(Source), Links);
  EXPECT_EQ(Sink.Bytes(), "<pre class=\"default\">\r\n" + Case.Body + "\r\n</pre>\r\n");
  TMemorySink Site;
  // Site names change the elements of the token kinds to b, s and em; the pre and the link's class
  // stay.
  WriteHtmlBlock(Source, Tokens, Site, DefaultStyles(), Options, DetectTextEncoding(Source), Links, THtmlNames::Site);
  EXPECT_EQ(Site.Bytes(), "<pre class=\"default\">\r\n" + Case.SiteBody + "\r\n</pre>\r\n");
}

// In the tab case the width is 4 and the first tab stands at column 6, so two spaces lead to
// column 8; counted from the link's start it would be three. The second tab, at column 15, becomes
// one space.
INSTANTIATE_TEST_SUITE_P(
    Cases, HtmlBlockLinks,
    ::testing::Values(
        TLinkCase{"DottedNameOverThreeTokens",
                  "uses A.B, C;",
                  {{"A.B", "a.html"}, {"C", "c.html"}},
                  0,
                  "<span class=\"reserved\">uses</span> <a class=\"ref\" href=\"a.html\">A<span "
                  "class=\"symbol\">.</span>B</a><span class=\"symbol\">,</span> <a class=\"ref\" "
                  "href=\"c.html\">C</a><span class=\"symbol\">;</span>",
                  "<b>uses</b> <a class=\"ref\" href=\"a.html\">A<s>.</s>B</a><s>,</s> <a class=\"ref\" href=\"c.html\">C</a>"
                  "<s>;</s>"},
        TLinkCase{"InsideOneToken",
                  "{$I x.inc}",
                  {{"x.inc", "x.inc.html"}},
                  0,
                  "<span class=\"precompiler\">{$I </span><a class=\"ref\" href=\"x.inc.html\"><span "
                  "class=\"precompiler\">x.inc</span></a><span class=\"precompiler\">}</span>",
                  "<em>{$I </em><a class=\"ref\" href=\"x.inc.html\"><em>x.inc</em></a><em>}</em>"},
        TLinkCase{"AtLineStartAndSideBySide",
                  "A,B",
                  {{"A", "a.html"}, {"B", "b.html"}},
                  0,
                  "<a class=\"ref\" href=\"a.html\">A</a><span class=\"symbol\">,</span><a class=\"ref\" "
                  "href=\"b.html\">B</a>",
                  "<a class=\"ref\" href=\"a.html\">A</a><s>,</s><a class=\"ref\" href=\"b.html\">B</a>"},
        TLinkCase{"EndOfLine", "uses Z", {{"Z", "z.html"}}, 0,
                  "<span class=\"reserved\">uses</span> <a class=\"ref\" href=\"z.html\">Z</a>",
                  "<b>uses</b> <a class=\"ref\" href=\"z.html\">Z</a>"},
        TLinkCase{"TabColumnsCountAcrossTheCuts",
                  "{$I 'a\tb.inc'}\tx",
                  {{"a\tb.inc", "t.html"}},
                  4,
                  "<span class=\"precompiler\">{$I '</span><a class=\"ref\" href=\"t.html\"><span "
                  "class=\"precompiler\">a  b.inc</span></a><span class=\"precompiler\">'}</span> x",
                  "<em>{$I '</em><a class=\"ref\" href=\"t.html\"><em>a  b.inc</em></a><em>'}</em> x"},
        TLinkCase{"NoLinks", "uses A;", {}, 0,
                  "<span class=\"reserved\">uses</span> A<span class=\"symbol\">;</span>",
                  "<b>uses</b> A<s>;</s>"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The block's and the spans' classes are the names given, prefixed or set
// one by one, as a writer of pages of its own sets them; a link keeps its
// own.
TEST(HtmlBlockLinks, TakeTheClassNamesGiven) {
  const TSourceText Source = TSourceText::FromText("uses A;");
  std::vector<TTokenView> Tokens;
  ReadAllTokens(Source, Tokens);
  // Offset 5 is the A, after "uses" and a blank.
  const std::vector<THtmlLink> Links = {{Source.Line(0).substr(5, 1), "a.html"}};
  const auto Block = [&](const THtmlClassNames& Names) {
    TDocumentOptions Options;
    Options.ClassNames = Names;
    TMemorySink Sink;
    WriteHtmlBlock(Source, Tokens, Sink, DefaultStyles(), Options, DetectTextEncoding(Source), Links);
    return Sink.Bytes();
  };
  EXPECT_EQ(Block(THtmlClassNames::Prefixed("p")),
            "<pre class=\"p-default\">\r\n<span class=\"p-reserved\">uses</span> <a class=\"ref\" "
            "href=\"a.html\">A</a><span class=\"p-symbol\">;</span>\r\n</pre>\r\n");
  // Only two names are set, so the semicolon's span keeps "symbol".
  THtmlClassNames Short;
  Short.Set(siDefault, "d");
  Short.Set(siRes, "r");
  EXPECT_EQ(Block(Short), "<pre class=\"d\">\r\n<span class=\"r\">uses</span> <a class=\"ref\" href=\"a.html\">A</a>"
                          "<span class=\"symbol\">;</span>\r\n</pre>\r\n");
}

} // namespace
