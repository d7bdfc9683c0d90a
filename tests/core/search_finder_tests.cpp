// Finding the lines that hold a query: literals, letter case, whole words,
// regular expressions and their literal prefilter, line numbering across
// line break styles, and the scan kernels against plain loops.

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "search/LineFinder.h"
#include "search/LiteralScan.h"

namespace {

using namespace std::string_literals;

// One matching line as "LINE:TEXT" with each match in brackets.
std::string Describe(const TLineMatch& Match) {
  // Spans have to come in order and not overlap: At is unsigned, so a span that began before the
  // end of the last one would make Span.Begin - At wrap to a huge length. "aaaaa" with spans 0-2
  // and 2-4 gives "1:[aa][aa]a", and an empty span shows as "[]".
  std::string Out = std::to_string(Match.Line) + ":";
  std::size_t At = 0;
  for (const TMatchSpan& Span : Match.Spans) {
    Out += Match.Text.substr(At, Span.Begin - At) + "[" + Match.Text.substr(Span.Begin, Span.End - Span.Begin) + "]";
    At = Span.End;
  }
  return Out + Match.Text.substr(At);
}

// Runs one query over one text. The check on Note makes each table case also demand that no line
// was passed over, while the lines found are still returned for comparison if that check fails.
std::vector<std::string> Find(const TFindQuery& Query, const std::string& Text) {
  std::vector<TLineMatch> Found;
  std::string Note;
  TLineFinder(Query).FindLines(Text, Found, Note);
  EXPECT_EQ(Note, "");
  std::vector<std::string> Lines;
  for (const TLineMatch& Match : Found) Lines.push_back(Describe(Match));
  return Lines;
}

struct TFindCase {
  const char* Name;
  TFindQuery Query;
  std::string Text;
  std::vector<std::string> Expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages in
// place of the struct's raw bytes.
void PrintTo(const TFindCase& Case, std::ostream* Out) { *Out << Case.Name; }

// The braces fill TFindQuery by position: text, letter case, whole words, expression. This helper
// and Regex differ in the last flag alone.
TFindQuery Literal(std::string Text, bool MatchCase = false, bool WholeWords = false) {
  return {std::move(Text), MatchCase, WholeWords, false};
}
TFindQuery Regex(std::string Text, bool MatchCase = false, bool WholeWords = false) {
  return {std::move(Text), MatchCase, WholeWords, true};
}

const std::string Unit = "unit U;\r\ntype\r\n  TFoo = class(TComponent)\r\n  tcomponentlist = class\r\n"
                         "  end;\r\nvar C: TComponentClass; X: _TComponent;\r\n";

class LineFinderCases : public testing::TestWithParam<TFindCase> {};

TEST_P(LineFinderCases, FindsTheLinesAndMarksTheMatches) {
  const TFindCase& Case = GetParam();
  EXPECT_EQ(Find(Case.Query, Case.Text), Case.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Queries, LineFinderCases,
    testing::Values(
        TFindCase{"FoldedByDefault", Literal("TComponent"), Unit,
                  {"3:  TFoo = class([TComponent])", "4:  [tcomponent]list = class",
                   "6:var C: [TComponent]Class; X: _[TComponent];"}},
        TFindCase{"MatchCase", Literal("tcomponent", true), Unit, {"4:  [tcomponent]list = class"}},
        TFindCase{"WholeWords", Literal("tcomponent", false, true), Unit, {"3:  TFoo = class([TComponent])"}},
        TFindCase{"WholeWordsAndCase", Literal("TComponent", true, true), Unit, {"3:  TFoo = class([TComponent])"}},
        // A symbol has no word edge: ":=" is found between letters.
        TFindCase{"SymbolQueryHasNoEdge", Literal(":=", false, true), "a:=b;\nc := d;\n", {"1:a[:=]b;", "2:c [:=] d;"}},
        TFindCase{"EdgeOnOneSideOnly", Literal(".Create", false, true), "X.Create;\nX.CreateNew;\n",
                  {"1:X[.Create];"}},
        TFindCase{"MatchesDoNotOverlap", Literal("aa"), "aaaaa\n", {"1:[aa][aa]a"}},
        TFindCase{"EveryLineBreakCounts", Literal("x"), "a\r\nb\rc\nx\r\rx\n\nx", {"4:[x]", "6:[x]", "8:[x]"}},
        TFindCase{"FirstAndLastLine", Literal("q"), "q1\nmid\nq2", {"1:[q]1", "3:[q]2"}},
        TFindCase{"NothingInAnEmptyText", Literal("a"), "", {}},
        TFindCase{"NeedleLongerThanText", Literal("longer"), "long", {}},
        TFindCase{"BytesAboveAsciiMatchExactly", Literal("\xC9t\xE9"), "\xC9T\xC9 \xE9t\xE9 \xC9t\xE9\n",
                  {"1:\xC9T\xC9 \xE9t\xE9 [\xC9t\xE9]"}},
        TFindCase{"RegexWithPrefilter", Regex("TComp\\w*\\b"), Unit,
                  {"3:  TFoo = class([TComponent])", "4:  [tcomponentlist] = class",
                   "6:var C: [TComponentClass]; X: _[TComponent];"}},
        TFindCase{"RegexCase", Regex("T[A-Z]\\w+", true), "var a: TList; b: Tlist;\n", {"1:var a: [TList]; b: Tlist;"}},
        TFindCase{"RegexWithoutLiteral", Regex("\\d+"), "a\nb 12 c 3\n\n4", {"2:b [12] c [3]", "4:[4]"}},
        TFindCase{"RegexWholeWords", Regex("comp\\w*", false, true), "Component comp Xcomp\n",
                  {"1:[Component] [comp] Xcomp"}},
        TFindCase{"RegexAlternation", Regex("begin|end"), "begin\nx\nend;\n", {"1:[begin]", "3:[end];"}},
        TFindCase{"RegexAnchorsAreLines", Regex("^end\\.$"), "end.\r\nend. x\r\n  end.\r\nend.", {"1:[end.]", "4:[end.]"}},
        TFindCase{"RegexEmptyMatchMarksTheLine", Regex("^$"), "a\n\nb\n", {"2:[]"}}));

// An empty Literal means that no text is sure to be in each match, so there is nothing to
// prefilter with.
struct TLiteralCase {
  const char* Pattern;
  const char* Literal;
};

class RequiredLiterals : public testing::TestWithParam<TLiteralCase> {};

// The prefilter must never drop a line the expression matches: what it
// takes has to be in every match.
TEST_P(RequiredLiterals, AreInEveryMatch) {
  EXPECT_EQ(RequiredLiteral(GetParam().Pattern), GetParam().Literal) << GetParam().Pattern;
}

// The longest sure run wins: "TComp.*Create" has TComp (5) and Create (6), so Create is taken. Of
// equal runs the first is kept, as "ab" before "de" in "abc*de". In "[]x]yz" the first "]" does
// not close the class; reading it as the end would wrongly make "x]yz" required.
INSTANTIATE_TEST_SUITE_P(Patterns, RequiredLiterals,
                         testing::Values(TLiteralCase{"TComponent", "TComponent"},
                                         TLiteralCase{"TComp.*Create", "Create"},
                                         TLiteralCase{"abc*de", "ab"},          // c may be left out
                                         TLiteralCase{"x?Hello", "Hello"},
                                         TLiteralCase{"ab{0,2}cd", "cd"},
                                         TLiteralCase{"ab+cd", "ab"},           // b at least once, then a run ends
                                         TLiteralCase{"begin|end", ""},         // either side alone
                                         TLiteralCase{"(begin|end)ing", "ing"},
                                         TLiteralCase{"[A-Z]+List", "List"},
                                         TLiteralCase{"a\\.pas", "a.pas"},
                                         TLiteralCase{"\\x41BC", "BC"},         // \x41 is not read as "41"
                                         TLiteralCase{"\\d+\\w*", ""},
                                         TLiteralCase{"[]x]yz", "yz"}));

TEST(LineFinderErrors, SayWhatIsWrongWithTheQuery) {
  // Building the finder is enough to provoke the error, as queries are checked in its constructor.
  // An exception of another type is not caught here and fails the test.
  const auto Message = [](const TFindQuery& Query) {
    try {
      TLineFinder Finder(Query);
    } catch (const EQueryError& Error) {
      return std::string(Error.what());
    }
    // The s suffix makes this a std::string like the other return; a lambda without a declared
    // return type needs both to agree.
    return "no error"s;
  };
  EXPECT_EQ(Message(Literal("")), "Nothing to search for");
  EXPECT_EQ(Message(Literal("a\nb")), "A search within lines cannot hold a line break");
  EXPECT_EQ(Message(Regex("")), "Nothing to search for");
  // Just the start is compared, which leaves the explanation after the colon free to vary.
  EXPECT_TRUE(Message(Regex("(unclosed")).starts_with("Not a valid regular expression: ")) << Message(Regex("(unclosed"));
}

TEST(LineFinderLongLines, KeepThePartAroundTheMatch) {
  // 20006 bytes with the match at offset 10000, far from both ends, so the shown part has to be
  // cut on both sides.
  const std::string Line = std::string(10000, 'a') + "Needle" + std::string(10000, 'b');
  std::vector<TLineMatch> Found;
  std::string Note;
  TLineFinder(Literal("needle")).FindLines("x\n" + Line + "\n", Found, Note);
  ASSERT_EQ(Found.size(), 1u);
  EXPECT_EQ(Found[0].Line, 2u);
  EXPECT_EQ(Found[0].Text.size(), ShownLineLimit);
  // Spans count from the start of the cut text, and TextStart is where that text begins in the
  // full line; their sum is the match's place in the line. at(0) throws if there is no span,
  // before the next check indexes without a test.
  EXPECT_EQ(Found[0].TextStart + Found[0].Spans.at(0).Begin, 10000u);
  EXPECT_EQ(Found[0].Text.substr(Found[0].Spans[0].Begin, 6), "Needle");
}

// The expression is not given a line that could exhaust its stack; the
// file says so, and the lines around it are still searched.
TEST(LineFinderLongLines, TooLongForAnExpressionIsNoted) {
  const std::string Text = "end\n" + std::string(RegexLineLimit + 1, 'e') + "nd\nend\n";
  std::vector<TLineMatch> Found;
  std::string Note;
  TLineFinder(Regex("e+nd")).FindLines(Text, Found, Note);
  ASSERT_EQ(Found.size(), 2u);
  EXPECT_EQ(Found[0].Line, 1u);
  EXPECT_EQ(Found[1].Line, 3u);
  EXPECT_EQ(Note, "line 2 is too long for a regular expression (over 8 KiB); lines like it were not searched");
}

// The vector kernels against the plain definitions, over texts whose
// matches and line breaks fall on every place of a block.
TEST(ScanKernels, AgreeWithPlainLoops) {
  // A fixed seed makes a failure repeatable. Plain % keeps the drawn values the same across
  // standard libraries, which uniform_int_distribution does not promise.
  std::mt19937 Random(7);
  // 0xE1 is 'a' (0x61) with the top bit set, so a kernel that lost that bit would report a false
  // match.
  const std::string Alphabet = "aAbB_\r\n\xE1";
  for (int Round = 0; Round < 300; ++Round) {
    // Lengths run from 0 to 199, and needles from 1 to 4, so empty texts and needles longer than
    // the text occur too.
    std::string Text(Random() % 200, ' ');
    for (char& C : Text) C = Alphabet[Random() % Alphabet.size()];
    std::string Needle(1 + Random() % 4, ' ');
    for (char& C : Needle) C = "aAbB_"[Random() % 5];
    for (const bool Fold : {false, true}) {
      const TLiteralScan Scan(Needle, Fold);
      const auto Lower = [](char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C + 32) : C; };
      // Reads Text without a bounds check; the loop that calls it must first make sure the whole
      // needle fits at At.
      const auto Same = [&](std::size_t At) {
        for (std::size_t I = 0; I < Needle.size(); ++I) {
          const char A = Fold ? Lower(Text[At + I]) : Text[At + I];
          const char B = Fold ? Lower(Needle[I]) : Needle[I];
          if (A != B) return false;
        }
        return true;
      };
      // From may equal Text.size(), where no needle fits and npos is due.
      for (std::size_t From = 0; From <= Text.size(); ++From) {
        std::size_t Expected = std::string::npos;
        // Written as a sum because Text.size() - Needle.size() would wrap around when the needle
        // is the longer one.
        for (std::size_t At = From; At + Needle.size() <= Text.size(); ++At)
          if (Same(At)) {
            Expected = At;
            break;
          }
        ASSERT_EQ(Scan.Find(Text, From), Expected) << "needle " << Needle << " fold " << Fold << " from " << From;
      }
    }
    // Each prefix is counted as if the text ended there, so a CR in last place counts even when an
    // LF follows it in Text. For "a\r\n" the counts at 2 and at 3 are both 1; adding up counts of
    // pieces split inside a CR LF would give one too many.
    for (std::size_t Count = 0; Count <= Text.size(); ++Count) {
      std::size_t Expected = 0;
      for (std::size_t I = 0; I < Count; ++I)
        Expected += Text[I] == '\n' || (Text[I] == '\r' && (I + 1 == Count || Text[I + 1] != '\n'));
      ASSERT_EQ(CountLineBreaks(Text.data(), Count), Expected) << Count;
    }
  }
}

// The literal prefilter never loses a line: over random expressions and
// texts, the lines found are the lines std::regex finds when given each.
TEST(LineFinderRegex, PrefilterFindsWhatTheExpressionAloneFinds) {
  std::mt19937 Random(11);
  const std::vector<std::string> Pieces{"a", "b", "A", "ab", "ba", "\\w", "\\d", ".", "*", "+", "?", "|",
                                        "(", ")", "[ab]", "{1,2}", "\\.", "^", "$", "(?:b|a)"};
  const std::string Alphabet = "abAB.1 _";
  int Compared = 0;
  for (int Round = 0; Round < 3000; ++Round) {
    std::string Pattern;
    // N is drawn once, in the loop's first part, so a pattern has 1 to 6 pieces.
    for (int I = 0, N = 1 + static_cast<int>(Random() % 6); I < N; ++I) Pattern += Pieces[Random() % Pieces.size()];
    const bool MatchCase = Random() % 2 == 0;
    // Optional, because the constructor may throw and the finder has to outlive the try block.
    std::optional<TLineFinder> Finder;
    try {
      Finder.emplace(Regex(Pattern, MatchCase));
    } catch (const EQueryError&) {
      continue; // does not compile, or repeats a repetition
    }
    const std::regex Expression(Pattern, MatchCase ? std::regex::ECMAScript : std::regex::ECMAScript | std::regex::icase);
    std::vector<std::string> Lines(1 + Random() % 5);
    std::string Text;
    for (std::string& Line : Lines) {
      Line.resize(Random() % 12);
      for (char& C : Line) C = Alphabet[Random() % Alphabet.size()];
      // Alphabet holds no break characters, so the lines joined here are exactly those the finder
      // should see, numbered from 1. Mixing both styles checks that a CR never reaches "$" or ".".
      Text += Line + (Random() % 2 ? "\n" : "\r\n");
    }
    std::vector<std::uint32_t> Expected;
    // Each line is given without its break, which makes "^" and "$" the edges of the line.
    for (std::size_t I = 0; I < Lines.size(); ++I)
      if (std::regex_search(Lines[I], Expression)) Expected.push_back(static_cast<std::uint32_t>(I + 1));
    std::vector<TLineMatch> Found;
    std::string Note;
    Finder->FindLines(Text, Found, Note);
    std::vector<std::uint32_t> Got;
    for (const TLineMatch& Match : Found) Got.push_back(Match.Line);
    ASSERT_EQ(Got, Expected) << "pattern " << Pattern << " case " << MatchCase << " text " << Text;
    ++Compared;
  }
  // Refused patterns are skipped, so without this floor the test could pass having compared almost
  // nothing.
  EXPECT_GT(Compared, 500) << "too few expressions compiled to compare";
}

struct TNestedCase {
  const char* Pattern;
  bool Nested;
};

class NestedRepetition : public testing::TestWithParam<TNestedCase> {};

// What std::regex could take exponential time on is refused before the
// search starts; bounded and single repetitions pass.
TEST_P(NestedRepetition, IsFound) {
  EXPECT_EQ(HasNestedRepetition(GetParam().Pattern), GetParam().Nested) << GetParam().Pattern;
}

// The rule is an open-ended repetition around a group that holds another repetition at any depth.
// "(a+){2,}" counts but "(a+){2,3}" does not, and "?" on the outside repeats nothing. The shape
// alone decides: "((ab)*c)+" counts although c ends each round. Parentheses that are escaped or
// inside a class form no group.
INSTANTIATE_TEST_SUITE_P(Patterns, NestedRepetition,
                         testing::Values(TNestedCase{"(a+)*", true}, TNestedCase{"(\\w*\\s?)+b", true},
                                         TNestedCase{"((ab)*c)+", true}, TNestedCase{"(?:x{2,})*", true},
                                         TNestedCase{"((a*))+", true}, TNestedCase{"(a+){2,}", true},
                                         TNestedCase{"(\\.\\w+)?", false}, TNestedCase{"(ab)*c+", false},
                                         TNestedCase{"(a+){2,3}", false}, TNestedCase{"[(a+)]*", false},
                                         TNestedCase{"\\(a+\\)*", false}, TNestedCase{"(begin|end)+", false}));

TEST(LineFinderErrors, NestedRepetitionIsRefused) {
  // The constructor itself throws, so no text is needed to see the refusal.
  EXPECT_THROW(TLineFinder(Regex("(\\w+\\s*)*;")), EQueryError);
}

} // namespace
