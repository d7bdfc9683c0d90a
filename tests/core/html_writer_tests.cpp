/*
 * Checks the exact bytes that WriteHtml produces for short Pascal sources, and the helpers
 * EscapeHtml and IsDefaultStyle. Html runs the writer into a memory sink and hands back the bytes,
 * while Page builds the expected document, so a test states just its title, style lines and body
 * lines. Where the full page doesn't matter, a test searches the output for a fragment or cuts out
 * the body. Style tests change their own copy of DefaultStyles, because spans and class lines
 * depend on how a style compares with siDefault. The tests share constants only, so their order is
 * free.
 */
#include <gtest/gtest.h>

#include <string>

#include "export/HtmlExport.h"
#include "export/StreamError.h"
#include "tests/core/tokenizer_support.h"

namespace {

// The brace comment opens on the first line and closes on the second, so the tokenizer state has
// to survive a line end. The first line also holds <, > and &, which need escaping inside a symbol
// and inside a string.
const TStrings WorkedLines{"if x<>'a&b' then { cmt", "  end } x := 10;"};

std::string Html(const TStrings& Lines, std::string_view Title, const TStyleTable& Styles) {
  TMemorySink Out;
  WriteHtml(TSourceText(Lines), Out, Title, Styles);
  return Out.Bytes();
}

// The page around the body, for the given title, style lines and body lines.
std::string Page(const std::string& Title, const std::vector<std::string>& StyleLines,
                 const std::vector<std::string>& Body) {
  // The empty strings here and below are real blank lines of the page. The comparison is byte for
  // byte, so dropping one fails every test that compares a full page.
  std::vector<std::string> Lines{
      "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">",
      "<html>",
      "<head>",
      "<title>" + Title + "</title>",
      "<STYLE type=\"text/css\">\t<!--"};
  Lines.insert(Lines.end(), StyleLines.begin(), StyleLines.end());
  for (const char* Line : {"--> </STYLE>", "</head>", "<body bgcolor=\"#EEEEEE\">",
                           "<table class=\"border\" width=\"680\" align=\"center\" cellpadding=\"10\"><tr><td>",
                           "", "", "", "<pre class=\"default\">"})
    Lines.push_back(Line);
  Lines.insert(Lines.end(), Body.begin(), Body.end());
  for (const char* Line : {"</pre>", "", "", "", "</td></tr></table>", "</body>", "</html>"})
    Lines.push_back(Line);
  std::string Text;
  // Every line ends in CR LF, the last one included. An empty Body therefore puts </pre> directly
  // on the line after the <pre> line.
  for (const std::string& Line : Lines) Text += Line + "\r\n";
  return Text;
}

// The order is part of the expectation, since these lines are compared as one run of bytes. They
// match DefaultStyles() unmodified; tests that change a style look for their own fragments
// instead.
const std::vector<std::string> DefaultStyleLines{
    "    .default {color: #000000; background: #FFFFFF;}",
    "    .comment {color: #000099; background: #E9E9E0; font-weight: bold;}",
    "    .precompiler {color: #009900; background: #E0FFE0; font-weight: bold;}",
    "    .string {color: #3333FF; background: #FFFFFF; font-weight: bold;}",
    "    .number {color: #009900; background: #FFFFFF; font-weight: bold;}",
    "    .assembler {color: #CC0000; background: #FFFFFF; font-weight: bold;}",
    "    .symbol {color: #000000; background: #FFFFFF; font-weight: bold;}",
    "    .reserved {color: #000000; background: #FFFFFF; font-weight: bold;}",
    "    .border {border: 1px solid Silver; background: #FFFFFF; border-bottom: 1px solid Gray; border-right: 1px solid Gray;}",
};

// A span never crosses a line end: the open comment is closed after "{ cmt" and reopened on the
// next line. The two blanks before "end }" stay inside the span because they belong to the
// comment, whereas blanks between tokens stand bare.
TEST(WriteHtml, WorkedExampleByteForByte) {
  const std::string Expected = Page(
      "Unit1.pas", DefaultStyleLines,
      {"<span class=\"reserved\">if</span> x<span class=\"symbol\">&lt;&gt;</span><span class=\"string\">'a&amp;b'</span> <span class=\"reserved\">then</span> <span class=\"comment\">{ cmt</span>",
       "<span class=\"comment\">  end }</span> x <span class=\"symbol\">:=</span> <span class=\"number\">10</span><span class=\"symbol\">;</span>"});
  EXPECT_EQ(Html(WorkedLines, "Unit1.pas", DefaultStyles()), Expected);
}

// No lines and one empty line are different inputs: the first gives no body line at all, while an
// empty line gives a bare CR LF.
TEST(WriteHtml, EmptyDocumentHasNoBodyLine) {
  EXPECT_EQ(Html({}, "Empty.pas", DefaultStyles()), Page("Empty.pas", DefaultStyleLines, {}));
}

TEST(WriteHtml, OneLineAndBlankLines) {
  EXPECT_EQ(Html({"x"}, "One.pas", DefaultStyles()), Page("One.pas", DefaultStyleLines, {"x"}));
  // Empty lines stay empty; blanks and tabs stand outside any span.
  EXPECT_EQ(Html({"", " \t ", "begin"}, "B", DefaultStyles()),
            Page("B", DefaultStyleLines, {"", " \t ", "<span class=\"reserved\">begin</span>"}));
}

TEST(WriteHtml, TitleIsEscaped) {
  const std::string Page = Html({"x"}, "a<b>&\"c\".pas", DefaultStyles());
  // The CR LF on both sides pins the title as a complete line, so nothing unescaped can stand
  // before or after it.
  EXPECT_NE(Page.find("\r\n<title>a&lt;b&gt;&amp;&quot;c&quot;.pas</title>\r\n"), std::string::npos);
}

TEST(WriteHtml, BytesAboveAsciiAndTabsPassUnchanged) {
  // The bytes above 127 are not valid UTF-8 in this order, so a writer that decoded or re-encoded
  // the text would change them. The tabs stand outside the braces and quotes and so must appear
  // between the spans.
  const std::string Line = "\t{ caf\xE9 \x80\xFF }\t'\xA0'";
  const std::string Page = Html({Line}, "T", DefaultStyles());
  EXPECT_NE(Page.find("\r\n\t<span class=\"comment\">{ caf\xE9 \x80\xFF }</span>\t<span class=\"string\">'\xA0'</span>\r\n"),
            std::string::npos);
}

// Setting a style equal to the default removes the span for strings, directives and assembler
// text, but a comment keeps its span. Dropping the span and dropping the class line are separate
// decisions: a directive loses its span while .precompiler stays in the style block.
TEST(WriteHtml, SpansPerKindFollowTheStyles) {
  // Every kind on one line: reserved, space, identifier, symbol, number,
  // string, directive, comment, then an asm block.
  const TStrings Lines{"begin x;1'a'{$R+}{c}", "asm mov end"};
  struct TCase {
    const char* Name;
    TStyleIndex Plain; // this style is set equal to the default style
    std::vector<std::string> Body;
  };
  const TCase Cases[] = {
      {"StringBare", siStr,
       {"<span class=\"reserved\">begin</span> x<span class=\"symbol\">;</span><span class=\"number\">1</span>'a'<span class=\"precompiler\">{$R+}</span><span class=\"comment\">{c}</span>",
        "<span class=\"reserved\">asm</span> <span class=\"assembler\">mov</span> <span class=\"reserved\">end</span>"}},
      {"PrecompilerBare", siPre,
       {"<span class=\"reserved\">begin</span> x<span class=\"symbol\">;</span><span class=\"number\">1</span><span class=\"string\">'a'</span>{$R+}<span class=\"comment\">{c}</span>",
        "<span class=\"reserved\">asm</span> <span class=\"assembler\">mov</span> <span class=\"reserved\">end</span>"}},
      {"AssemblerBare", siAsm,
       {"<span class=\"reserved\">begin</span> x<span class=\"symbol\">;</span><span class=\"number\">1</span><span class=\"string\">'a'</span><span class=\"precompiler\">{$R+}</span><span class=\"comment\">{c}</span>",
        "<span class=\"reserved\">asm</span> mov <span class=\"reserved\">end</span>"}},
      {"CommentAndReservedKeepSpans", siCom,
       {"<span class=\"reserved\">begin</span> x<span class=\"symbol\">;</span><span class=\"number\">1</span><span class=\"string\">'a'</span><span class=\"precompiler\">{$R+}</span><span class=\"comment\">{c}</span>",
        "<span class=\"reserved\">asm</span> <span class=\"assembler\">mov</span> <span class=\"reserved\">end</span>"}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TStyleTable Styles = DefaultStyles();
    // Copying the whole entry makes all fields equal at once; a difference in one field would keep
    // the span.
    Styles[Case.Plain] = Styles[siDefault];
    const std::string Page = Html(Lines, "T", Styles);
    // 23 is the length of the searched text: 21 characters of the tag plus CR LF. Body then starts
    // at the first source line.
    std::string Body = Page.substr(Page.find("<pre class=\"default\">\r\n") + 23);
    Body = Body.substr(0, Body.find("</pre>"));
    EXPECT_EQ(Body, Case.Body[0] + "\r\n" + Case.Body[1] + "\r\n");
    // Only the optional classes vanish with their spans.
    const bool Optional = Case.Plain == siStr || Case.Plain == siAsm;
    // The dot and the trailing blank tie the search to the style line. The class attributes in the
    // body have neither, so they cannot match.
    const char* ClassName = Case.Plain == siStr ? ".string " : Case.Plain == siAsm ? ".assembler "
                          : Case.Plain == siPre ? ".precompiler " : ".comment ";
    // Absence is required for siStr and siAsm and presence for the other two, so the one
    // comparison checks both directions.
    EXPECT_EQ(Page.find(ClassName) == std::string::npos, Optional);
  }
}

TEST(WriteHtml, ItalicAndColorsInStyleLines) {
  TStyleTable Styles = DefaultStyles();
  Styles[siCom].Bold = false;
  Styles[siCom].Italic = true;
  Styles[siRes].Italic = true;
  Styles[siDefault].BkColor = 0x102030; // blue 10, green 20, red 30
  // This copy must follow the change of BkColor. Taken earlier, siSym would keep the white
  // background, differ from the default and keep its class line.
  Styles[siSym] = Styles[siDefault];
  const std::string Page = Html({"x"}, "T", Styles);
  // Colors are stored with red in the lowest byte, so 0x102030 is written as #302010. With Bold
  // off, the font-weight part disappears entirely instead of being written as normal.
  EXPECT_NE(Page.find("\r\n    .default {color: #000000; background: #302010;}\r\n"
                      "    .comment {color: #000099; background: #E9E9E0; font-style: italic;}\r\n"),
            std::string::npos);
  // The .reserved line follows .assembler directly, which shows that .symbol was left out. Bold
  // comes before italic when both are set, and the border takes its background from the default
  // style.
  EXPECT_NE(Page.find("\r\n    .assembler {color: #CC0000; background: #FFFFFF; font-weight: bold;}\r\n"
                      "    .reserved {color: #000000; background: #FFFFFF; font-weight: bold; font-style: italic;}\r\n"
                      "    .border {border: 1px solid Silver; background: #302010;"),
            std::string::npos);
}

// The output stored before a failure must be an exact prefix of the full page, with nothing
// skipped or reordered.
TEST(WriteHtml, RefusedBytesRaiseTheSinksErrorAfterAPrefix) {
  const std::string Full = Html(WorkedLines, "T", DefaultStyles());
  // The capacities cover a refusal at the first byte, one inside the page head and one at the very
  // last byte. The last case catches an error that would be lost if it arose only in a final
  // flush.
  for (const std::size_t Capacity : {std::size_t{0}, std::size_t{100}, Full.size() - 1}) {
    TLimitedSink Sink(Capacity);
    try {
      WriteHtml(TSourceText(WorkedLines), Sink, "T", DefaultStyles());
      ADD_FAILURE() << "no error for capacity " << Capacity;
    } catch (const EStreamError& Error) {
      EXPECT_EQ(Error.FileName(), "out.txt");
      EXPECT_EQ(Error.Reason(), "No space left on device");
    }
    EXPECT_EQ(Sink.Stored(), Full.substr(0, Capacity));
  }
  // With room for exactly the full page no error may occur, which separates a full sink from one
  // that refused a byte.
  TLimitedSink Exact(Full.size());
  EXPECT_NO_THROW(WriteHtml(TSourceText(WorkedLines), Exact, "T", DefaultStyles()));
  EXPECT_EQ(Exact.Stored(), Full) << "the writer flushes what it wrote";
}

TEST(EscapeHtml, ReplacesTheFourCharacters) {
  // Replacement is a single pass: && becomes &amp;&amp;, and the ampersands it inserts are not
  // escaped again. Single quotes stay as they are. The strings with a NUL are given an explicit
  // length, because construction from a plain literal would stop at the NUL.
  const std::pair<std::string, std::string> Cases[] = {
      {"", ""},
      {"plain \t\xE9", "plain \t\xE9"},
      {"\"&<>", "&quot;&amp;&lt;&gt;"},
      {"a<b>c&&d\"", "a&lt;b&gt;c&amp;&amp;d&quot;"},
      {"'single'", "'single'"},
      {std::string("\0<", 2), std::string("\0&lt;", 5)},
  };
  for (const auto& [Text, Escaped] : Cases) EXPECT_EQ(EscapeHtml(Text), Escaped) << Text;
}

TEST(IsDefaultStyle, ComparesEveryFieldOfTheLook) {
  const TStyleTable Styles = DefaultStyles();
  TTokenStyle Style = Styles[siDefault];
  EXPECT_TRUE(IsDefaultStyle(Style, Styles));
  // One field changes per round, starting from an equal style, so a comparison that ignores a
  // field fails with that field's number. XOR with 1 alters a color by its lowest bit, the
  // smallest possible difference.
  for (int Field = 0; Field < 4; ++Field) {
    TTokenStyle Changed = Style;
    if (Field == 0) Changed.BkColor ^= 1;
    if (Field == 1) Changed.FgColor ^= 1;
    if (Field == 2) Changed.Bold = !Changed.Bold;
    if (Field == 3) Changed.Italic = !Changed.Italic;
    EXPECT_FALSE(IsDefaultStyle(Changed, Styles)) << "field " << Field;
  }
}

} // namespace
