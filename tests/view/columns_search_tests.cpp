// The column grid (tabs, UTF-8, Windows-1252) that painting and hit-testing
// share, and the byte search behind the find bar: tables of cases, and the
// block kernels checked against plain byte-by-byte forms on random texts
// whose tabs and characters straddle the blocks.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tokenizer/DocumentCharacters.h"
#include "view/LineColumns.h"
#include "view/TextSearch.h"

namespace {

// One byte after another, as a reader would count.
std::int64_t PlainColumnAfter(std::string_view Bytes, bool Utf8) {
  std::int64_t Column = 0;
  for (const char C : Bytes) {
    const auto Byte = static_cast<unsigned char>(C);
    if (Byte == '\t')
      Column = (Column / 8 + 1) * 8;
    else if (!Utf8 || (Byte & 0xC0) != 0x80)
      ++Column;
  }
  return Column;
}

struct TColumnCase {
  const char* Name;
  std::string Bytes;
  bool Utf8;
  std::int64_t Columns;
};

class ColumnAfterTest : public ::testing::TestWithParam<TColumnCase> {};

TEST_P(ColumnAfterTest, CountsDisplayedColumns) {
  EXPECT_EQ(ColumnAfter(GetParam().Bytes, GetParam().Utf8), GetParam().Columns);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ColumnAfterTest,
    ::testing::Values(
        TColumnCase{"Empty", "", true, 0}, TColumnCase{"Ascii", "begin", true, 5},
        TColumnCase{"TabFromZero", "\t", true, 8}, TColumnCase{"TabAfterThree", "abc\tx", true, 9},
        TColumnCase{"TabAtStop", "abcdefgh\t", true, 16},
        TColumnCase{"Utf8TwoAndThreeBytes", "\xC3\xA9\xE2\x82\xAC", true, 2},
        TColumnCase{"Utf8FourBytes", "\xF0\x9F\x98\x80x", true, 2},
        TColumnCase{"Cp1252BytesEachOne", "\xC3\xA9\x80", false, 3},
        TColumnCase{"TabAfterUtf8", "\xC3\xA9\t", true, 8},
        // 70 two-byte characters cross the 64-byte blocks; a tab in the third block.
        TColumnCase{"BlocksThenTab",
                    [] {
                      std::string S;
                      for (int I = 0; I < 70; ++I) S += "\xC3\xA9";
                      return S + "\tx";
                    }(),
                    true, 73}),
    [](const auto& Info) { return std::string(Info.param.Name); });

struct THitCase {
  const char* Name;
  std::string Bytes;
  bool Utf8;
  std::int64_t HalfColumns;
  std::size_t Boundary;
};

class NearestBoundaryTest : public ::testing::TestWithParam<THitCase> {};

TEST_P(NearestBoundaryTest, NeverSplitsACharacter) {
  const THitCase& C = GetParam();
  EXPECT_EQ(NearestBoundary(C.Bytes, C.Utf8, C.HalfColumns), C.Boundary);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NearestBoundaryTest,
    ::testing::Values(
        THitCase{"LeftOfText", "abc", true, -4, 0}, THitCase{"LeftHalfOfFirst", "abc", true, 0, 0},
        THitCase{"RightHalfOfFirst", "abc", true, 1, 1}, THitCase{"LeftHalfOfThird", "abc", true, 4, 2},
        THitCase{"PastTheEnd", "abc", true, 40, 3},
        // A tab from column 1 to 8: its left half (columns 1 to 4.5) goes before it.
        THitCase{"TabLeftHalf", "a\tb", true, 8, 1}, THitCase{"TabRightHalf", "a\tb", true, 9, 2},
        THitCase{"AfterTab", "a\tb", true, 17, 3},
        // é is bytes 1-2; the boundary after it is byte 3, never byte 2.
        THitCase{"Utf8RightHalf", "a\xC3\xA9z", true, 3, 3},
        THitCase{"Utf8LeftHalf", "a\xC3\xA9z", true, 2, 1},
        THitCase{"Cp1252SameBytes", "a\xC3\xA9z", false, 3, 2}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Random lines of ASCII, tabs and 2- to 4-byte characters, long enough to
// cross several blocks.
std::string RandomLine(std::mt19937& Random) {
  static const std::vector<std::string> Pieces = {"a", "Z", " ", "\t", "\xC3\xA9", "\xE2\x82\xAC",
                                                  "\xF0\x9F\x98\x80", "{", "x"};
  std::string Line;
  const int Count = std::uniform_int_distribution<int>(0, 300)(Random);
  for (int I = 0; I < Count; ++I) {
    // Long stretches without a tab, so that whole blocks are counted.
    const std::size_t Pick = std::uniform_int_distribution<std::size_t>(0, Pieces.size() - 1)(Random);
    if (Pieces[Pick] == "\t" && std::uniform_int_distribution<int>(0, 9)(Random) != 0) continue;
    Line += Pieces[Pick];
  }
  return Line;
}

TEST(LineColumnsKernel, AgreesWithByteByByteCountingOnRandomLines) {
  std::mt19937 Random(8);
  for (int Round = 0; Round < 400; ++Round) {
    const std::string Line = RandomLine(Random);
    for (const bool Utf8 : {true, false}) {
      ASSERT_EQ(ColumnAfter(Line, Utf8), PlainColumnAfter(Line, Utf8)) << Round;
      // Every character start: the column it stands at finds it again.
      for (std::size_t At = 0; At < Line.size(); At = NextBoundary(Line, Utf8, At)) {
        const std::int64_t Column = PlainColumnAfter(std::string_view(Line).substr(0, At), Utf8);
        const TColumnHit Hit = CharAtColumn(Line, Utf8, Column);
        ASSERT_EQ(Hit.Byte, At) << "round " << Round << " byte " << At;
        ASSERT_EQ(Hit.Column, Column);
      }
    }
  }
}

// The widest line of a whole document, found by the scan for lines with
// tabs and high bytes, against every line counted byte by byte: lines of
// every length around the scan's 16-byte steps, the odd byte beyond ASCII
// or tab at any place, breaks of every kind.
TEST(LongestLineKernel, AgreesWithCountingEveryLine) {
  std::mt19937 Random(29);
  const std::string Plain = "ab ;:=";
  const std::string Special = "\t\xC3\xA9\x80\xFF";
  const char* const Breaks[] = {"\n", "\r\n", "\r"};
  for (int Round = 0; Round < 400; ++Round) {
    std::string Text;
    const int Lines = std::uniform_int_distribution<int>(1, 12)(Random);
    const int Rare = std::uniform_int_distribution<int>(0, 3)(Random); // how often a special byte comes
    for (int Line = 0; Line < Lines; ++Line) {
      const int Length = std::uniform_int_distribution<int>(0, 70)(Random);
      for (int I = 0; I < Length; ++I) {
        const bool Odd = Rare > 0 && std::uniform_int_distribution<int>(0, 20 * Rare)(Random) == 0;
        const std::string& From = Odd ? Special : Plain;
        Text += From[std::uniform_int_distribution<std::size_t>(0, From.size() - 1)(Random)];
      }
      Text += Breaks[std::uniform_int_distribution<int>(0, 2)(Random)];
    }
    if (std::uniform_int_distribution<int>(0, 1)(Random) == 0) Text.pop_back(); // no break at the end
    const TSourceText Source = TSourceText::FromText(Text);
    TLineWidths Want;
    for (std::size_t Line = 0; Line < Source.LineCount(); ++Line) {
      Want.Bytes = std::max(Want.Bytes, PlainColumnAfter(Source.Line(Line), false));
      Want.Utf8 = std::max(Want.Utf8, PlainColumnAfter(Source.Line(Line), true));
    }
    const TLineWidths Got = LongestLine(Source);
    ASSERT_EQ(Got.Bytes, Want.Bytes) << "round " << Round;
    ASSERT_EQ(Got.Utf8, Want.Utf8) << "round " << Round;
  }
}

struct TSearchCase {
  const char* Name;
  std::string Text; // lines joined by '\n', which the search must not cross
  std::string Query; // UTF-8
  bool Utf8;
  bool MatchCase;
  bool WholeWords;
  std::vector<std::uint32_t> Expected; // offsets in the text without the breaks
};

// The view's text (lines back to back) and where each line starts.
void SplitLines(const std::string& Joined, std::string& Text, std::vector<std::uint32_t>& Starts) {
  Starts = {0};
  for (const char C : Joined) {
    if (C == '\n')
      Starts.push_back(static_cast<std::uint32_t>(Text.size()));
    else
      Text.push_back(C);
  }
}

class FindAllTest : public ::testing::TestWithParam<TSearchCase> {};

TEST_P(FindAllTest, FindsEveryMatch) {
  const TSearchCase& C = GetParam();
  std::string Text;
  std::vector<std::uint32_t> Starts;
  SplitLines(C.Text, Text, Starts);
  const std::optional<std::string> Bytes = EncodeForDocument(C.Query, C.Utf8);
  ASSERT_TRUE(Bytes);
  EXPECT_EQ(FindAll(Text, Starts, {*Bytes, C.MatchCase, C.WholeWords, C.Utf8}), C.Expected);
}

// A shared document's text keeps its breaks between the lines: the same
// matches, each moved by the breaks before it.
TEST_P(FindAllTest, FindsTheSameWithBreaksBetweenTheLines) {
  const TSearchCase& C = GetParam();
  std::string Plain;
  std::vector<std::uint32_t> PlainStarts;
  SplitLines(C.Text, Plain, PlainStarts);
  std::string Text;
  std::vector<std::uint32_t> Starts;
  for (std::size_t Line = 0; Line < PlainStarts.size(); ++Line) {
    if (Line > 0) Text += "\r\n";
    Starts.push_back(static_cast<std::uint32_t>(Text.size()));
    const std::uint32_t End = Line + 1 < PlainStarts.size() ? PlainStarts[Line + 1] : static_cast<std::uint32_t>(Plain.size());
    Text += Plain.substr(PlainStarts[Line], End - PlainStarts[Line]);
  }
  Text += "\r\n";
  std::vector<std::uint32_t> Expected;
  for (const std::uint32_t At : C.Expected) {
    const auto Line = static_cast<std::uint32_t>(std::upper_bound(PlainStarts.begin(), PlainStarts.end(), At) -
                                                 PlainStarts.begin() - 1);
    Expected.push_back(At + 2 * Line);
  }
  const std::optional<std::string> Bytes = EncodeForDocument(C.Query, C.Utf8);
  ASSERT_TRUE(Bytes);
  EXPECT_EQ(FindAll(Text, Starts, {*Bytes, C.MatchCase, C.WholeWords, C.Utf8}), Expected);
  // Nor does a query find the breaks.
  for (const char* Break : {"\r\n", "\n", "\r"})
    EXPECT_EQ(FindAll(Text, Starts, {*Bytes + Break, C.MatchCase, C.WholeWords, C.Utf8}), std::vector<std::uint32_t>());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindAllTest,
    ::testing::Values(
        TSearchCase{"FoldsAscii", "Begin begin BEGIN", "begin", true, false, false, {0, 6, 12}},
        TSearchCase{"MatchCase", "Begin begin BEGIN", "begin", true, true, false, {6}},
        TSearchCase{"WholeWords", "begin beginning xbegin begin_ (begin)", "begin", true, false, true, {0, 31}},
        // A query edge that is a symbol needs no word edge beside it.
        TSearchCase{"WholeWordsSymbolEdge", "a:=b; c:=d", ":=", true, false, true, {1, 7}},
        TSearchCase{"NoOverlap", "aaaa", "aa", true, false, false, {0, 2}},
        TSearchCase{"NotAcrossLines", "ab\ncd", "bc", true, false, false, {}},
        TSearchCase{"LineStartsAreWordEdges", "end\nend", "end", true, false, true, {0, 3}},
        TSearchCase{"EmptyQueryFindsNothing", "abc", "", true, false, false, {}},
        // Windows-1252 folds its Latin letters: É (C9) and é (E9), Š (8A) and š (9A).
        TSearchCase{"Cp1252FoldsLatinLetters", "\xC9t\xE9 \x8A\x9A", "\xC3\xA9", false, false, false, {0, 2}},
        TSearchCase{"Cp1252FoldsCaron", "\xC9t\xE9 \x8A\x9A", "\xC5\xA1", false, false, false, {4, 5}},
        TSearchCase{"Cp1252MatchCase", "\xC9t\xE9", "\xC3\xA9", false, true, false, {2}},
        // In UTF-8 only ASCII letters fold: É does not find é.
        TSearchCase{"Utf8FoldsOnlyAscii", "\xC3\x89t\xC3\xA9 E e", "\xC3\xA9", true, false, false, {3}},
        TSearchCase{"Utf8AsciiFoldsBesideOthers", "\xC3\xA9T\xC3\xA9t", "\xC3\xA9t", true, false, false, {0, 3}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(FindAllEncoding, TextWithoutAWindows1252FormIsRefused) {
  // The search cannot be asked for it: the query has no bytes there.
  EXPECT_FALSE(EncodeForDocument("\xE2\x98\x83", false)); // snowman
  EXPECT_EQ(EncodeForDocument("\xE2\x82\xAC", false), std::string("\x80")); // euro sign
}

TEST(FindAllKernel, AgreesWithAPlainSearchOnRandomTexts) {
  std::mt19937 Random(13);
  const std::string Alphabet = "aAbB_ .\xC9\xE9";
  for (int Round = 0; Round < 300; ++Round) {
    std::string Text;
    std::vector<std::uint32_t> Starts{0};
    const int Length = std::uniform_int_distribution<int>(0, 200)(Random);
    for (int I = 0; I < Length; ++I) {
      if (std::uniform_int_distribution<int>(0, 30)(Random) == 0)
        Starts.push_back(static_cast<std::uint32_t>(Text.size()));
      Text.push_back(Alphabet[std::uniform_int_distribution<std::size_t>(0, Alphabet.size() - 1)(Random)]);
    }
    std::string Query;
    const int QueryLength = std::uniform_int_distribution<int>(1, 3)(Random);
    for (int I = 0; I < QueryLength; ++I)
      Query.push_back(Alphabet[std::uniform_int_distribution<std::size_t>(0, 5)(Random)]);
    const bool WholeWords = Round % 2 == 1;
    // A plain scan: fold ASCII, compare, step over matches, keep to lines.
    const auto Fold = [](char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C + 32) : C; };
    const auto Ident = [](char C) {
      return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_';
    };
    std::vector<std::uint32_t> Expected;
    for (std::size_t Line = 0; Line < Starts.size(); ++Line) {
      const std::size_t Begin = Starts[Line];
      const std::size_t End = Line + 1 < Starts.size() ? Starts[Line + 1] : Text.size();
      for (std::size_t At = Begin; At + Query.size() <= End;) {
        bool Same = true;
        for (std::size_t I = 0; I < Query.size(); ++I) Same = Same && Fold(Text[At + I]) == Fold(Query[I]);
        if (Same && WholeWords) {
          if (Ident(Query.front()) && At > Begin && Ident(Text[At - 1])) Same = false;
          if (Ident(Query.back()) && At + Query.size() < End && Ident(Text[At + Query.size()])) Same = false;
        }
        if (Same) {
          Expected.push_back(static_cast<std::uint32_t>(At));
          At += Query.size();
        } else {
          ++At;
        }
      }
    }
    ASSERT_EQ(FindAll(Text, Starts, {Query, false, WholeWords, true}), Expected)
        << "round " << Round << " query '" << Query << "'";
  }
}

} // namespace
