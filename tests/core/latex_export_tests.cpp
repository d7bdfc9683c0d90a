// LaTeX: the Verbatim body per token run, what is escaped or replaced, and
// the document around it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/LatexExport.h"
#include "tests/core/export_test_support.h"

namespace {

// Renders Text into memory and returns the whole output as one string. With the defaults the
// result is a standalone document in the default styles, so each test passes only what it varies.
std::string Latex(std::string_view Text, const TDocumentOptions& Options = {},
                  const TStyleTable& Styles = DefaultStyles()) {
  TMemorySink Out;
  WriteLatex(TSourceText::FromText(Text), Out, Styles, Options);
  return Out.Bytes();
}

std::vector<std::string> SplitLf(std::string_view Text) { return SplitLines(Text, "\n"); }

// Unescaped, the option reads commandchars=\\\{\}, which leaves the backslash and both braces
// active inside Verbatim; those three are what the cases below expect escaped. Body matches this
// line whole, so it finds the environment only while the default text colour is 000000.
const std::string Open = "\\begin{Verbatim}[commandchars=\\\\\\{\\},formatcom={\\color[HTML]{000000}}]";
const std::string Close = "\\end{Verbatim}";

// The lines between the environment's opening and closing lines.
std::vector<std::string> Body(const std::string& Document) {
  std::vector<std::string> Lines = SplitLf(Document);
  const auto From = std::find(Lines.begin(), Lines.end(), Open);
  const auto To = std::find(Lines.begin(), Lines.end(), Close);
  // The document goes into the result, so a failed comparison prints what was written instead of
  // an empty list.
  if (From == Lines.end() || To == Lines.end()) return {"no environment in:\n" + Document};
  return std::vector<std::string>(From + 1, To);
}

// Leaves two groups open, so the expected lines end a string in "}}".
const std::string StringOpen = "\\textcolor[HTML]{3333FF}{\\textbf{";
// The outermost brace keeps the \fboxsep change local to this run. With the box, colour and bold
// groups that makes four open groups, which CommentClose ends.
const std::string CommentOpen = "{\\setlength{\\fboxsep}{0pt}\\colorbox[HTML]{E9E9E0}{\\textcolor[HTML]{000099}{\\textbf{";
const std::string CommentClose = "}}}}";

struct TLatexCase {
  // Becomes the test's name, so it has to be unique and made of letters and digits.
  const char* Name;
  std::string Text;
  std::vector<std::string> Body;
};

class LatexBody : public ::testing::TestWithParam<TLatexCase> {};

TEST_P(LatexBody, WithDefaultStyles) { EXPECT_EQ(Body(Latex(GetParam().Text)), GetParam().Body); }

// In "ab\ty" the text fills columns 0 and 1 and the tab runs to column 8, hence six blanks. Caret
// forms flip bit 0x40: 0x01 gives ^A and 0x7F gives ^?. From 0x80 up M- stands for the high bit,
// so U+0085 becomes M-^E.
INSTANTIATE_TEST_SUITE_P(
    Cases, LatexBody,
    ::testing::Values(
        TLatexCase{"IdentifiersAndBlanksBare", "  x y", {"  x y"}},
        TLatexCase{"OneGroupPerRun", "));", {"\\textbf{));}"}},
        TLatexCase{"BlankClosesTheGroup", "begin end", {"\\textbf{begin} \\textbf{end}"}},
        TLatexCase{"CommandCharactersEscaped", "'a\\b{c}'", {StringOpen + "'a\\textbackslash{}b\\{c\\}'}}"}},
        TLatexCase{"OtherSpecialsStandAsTheyAre", "'%#$&~^_'", {StringOpen + "'%#$&~^_'}}"}},
        TLatexCase{"BackgroundInABox", "{c}", {CommentOpen + "\\{c\\}" + CommentClose}},
        TLatexCase{"GroupClosedAtEveryLineEnd", "{ a\nb }", {CommentOpen + "\\{ a" + CommentClose, CommentOpen + "b \\}" + CommentClose}},
        TLatexCase{"TabsToStopsOfEight", "\tx\nab\ty", {"        x", "ab      y"}},
        TLatexCase{"ControlCharactersInCaretForm", "'\x01\x7F'", {StringOpen + "'^A^?'}}"}},
        // The caret form of U+001C ends in a backslash.
        TLatexCase{"CaretBackslashEscaped", "'\x1C}'", {StringOpen + "'^\\textbackslash{}\\}'}}"}},
        TLatexCase{"Utf8Latin1Typeset", "{caf\xC3\xA9 \xE2\x82\xAC}", {CommentOpen + "\\{caf\xC3\xA9 \xE2\x82\xAC\\}" + CommentClose}},
        TLatexCase{"Utf8BeyondTheFontReplaced", "{\xCE\xB1\xF0\x9F\x98\x80}", {CommentOpen + "\\{??\\}" + CommentClose}},
        TLatexCase{"Utf8C1ControlInCaretForm", "{\xC2\x85}", {CommentOpen + "\\{M-^E\\}" + CommentClose}},
        TLatexCase{"Windows1252BecomesUtf8", "{caf\xE9 \x80 \x81}", {CommentOpen + "\\{caf\xC3\xA9 \xE2\x82\xAC M-^A\\}" + CommentClose}},
        TLatexCase{"EmptyLines", "\n\n", {"", ""}},
        TLatexCase{"NoLines", "", {}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(LatexBody, ItalicPlainAndTabWidth) {
  TStyleTable Styles = DefaultStyles();
  Styles[siRes].Italic = true;
  Styles[siRes].Bold = false;
  // With the default style the semicolon needs no group and comes out bare.
  Styles[siSym] = Styles[siDefault];
  TDocumentOptions Options;
  Options.TabWidth = 2;
  // "begin" ends at column 5 and the next stop of two is column 6, so the tab becomes a single
  // blank.
  EXPECT_EQ(Body(Latex("begin\tx;", Options, Styles)), (std::vector<std::string>{"\\textit{begin} x;"}));
}

TEST(LatexDocument, StandaloneAroundTheFragment) {
  const std::string Text = "unit U;\n{ a }\n";
  TDocumentOptions Fragment;
  Fragment.Fragment = true;
  const std::string Whole = Latex(Text);
  const std::string Part = Latex(Text, Fragment);
  ASSERT_EQ(Part.rfind(Open + "\n", 0), 0u) << Part;
  EXPECT_EQ(Part.substr(Part.size() - Close.size() - 1), Close + "\n");
  const std::size_t At = Whole.find(Part);
  // At serves as an offset below, so a miss has to end the test here.
  ASSERT_NE(At, std::string::npos) << Whole;
  EXPECT_EQ(Whole.substr(0, At),
            "\\documentclass{article}\n\\usepackage[T1]{fontenc}\n\\usepackage[utf8]{inputenc}\n"
            "\\usepackage{textcomp}\n\\usepackage{tgcursor}\n\\renewcommand{\\familydefault}{\\ttdefault}\n"
            "\\usepackage{fancyvrb}\n\\usepackage{xcolor}\n\\begin{document}\n"
            "\\pagecolor[HTML]{FFFFFF}\n");
  EXPECT_EQ(Whole.substr(At + Part.size()), "\\end{document}\n");
}

TEST(LatexDocument, DefaultColorsFromTheDefaultStyle) {
  TStyleTable Styles = DefaultStyles();
  // The low byte is red: FF, CC, 00 is written as FFCC00 in the HTML model.
  Styles[siDefault].FgColor = 0x00CCFF; // orange, as $BBGGRR
  Styles[siDefault].BkColor = 0x202020;
  const std::string Document = Latex("x", {}, Styles);
  EXPECT_NE(Document.find("\\pagecolor[HTML]{202020}\n"), std::string::npos);
  EXPECT_NE(Document.find("formatcom={\\color[HTML]{FFCC00}}"), std::string::npos);
}

} // namespace
