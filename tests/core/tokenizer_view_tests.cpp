// The zero-copy entry points (TSourceText, TTokenView, NextTokens) give the
// same stream as lines and TToken, and their views point into the source.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/core/tokenizer_support.h"
#include "tokenizer/Tokenizer.h"
#include "tokenizer/LoadSource.h"

namespace {

TToken ToToken(const TTokenView& View) { return {View.Kind, std::string(View.Text), View.Column, View.Line}; }

// Where a view must point: its column in its line, or the line's end for an
// end-of-line token. "" when it does.
std::string CheckPlace(const TSourceText& Source, const TTokenView& View) {
  if (View.Line < 0 || static_cast<std::size_t>(View.Line) >= Source.LineCount()) return "line out of range";
  const std::string_view Line = Source.Line(static_cast<std::size_t>(View.Line));
  const char* Expected = View.Kind == tkEndOfLine ? Line.data() + Line.size() : Line.data() + View.Column - 1;
  if (View.Text.data() != Expected)
    return "token at " + std::to_string(View.Line) + ":" + std::to_string(View.Column) + " does not point into its line";
  return "";
}

// The stream read with NextToken(TTokenView&), fetch then look at Eof.
std::vector<TToken> ViewTokens(const TSourceText& Source, std::string& Misplaced) {
  std::vector<TToken> Tokens;
  TTokenizer Parser(Source);
  TTokenView View;
  do {
    Parser.NextToken(View);
    if (Misplaced.empty() && !Source.Empty()) Misplaced = CheckPlace(Source, View);
    Tokens.push_back(ToToken(View));
  } while (!Parser.Eof());
  return Tokens;
}

// The stream read with NextTokens, BatchSize at a time.
std::vector<TToken> BatchTokens(const TSourceText& Source, std::size_t BatchSize, std::string& Misplaced) {
  std::vector<TToken> Tokens;
  std::vector<TTokenView> Batch(BatchSize);
  TTokenizer Parser(Source);
  while (const std::size_t Count = Parser.NextTokens(Batch.data(), Batch.size())) {
    if (Count > BatchSize) {
      Misplaced = "more tokens than asked for";
      break;
    }
    for (std::size_t I = 0; I < Count; ++I) {
      if (Misplaced.empty()) Misplaced = CheckPlace(Source, Batch[I]);
      Tokens.push_back(ToToken(Batch[I]));
    }
    if (Count < BatchSize && !Parser.Eof()) {
      Misplaced = "a short batch before the end";
      break;
    }
  }
  return Tokens;
}

// Every way of reading Source against the TToken stream over Lines, both by
// Source's syntax.
void ExpectSameStream(const TSourceText& Source, const TStrings& Lines, const std::string& What) {
  SCOPED_TRACE(What);
  ASSERT_EQ(Source.ToLines(), Lines);
  const std::string Expected = FormatTokens(TokenizeAll(Lines, Source.Syntax()));
  std::string Misplaced;
  EXPECT_EQ(FormatTokens(ViewTokens(Source, Misplaced)), Expected);
  EXPECT_EQ(Misplaced, "");
  for (const std::size_t BatchSize : {1, 2, 7, 64}) {
    Misplaced.clear();
    const std::vector<TToken> Batched = BatchTokens(Source, BatchSize, Misplaced);
    // NextTokens gives nothing for an empty text, where the other forms give
    // one bare end-of-line token.
    EXPECT_EQ(FormatTokens(Batched), Lines.empty() ? "" : Expected) << "batches of " << BatchSize;
    EXPECT_EQ(Misplaced, "") << "batches of " << BatchSize;
  }
}

// Each token of Source as text, with where its view points (an offset into
// the buffer), read in batches of BatchSize (0: one NextToken at a time).
std::string PlacedTokens(const TSourceText& Source, std::size_t BatchSize) {
  std::string Listing;
  const auto Add = [&](const TTokenView& View) {
    Listing += FormatTokens({ToToken(View)});
    if (View.Text.data() != nullptr) Listing += "@" + std::to_string(View.Text.data() - Source.Data()) + "\n";
  };
  TTokenizer Parser(Source);
  if (BatchSize == 0) {
    TTokenView View;
    do {
      Parser.NextToken(View);
      Add(View);
    } while (!Parser.Eof());
    return Listing;
  }
  std::vector<TTokenView> Batch(BatchSize);
  while (const std::size_t Count = Parser.NextTokens(Batch.data(), Batch.size()))
    for (std::size_t I = 0; I < Count; ++I) Add(Batch[I]);
  return Listing;
}

// A text without a line table gives the stream of the same bytes with one,
// every token pointing at the same place, however it is read.
void ExpectSameWithoutLineTable(const std::string& Text, const std::string& What) {
  SCOPED_TRACE(What);
  const TSourceText Split = TSourceText::FromText(Text);
  TFileBuffer Bytes(new char[Text.size() + TSourceText::Padding]);
  std::copy(Text.begin(), Text.end(), Bytes.get());
  const TSourceText Unsplit = TSourceText::WithoutLineTable(std::move(Bytes), Text.size());
  ASSERT_FALSE(Unsplit.HasLineTable());
  EXPECT_EQ(Unsplit.Empty(), Split.Empty());
  for (const std::size_t BatchSize : {0, 1, 7, 64})
    EXPECT_EQ(PlacedTokens(Unsplit, BatchSize), PlacedTokens(Split, BatchSize)) << "batches of " << BatchSize;
}

TEST(SourceTextStream, WithoutLineTableAtEveryKindOfBreak) {
  // Breaks at the start, doubled, at the very end and not at all; CR LF
  // split across a line of its own; a comment left open over lines.
  const char* const Texts[] = {"", "\n", "\r\n", "\r", "\n\n", "\r\r\n", "\n\r",
                               "a", "a\n", "a\r\nb", "a\rb\r", "a\n\nb\n\n", "{ open\r\n\r\nstill } x",
                               "(* a\r*) b\n// c", "x:=1..2;\r\n  end\r\n"};
  for (const char* Text : Texts) ExpectSameWithoutLineTable(Text, "\"" + Replace(Replace(Text, '\n', "\\n"), '\r', "\\r") + "\"");
}

// Line ends are looked for 32 and then 16 bytes at a time up to the text's
// end: a break at every position of those steps, near the end of the text
// and far from it, of every kind, with and without a break at the end.
TEST(SourceTextStream, WithoutLineTableBreaksAtEveryPositionOfTheSteps) {
  for (const char* Break : {"\n", "\r\n", "\r"}) {
    for (std::size_t Length = 0; Length <= 70; ++Length) {
      const std::string Line = std::string(Length, 'x') + Break;
      for (const std::string& Text : {Line + "y", Line + "y" + Break, Line + Line + std::string(40, 'z'), Line})
        ExpectSameWithoutLineTable(Text, "line of " + std::to_string(Length) + " bytes, break " +
                                             Replace(Replace(Break, '\n', "\\n"), '\r', "\\r"));
    }
  }
}

TEST(SourceTextStream, WithoutLineTableForRealFilesAndRandomTexts) {
  for (const std::string& Path : RealSourceFiles()) ExpectSameWithoutLineTable(ReadBytes(Path), Path);
  std::mt19937 Random(1223);
  const char* const Breaks[] = {"\n", "\r\n", "\r"};
  for (int Round = 0; Round < 500 && !HasFailure(); ++Round) {
    std::string Text;
    for (const std::string& Line : RandomLines(Random)) Text += Line + Breaks[Round % 3];
    // Now and then without the last break.
    if (Round % 5 == 0 && !Text.empty()) Text.pop_back();
    ExpectSameWithoutLineTable(Text, "round " + std::to_string(Round));
  }
}

TEST(SourceTextStream, RealFilesLoadedBothWaysWithEveryLineBreak) {
  for (const std::string& Path : RealSourceFiles()) {
    const TStrings Lines = LoadSource(Path).ToLines();
    ExpectSameStream(LoadSource(Path), Lines, Path);
    ExpectSameStream(TSourceText(Lines), Lines, Path + " from lines");
    std::string Lf;
    for (const std::string& Line : Lines) Lf += Line + "\n";
    for (const std::string_view Break : {"\r\n", "\r"})
      ExpectSameStream(TSourceText::FromText(Replace(Lf, '\n', Break)), Lines, Path + " with other breaks");
  }
}

// Odd rounds read by the modern syntax, whose multi-line strings must carry
// over batch ends like comments; half of those in valid UTF-8.
TEST(SourceTextStream, RandomLinesFromLinesAndFromText) {
  std::mt19937 Random(1222);
  for (int Round = 0; Round < 2000; ++Round) {
    const TSyntax Syntax = Round % 2 ? TSyntax::Modern : TSyntax::Classic;
    const TStrings Lines = RandomLines(Random, Round % 4 != 1);
    ExpectSameStream(TSourceText(Lines).WithSyntax(Syntax), Lines, "round " + std::to_string(Round) + " from lines");
    if (HasFailure()) break;
    // As a file would hold them: lines without their own breaks, LF between.
    TStrings Plain = Lines;
    std::string Text;
    for (std::string& Line : Plain) {
      std::erase_if(Line, [](char C) { return C == '\r' || C == '\n'; });
      Text += Line + "\n";
    }
    ExpectSameStream(TSourceText::FromText(Text).WithSyntax(Syntax), Plain,
                     "round " + std::to_string(Round) + " from text");
    if (HasFailure()) break;
  }
}

TEST(SourceTextStream, EmptyTextAndCallsAfterTheEnd) {
  TTokenizer Empty{TSourceText()};
  TTokenView Batch[4];
  EXPECT_TRUE(Empty.Eof());
  EXPECT_EQ(Empty.NextTokens(Batch, 4), 0u);
  TTokenView View;
  Empty.NextToken(View);
  EXPECT_EQ(FormatTokens({ToToken(View)}), "0\t-1\ttkEndOfLine\t\n");

  TTokenizer Parser(TSourceText::FromText("a b"));
  ASSERT_EQ(Parser.NextTokens(Batch, 4), 4u);
  EXPECT_TRUE(Parser.Eof());
  EXPECT_EQ(Parser.NextTokens(Batch, 4), 0u);
  Parser.NextToken(View);
  EXPECT_EQ(FormatTokens({ToToken(View)}), "1\t4\ttkEndOfLine\t\n");
}

// Views stay valid while a copy of the parser lives, even with the original
// parser and every other handle to the text gone.
TEST(SourceTextStream, CopyKeepsTheTextAlive) {
  const TStrings Lines{"{ open", "still } x", "y"};
  auto Source = std::make_unique<TSourceText>(Lines);
  auto Original = std::make_unique<TTokenizer>(*Source);
  Source.reset();
  TTokenView View;
  Original->NextToken(View);
  Original->NextToken(View);
  TTokenizer Copy(*Original);
  Original.reset();
  std::vector<TToken> Rest;
  std::vector<TTokenView> Views;
  while (!Copy.Eof()) {
    Copy.NextToken(View);
    Views.push_back(View);
  }
  for (const TTokenView& Kept : Views) Rest.push_back(ToToken(Kept));
  const std::vector<TToken> All = TokenizeAll(Lines);
  EXPECT_EQ(FormatTokens(Rest), FormatTokens(std::vector<TToken>(All.begin() + 2, All.end())));
}

} // namespace
