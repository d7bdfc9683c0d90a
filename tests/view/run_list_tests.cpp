// The view's compact tables against plain vectors: every value that needs
// its escape (lengths from 255, style indexes from 15, line distances from
// 255), next to values that fit, across chunk and group boundaries.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "view_test_support.h"
#include "view/RunList.h"

namespace {

struct TRun {
  std::uint32_t Length;
  std::uint32_t Style;
};

TEST(RunListTest, EveryRunReadsBackAsAdded) {
  // Values at and around each field's edge, then a long random stretch
  // that crosses several chunks with escapes scattered through it.
  std::vector<TRun> Want = {{0, 0},     {254, 14},  {255, 15},   {256, 16}, {1, 255},
                            {70000, 1}, {3, 7},     {0xFFFFFFFFu, 300}, {254, 0}};
  std::mt19937 Random(12);
  for (int At = 0; At < 20000; ++At) {
    const bool Rare = Random() % 50 == 0;
    Want.push_back({static_cast<std::uint32_t>(Rare ? 255 + Random() % 100000 : Random() % 255),
                    static_cast<std::uint32_t>(Random() % 97 == 0 ? 15 + Random() % 1000 : Random() % 15)});
  }
  TRunList Runs;
  for (const TRun& Run : Want) Runs.push_back(Run.Length, Run.Style);
  ASSERT_EQ(Runs.size(), Want.size());
  for (std::size_t At = 0; At < Want.size(); ++At) {
    ASSERT_EQ(Runs.Length(At), Want[At].Length) << At;
    ASSERT_EQ(Runs.Style(At), Want[At].Style) << At;
  }
  Runs.clear();
  EXPECT_TRUE(Runs.empty());
  EXPECT_EQ(Runs.MemoryBytes(), 0u);
}

TEST(RunListTest, ShortRunsTakeOneAndAHalfBytes) {
  TRunList Runs;
  constexpr std::size_t Count = 1'000'000;
  for (std::size_t At = 0; At < Count; ++At) Runs.push_back(At % 40, At % 8);
  EXPECT_LE(Runs.MemoryBytes(), Count * 3 / 2 + Count / 100);
}

TEST(LineRunStartsTest, EveryLineStartReadsBackAndFindsItsLine) {
  // Distances that fit, the escape's edge, empty lines (distance 0) and
  // far lines, over more than one group of lines.
  std::vector<std::size_t> Starts;
  std::size_t Run = 0;
  const std::vector<std::size_t> Steps = {3, 0, 254, 255, 256, 0, 0, 100000, 1, 7};
  for (int Line = 0; Line < 1000; ++Line) {
    Starts.push_back(Run);
    Run += Steps[static_cast<std::size_t>(Line) % Steps.size()] + (Line % 64 == 63 ? 300 : 0);
  }
  TLineRunStarts Lines;
  Lines.reserve(Starts.size());
  for (const std::size_t Start : Starts) Lines.push_back(Start);
  ASSERT_EQ(Lines.size(), Starts.size());
  for (std::size_t Line = 0; Line < Starts.size(); ++Line) {
    ASSERT_EQ(Lines[Line], Starts[Line]) << Line;
    if (Line + 1 < Starts.size()) {
      ASSERT_EQ(Lines.NextStart(Line, Starts[Line]), Starts[Line + 1]) << Line;
    }
    // The last line starting at a run: an empty line before a non-empty
    // one does not hold its first run.
    std::size_t Holder = Line;
    while (Holder + 1 < Starts.size() && Starts[Holder + 1] == Starts[Line]) ++Holder;
    ASSERT_EQ(Lines.LineOf(Starts[Line]), Holder) << Line;
    if (Line + 1 < Starts.size() && Starts[Line + 1] > Starts[Line] + 1) {
      ASSERT_EQ(Lines.LineOf(Starts[Line] + 1), Holder) << Line;
    }
  }
  Lines.clear();
  EXPECT_TRUE(Lines.empty());
}

// Through the view: a shared document whose lines need every escape still
// gives each line's runs over exactly its bytes, in the styles added.
TEST(RunListTest, SharedDocumentRunsCoverTheirLines) {
  std::string Text;
  Text += std::string(300, 'a') + "bc\n"; // a run longer than a byte, not the last
  for (int Run = 0; Run < 600; ++Run) Text += (Run % 2 ? "x" : "yy"); // far next line
  Text += "\n\nshort\n";
  for (int Line = 0; Line < 70; ++Line) Text += "a b\n"; // past a group of lines
  const TSourceText Source = TSourceText::FromText(Text);
  auto View = MakeView();
  View->SetSource(Source, DefaultStyles());
  std::vector<std::vector<std::string>> Want(Source.LineCount());
  for (std::size_t Line = 0; Line < Source.LineCount(); ++Line) {
    const std::string_view Bytes = Source.Line(Line);
    std::size_t At = 0;
    // A long line starts with a run of 300 bytes; then runs of one or two
    // bytes, in turns of the styles.
    while (At < Bytes.size()) {
      const std::size_t Length =
          At == 0 && Bytes.size() > 300 ? 300 : std::min<std::size_t>(Bytes.size() - At, 1 + At % 2);
      Want[Line].emplace_back(Bytes.substr(At, Length));
      View->AddRun(static_cast<std::uint32_t>(Length), static_cast<std::uint8_t>(Want[Line].size() % StyleCount));
      At += Length;
    }
    View->EndLine();
  }
  int Block = 0;
  for (std::size_t Line = 0; Line < Want.size(); ++Line) {
    ASSERT_EQ(View->LineStart(static_cast<int>(Line)), Block) << Line;
    if (Want[Line].empty()) Want[Line].emplace_back(); // the filler of an empty line
    for (std::size_t Run = 0; Run < Want[Line].size(); ++Run, ++Block) {
      const TFmtBlock Got = View->Block(Block);
      ASSERT_EQ(Got.Text, Want[Line][Run]) << Line << ":" << Run;
      ASSERT_EQ(Got.EndOfLine, Run + 1 == Want[Line].size()) << Line << ":" << Run;
    }
  }
  EXPECT_EQ(Block, View->BlockCount());
}

// Long runs painted from a shared document look like the same text added
// to the store's own text in short pieces, which need no escape: a long
// run's length read wrong would start the run after it at the wrong column,
// in view just there.
TEST(RunListTest, SharedRunsPaintAsTheSameRunsAdded) {
  const TStyleTable Styles = DefaultStyles();
  const std::vector<std::vector<std::pair<std::string, int>>> Lines = {
      {{std::string(290, '{'), 1}, {"begin", 2}, {std::string(300, ' '), 0}, {"x", 3}},
      {{"end", 2}, {";", 0}}};
  std::string Text;
  std::vector<TTestLine> Own;
  for (const auto& Line : Lines) {
    Own.emplace_back();
    for (const auto& [Run, Style] : Line) {
      Text += Run;
      const TTokenStyle& S = Styles[static_cast<std::size_t>(Style)];
      for (std::size_t At = 0; At < Run.size(); At += 100)
        Own.back().push_back({Run.substr(At, 100), S.FgColor, S.BkColor, S.Bold, S.Italic});
    }
    Text += "\n";
  }
  auto Shared = MakeView();
  Shared->SetSource(TSourceText::FromText(Text), Styles);
  for (const auto& Line : Lines) {
    for (const auto& [Run, Style] : Line)
      Shared->AddRun(static_cast<std::uint32_t>(Run.size()), static_cast<std::uint8_t>(Style));
    Shared->EndLine();
  }
  Shared->ResetView();
  auto Reference = MakeView();
  Fill(*Reference, Own);
  for (const std::uint32_t Byte : {0u, 292u, 600u}) {
    Shared->EnsureVisible({0, Byte}, 0, 10);
    Reference->EnsureVisible({0, Byte}, 0, 10);
    ASSERT_EQ(Shared->HorzOffset(), Reference->HorzOffset()) << Byte;
    EXPECT_TRUE(SameImage(Shot(*Shared), Shot(*Reference))) << Byte;
  }
}

// Runs of one style are drawn as one; the run after them still begins
// where they end, since only lengths say where a run lies.
TEST(RunListTest, RunAfterJoinedRunsKeepsItsOwnBytes) {
  constexpr TColor Red = 0x0000FF;
  auto View = MakeView();
  Fill(*View, {{{"ab"}, {"cd"}, {"ef", clBlack, 0xFFFFFE}, {"gh", Red}}});
  const QImage Image = Shot(*View);
  const auto Cells = [&](int Column, int Count) {
    return QRect(View->Margins().Left + Column * View->CharWidth(), View->Margins().Top,
                 Count * View->CharWidth(), View->LineHeight());
  };
  int RedBefore = 0, RedIn = 0;
  for (int Y = Cells(0, 8).top(); Y <= Cells(0, 8).bottom(); ++Y)
    for (int X = Cells(0, 8).left(); X <= Cells(0, 8).right(); ++X)
      (X < Cells(6, 2).left() ? RedBefore : RedIn) += Image.pixel(X, Y) == Px(Red);
  EXPECT_EQ(RedBefore, 0);
  EXPECT_GT(RedIn, 0);
}

} // namespace
