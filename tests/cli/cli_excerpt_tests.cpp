// Excerpts (--lines) and marked lines (--mark-lines) through the real
// exporter: an excerpt's lines are the same lines cut from the whole
// export, in every format that writes lines, and a marked line carries the
// mark's background in each of them and no other line does.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "export/AnsiExport.h"
#include "export/HtmlExport.h"
#include "styles/LineMarkStyle.h"
#include "tests/cli/cli_test_support.h"

namespace {

// Twelve lines: a brace comment over lines 2-4, an asm block over 5-7, a
// paren comment closing on line 9, a tab, and bytes every format escapes.
// A line read without the lines above it would be colored otherwise.
constexpr const char* Fixture =
    "unit x;\n"
    "{ a comment\n"
    "  still <comment> & \\ more\n"
    "  end }\n"
    "asm\n"
    "  mov eax, 1\n"
    "end;\n"
    "(* paren\n"
    " *) s := 'it''s';\n"
    "begin\n"
    "\tif a < b then x := 1;\n"
    "end.\n";

std::vector<std::string> SplitLines(std::string_view Text, std::string_view Break) {
  std::vector<std::string> Lines;
  for (std::size_t Pos = 0; Pos <= Text.size();) {
    const std::size_t End = std::min(Text.find(Break, Pos), Text.size());
    Lines.emplace_back(Text.substr(Pos, End - Pos));
    Pos = End + Break.size();
  }
  return Lines;
}

// The lines of the output between the one that starts with Open and the
// next one that starts with Close: the body of a format with a block.
std::vector<std::string> Between(const std::string& Output, std::string_view Break, std::string_view Open,
                                 std::string_view Close) {
  const std::vector<std::string> Lines = SplitLines(Output, Break);
  std::vector<std::string> Body;
  bool In = false;
  for (const std::string& Line : Lines) {
    if (In && Line.starts_with(Close)) break;
    if (In) Body.push_back(Line);
    if (Line.starts_with(Open)) In = true;
  }
  return Body;
}

// One line of the body per source line, with what a format's head and tail
// add to its first and last line taken off.
std::vector<std::string> HtmlBody(const std::string& Output) { return Between(Output, "\r\n", "<pre", "</pre>"); }
std::vector<std::string> LatexBody(const std::string& Output) {
  return Between(Output, "\n", "\\begin{Verbatim}", "\\end{Verbatim}");
}
std::vector<std::string> AnsiBody(const std::string& Output) {
  std::vector<std::string> Lines = SplitLines(Output, "\n");
  if (!Lines.empty() && Lines.back().empty()) Lines.pop_back();
  return Lines;
}
// The first paragraph follows the head's control words on their line, each
// later one a "\par"; the document's closing brace follows the last.
std::vector<std::string> RtfBody(const std::string& Output) {
  std::vector<std::string> Lines = SplitLines(Output, "\r\n");
  std::vector<std::string> Body;
  bool In = false;
  for (std::string& Line : Lines) {
    if (Line.starts_with("\\viewkind4")) {
      In = true;
      Body.push_back(Line.substr(Line.find("\\cf0 ") + 5));
    } else if (In && Line.starts_with("\\par ")) {
      Body.push_back(Line.substr(5));
    }
  }
  if (!Body.empty() && Body.back().ends_with("}")) Body.back().pop_back();
  return Body;
}

struct TFormatCase {
  const char* Name;
  std::vector<std::string> Args;
  std::vector<std::string> (*Body)(const std::string& Output);
  // RTF writes no paragraph mark after the document's last line, and so
  // not the controls that end its format either.
  bool LastLineCut = false;
};

void PrintTo(const TFormatCase& Case, std::ostream* Out) { *Out << Case.Name; }

const TFormatCase Formats[] = {
    {"Html", {}, HtmlBody},
    {"HtmlNumbered", {"-n"}, HtmlBody},
    {"HtmlInlineNumbered", {"-n", "--inline-styles", "--line-start", "7"}, HtmlBody},
    {"Rtf", {"-f", "rtf"}, RtfBody, true},
    {"RtfNumbered", {"-f", "rtf", "-n"}, RtfBody, true},
    {"Ansi", {"-f", "ansi"}, AnsiBody},
    {"Ansi256", {"-f", "ansi256", "--tab-width", "4"}, AnsiBody},
    {"Latex", {"-f", "latex"}, LatexBody},
};

struct TRangeCase {
  const char* Name;
  std::vector<std::string> Lines;   // the values of --lines
  std::vector<std::size_t> Numbers; // the lines written, from 1
};

void PrintTo(const TRangeCase& Case, std::ostream* Out) { *Out << Case.Name; }

const TRangeCase Ranges[] = {
    {"InsideAComment", {"3:4"}, {3, 4}},
    {"UnsortedAcrossAsmAndParen", {"9:10", "3:3", "6:7"}, {3, 6, 7, 9, 10}},
    {"OverlappingJoined", {"2:5", "4:6"}, {2, 3, 4, 5, 6}},
    {"OpenEnds", {":2", "11:"}, {1, 2, 11, 12}},
    {"EndPastTheFileCut", {"12:40"}, {12}},
    {"OneLine", {"5"}, {5}},
};

// Right-aligned numbers are as wide as the widest shown: compare them
// without their padding.
std::string Unpadded(std::string Line) { return Line.substr(std::min(Line.find_first_not_of(' '), Line.size())); }

class Excerpt : public ::testing::TestWithParam<std::tuple<TFormatCase, TRangeCase>> {};

TEST_P(Excerpt, IsTheSameLinesCutFromTheWholeExport) {
  const auto& [Format, Range] = GetParam();
  TTempFolder Dir;
  const std::string Path = Dir.Write("Unit1.pas", Fixture).string();
  std::vector<std::string> Args = Format.Args;
  Args.push_back(Path);
  const TRunResult Whole = RunExporter(Args);
  ASSERT_EQ(Whole.Exit, 0) << Whole.Err;
  for (const std::string& Value : Range.Lines) Args.insert(Args.begin(), {"--lines", Value});
  const TRunResult Part = RunExporter(Args);
  ASSERT_EQ(Part.Exit, 0) << Part.Err;
  EXPECT_EQ(Part.Err, "");

  const std::vector<std::string> All = Format.Body(Whole.Out);
  ASSERT_EQ(All.size(), 12u) << Whole.Out;
  std::vector<std::string> Got = Format.Body(Part.Out);
  ASSERT_EQ(Got.size(), Range.Numbers.size()) << Part.Out;
  for (std::size_t I = 0; I < Got.size(); ++I) {
    const std::string Line = Unpadded(Got[I]);
    std::string Want = Unpadded(All[Range.Numbers[I] - 1]);
    if (Format.LastLineCut && I + 1 == Got.size()) Want = Want.substr(0, Line.size());
    EXPECT_EQ(Line, Want) << "line " << Range.Numbers[I];
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, Excerpt, ::testing::Combine(::testing::ValuesIn(Formats), ::testing::ValuesIn(Ranges)),
                         [](const auto& Info) {
                           return std::string(std::get<0>(Info.param).Name) + "_" + std::get<1>(Info.param).Name;
                         });

// The token list numbers its lines itself (from 0): an excerpt's listing is
// the whole listing's lines of those numbers.
class TokenListExcerpt : public ::testing::TestWithParam<TRangeCase> {};

TEST_P(TokenListExcerpt, KeepsTheTokensOfItsLines) {
  const TRangeCase& Range = GetParam();
  TTempFolder Dir;
  const std::string Path = Dir.Write("Unit1.pas", Fixture).string();
  std::vector<std::string> Args = {"-f", "tokens", Path};
  const TRunResult Whole = RunExporter(Args);
  ASSERT_EQ(Whole.Exit, 0) << Whole.Err;
  for (const std::string& Value : Range.Lines) Args.insert(Args.begin(), {"--lines", Value});
  const TRunResult Part = RunExporter(Args);
  ASSERT_EQ(Part.Exit, 0) << Part.Err;
  std::string Want;
  for (const std::string& Line : SplitLines(Whole.Out, "\n")) {
    if (Line.empty()) continue;
    const std::size_t Number = std::stoul(Line.substr(0, Line.find('\t'))) + 1;
    if (std::find(Range.Numbers.begin(), Range.Numbers.end(), Number) != Range.Numbers.end()) Want += Line + "\n";
  }
  EXPECT_EQ(Part.Out, Want);
}

INSTANTIATE_TEST_SUITE_P(Ranges, TokenListExcerpt, ::testing::ValuesIn(Ranges),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(ExcerptNumbers, ShowsTheNumbersOfItsLinesAndIsAsWideAsTheLastOne) {
  TTempFolder Dir;
  const std::string Path = Dir.Write("Unit1.pas", Fixture).string();
  const TRunResult Html = RunExporter({"-n", "--lines", "3:4", "--lines", "11:", Path});
  ASSERT_EQ(Html.Exit, 0) << Html.Err;
  EXPECT_NE(Html.Out.find("--gutter-digits: 2\""), std::string::npos);
  for (const char* Number : {"3", "4", "11", "12"})
    EXPECT_NE(Html.Out.find(std::string("data-line=\"") + Number + "\""), std::string::npos) << Number;
  EXPECT_EQ(Html.Out.find("data-line=\"5\""), std::string::npos);

  const TRunResult Rtf = RunExporter({"-f", "rtf", "-n", "--lines", "2:3", Path});
  ASSERT_EQ(Rtf.Exit, 0) << Rtf.Err;
  EXPECT_EQ(RtfBody(Rtf.Out).front().substr(0, 2), "2 ");
  EXPECT_EQ(RtfBody(Rtf.Out).back().substr(0, 2), "3 ");
}

// What shows that a line is marked, in each format.
struct TMarkCase {
  const char* Name;
  std::vector<std::string> Args;
  std::vector<std::string> (*Body)(const std::string& Output);
  std::string Mark;
};

std::vector<TMarkCase> MarkCases() {
  const TColor Mark = LineMarkColor(DefaultStyles());
  const std::string Html = "background: " + ColorToHtml(Mark) + ";";
  const auto Rgb = static_cast<std::uint32_t>(Mark);
  const std::string TrueColor = "48;2;" + std::to_string(Rgb & 0xFF) + ";" + std::to_string(Rgb >> 8 & 0xFF) + ";" +
                                std::to_string(Rgb >> 16 & 0xFF);
  // The color table's entry after the eight foregrounds.
  return {
      {"Html", {}, HtmlBody, Html},
      {"HtmlInline", {"--inline-styles", "-n"}, HtmlBody, Html},
      {"Rtf", {"-f", "rtf"}, RtfBody, "\\cbpat8 "},
      {"RtfNumbered", {"-f", "rtf", "-n", "--backgrounds"}, RtfBody, "\\cbpat16 "},
      {"Ansi", {"-f", "ansi"}, AnsiBody, TrueColor},
      {"Ansi256", {"-f", "ansi256"}, AnsiBody, "48;5;" + std::to_string(NearestXterm256(Mark))},
      {"Latex", {"-f", "latex"}, LatexBody, "\\colorbox[HTML]{" + ColorToHtml(Mark).substr(1) + "}"},
  };
}

void PrintTo(const TMarkCase& Case, std::ostream* Out) { *Out << Case.Name; }

class MarkedLines : public ::testing::TestWithParam<TMarkCase> {};

TEST_P(MarkedLines, CarryTheMarkAndNoOtherLineDoes) {
  const TMarkCase& Case = GetParam();
  TTempFolder Dir;
  const std::string Path = Dir.Write("Unit1.pas", Fixture).string();
  struct TRun {
    std::vector<std::string> Args;
    std::vector<std::size_t> Lines;  // written, from 1
    std::vector<std::size_t> Marked;
  };
  // Marks in a comment, in an asm block and on the last line;
  // and with an excerpt, whose lines outside it cannot be marked.
  const TRun Runs[] = {
      {{"--mark-lines", "3,6-7", "--mark-lines", "12"}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {3, 6, 7, 12}},
      {{"--lines", "4:7", "--lines", "10:11", "--mark-lines", "1-4,11"}, {4, 5, 6, 7, 10, 11}, {4, 11}},
  };
  std::vector<std::string> Plain = Case.Args;
  Plain.push_back(Path);
  const std::vector<std::string> Unmarked = Case.Body(RunExporter(Plain).Out);
  ASSERT_EQ(Unmarked.size(), 12u);
  for (const TRun& Run : Runs) {
    std::vector<std::string> Args = Case.Args;
    Args.insert(Args.end(), Run.Args.begin(), Run.Args.end());
    Args.push_back(Path);
    const TRunResult Result = RunExporter(Args);
    ASSERT_EQ(Result.Exit, 0) << Result.Err;
    const std::vector<std::string> Body = Case.Body(Result.Out);
    ASSERT_EQ(Body.size(), Run.Lines.size()) << Result.Out;
    for (std::size_t I = 0; I < Body.size(); ++I) {
      const std::size_t Number = Run.Lines[I];
      const bool Marked = std::find(Run.Marked.begin(), Run.Marked.end(), Number) != Run.Marked.end();
      EXPECT_EQ(Body[I].find(Case.Mark) != std::string::npos, Marked) << "line " << Number << ": " << Body[I];
      // An unmarked line is written as it is without marks (but for the
      // controls a mark before it ends).
      if (!Marked && Case.Body != RtfBody) {
        EXPECT_EQ(Body[I], Unmarked[Number - 1]) << "line " << Number;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, MarkedLines, ::testing::ValuesIn(MarkCases()),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// With token backgrounds, which would hide the shading of a marked
// paragraph, the text of a marked line is on the mark's background (entry
// 16, after the foregrounds and backgrounds) wherever its token has the
// page's, also after a token of a background of its own; the next line is
// back on the page's (entry 8).
TEST(MarkedLinesInRtf, WithBackgroundsGoBackToTheMarkAfterATokensOwnBackground) {
  TTempFolder Dir;
  const std::string Path = Dir.Write("Unit1.pas", "x { c } y;\nz;\n").string();
  const TRunResult Run = RunExporter({"-f", "rtf", "--backgrounds", "--mark-lines", "1", Path});
  ASSERT_EQ(Run.Exit, 0) << Run.Err;
  const std::vector<std::string> Body = RtfBody(Run.Out);
  ASSERT_EQ(Body.size(), 2u) << Run.Out;
  const std::size_t Comment = Body[0].find("\\chcbpat12");
  ASSERT_NE(Comment, std::string::npos) << Body[0];
  EXPECT_LT(Body[0].find("\\chcbpat16"), Comment) << Body[0];
  EXPECT_LT(Body[0].find("\\chcbpat16", Comment), Body[0].find(" y")) << Body[0];
  EXPECT_NE(Body[0].rfind("\\chcbpat8"), std::string::npos) << Body[0];
  EXPECT_EQ(Body[1].find("16"), std::string::npos) << Body[1];
}

// In a batch, a file too short for the range fails alone and is named;
// the others are written.
TEST(ExcerptBatch, AFileTooShortFailsAloneAndIsNamed) {
  TTempFolder Dir;
  Dir.Write("src/Long.pas", Fixture);
  Dir.Write("src/Short.pas", "unit s;\nend.\n");
  const TRunResult Run = RunExporter({"-q", "-f", "ansi", "--lines", "11:", "-d", (Dir / "out").string(),
                                      (Dir / "src").string()});
  EXPECT_EQ(Run.Exit, 1);
  EXPECT_NE(Run.Err.find("Short.pas: --lines 11: begins past the last line (line 2)"), std::string::npos) << Run.Err;
  EXPECT_EQ(FilesBelow(Dir / "out"), std::vector<std::string>{"Long.ansi"});
  EXPECT_EQ(AnsiBody(ReadBytes(Dir / "out" / "Long.ansi")).size(), 2u);
}

// The modern syntax's state carries into an excerpt too: a Free Pascal
// comment nests, so line 2 is still inside it after its first "}".
TEST(ExcerptModern, KeepsANestingCommentOpenedAbove) {
  TTempFolder Dir;
  const std::string Path = Dir.Write("Nest.pp", "{ a { b\n} still } x := 1;\ny := 2;\n").string();
  const TRunResult Whole = RunExporter({"-f", "tokens", "--syntax", "modern", Path});
  const TRunResult Part = RunExporter({"-f", "tokens", "--syntax", "modern", "--lines", "2", Path});
  ASSERT_EQ(Part.Exit, 0) << Part.Err;
  EXPECT_TRUE(Part.Out.starts_with("1\t1\ttkComment\t} still }\n")) << Part.Out;
  const std::size_t Line2 = Whole.Out.find("\n1\t") + 1;
  EXPECT_EQ(Part.Out, Whole.Out.substr(Line2, Whole.Out.find("\n2\t") + 1 - Line2));
}

struct TOptionErrorCase {
  const char* Name;
  std::vector<std::string> Args;
  int Exit;
  std::string Message; // a part of standard error
};

void PrintTo(const TOptionErrorCase& Case, std::ostream* Out) { *Out << Case.Name; }

class ExcerptOptionError : public ::testing::TestWithParam<TOptionErrorCase> {};

TEST_P(ExcerptOptionError, IsNamedAndWritesNothing) {
  TTempFolder Dir;
  Dir.Write("Unit1.pas", Fixture);
  Dir.Write("Empty.pas", "");
  TRunOptions Options;
  Options.WorkDir = Dir.Path();
  const TRunResult Run = RunExporter(GetParam().Args, Options);
  EXPECT_EQ(Run.Exit, GetParam().Exit);
  EXPECT_EQ(Run.Out, "");
  EXPECT_NE(Run.Err.find(GetParam().Message), std::string::npos) << Run.Err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExcerptOptionError,
    ::testing::Values(
        TOptionErrorCase{"LineZero", {"--lines", "0:3", "Unit1.pas"}, 2, "--lines needs lines from 1"},
        TOptionErrorCase{"Backwards", {"--lines", "5:3", "Unit1.pas"}, 2, "not '5:3'"},
        TOptionErrorCase{"ColonAlone", {"--lines", ":", "Unit1.pas"}, 2, "not ':'"},
        TOptionErrorCase{"NotANumber", {"--lines=a:b", "Unit1.pas"}, 2, "not 'a:b'"},
        TOptionErrorCase{"Missing", {"Unit1.pas", "--lines"}, 2, "--lines needs a value"},
        TOptionErrorCase{"MarkListHole", {"--mark-lines", "3,,4", "Unit1.pas"}, 2, "--mark-lines needs lines"},
        TOptionErrorCase{"MarkBackwards", {"--mark-lines", "4-2", "Unit1.pas"}, 2, "not '4-2'"},
        TOptionErrorCase{"MarkTrailingComma", {"--mark-lines", "4,", "Unit1.pas"}, 2, "not '4,'"},
        TOptionErrorCase{"TagsHaveNoLines", {"-f", "tags", "--lines", "1:2", "Unit1.pas"}, 2,
                         "--lines does not apply to -f tags"},
        TOptionErrorCase{"TokensHaveNoMarks", {"-f", "tokens", "--mark-lines", "2", "Unit1.pas"}, 2,
                         "--mark-lines does not apply to -f tokens"},
        TOptionErrorCase{"NotForASite", {"--site", "out", "--lines", "1:2", "Unit1.pas"}, 2, "--site pages"},
        TOptionErrorCase{"NotForTheStyleSheet", {"--print-style", "--mark-lines", "2"}, 2,
                         "--print-style writes the style sheet alone"},
        TOptionErrorCase{"PastTheEnd", {"--lines", "3:4", "--lines", "13:20", "Unit1.pas"}, 1,
                         "Unit1.pas: --lines 13:20 begins past the last line (line 12)"},
        TOptionErrorCase{"MarkPastTheEnd", {"-f", "rtf", "--mark-lines", "2,13-", "Unit1.pas"}, 2, "not '2,13-'"},
        TOptionErrorCase{"MarkAfterTheLastLine", {"-f", "pdf", "--mark-lines", "2,14", "Unit1.pas"}, 1,
                         "Unit1.pas: --mark-lines 14 begins past the last line (line 12)"},
        TOptionErrorCase{"EmptyFile", {"--lines", "1:", "Empty.pas"}, 1,
                         "Empty.pas: --lines 1: begins past the last line (the file has none)"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
