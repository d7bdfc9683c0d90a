#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "tests/support/temp_folder.h"
#include "tokenizer/LoadSource.h"

namespace {

using namespace std::string_literals;

struct TSplitCase {
  const char* Name;
  std::string Text;
  TStrings Lines;
};

std::vector<TSplitCase> SplitCases() {
  return {
      {"EmptyTextHasNoLines", "", {}},
      {"NoBreak", "a", {"a"}},
      {"TrailingLfAddsNoLine", "a\n", {"a"}},
      {"TrailingCrLfAddsNoLine", "a\r\n", {"a"}},
      {"TrailingCrAddsNoLine", "a\r", {"a"}},
      {"LoneBreakIsOneEmptyLine", "\n", {""}},
      {"TwoBreaksAreTwoEmptyLines", "\r\n\r\n", {"", ""}},
      {"EmptyLineBeforeTrailingBreak", "a\n\n", {"a", ""}},
      {"MixedBreaks", "a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"CrBeforeCrLfIsTwoBreaks", "a\r\r\nb", {"a", "", "b"}},
      {"LfThenCrIsTwoBreaks", "a\n\rb", {"a", "", "b"}},
      {"LeadingBreaks", "\r\n\nx", {"", "", "x"}},
      {"NulIsKept", "a\0b\nc\0"s, {"a\0b"s, "c\0"s}},
      {"OnlyNul", "\0"s, {"\0"s}},
      {"OtherBytesKept", "\t\x7F\xFF \x1A\n\x80", {"\t\x7F\xFF \x1A", "\x80"}},
      // Breaks are searched 64 bytes at a time; a CR ends the first 64 here.
      {"LoneCrEndsABlock", std::string(63, 'a') + "\rb\n", {std::string(63, 'a'), "b"}},
      {"CrLfAcrossBlocks", std::string(63, 'a') + "\r\nb", {std::string(63, 'a'), "b"}},
      {"CrEndsTheTextAtABlockEnd", std::string(63, 'a') + "\r", {std::string(63, 'a')}},
  };
}

void PrintTo(const TSplitCase& Case, std::ostream* Out) { *Out << Case.Name; }

class LinesCase : public testing::TestWithParam<TSplitCase> {};

// Split from memory, loaded from a file or built from lines: the same
// lines, each a view into the text it was split from, and the line bytes
// counted without their breaks.
TEST_P(LinesCase, SourceTextHoldsTheSameLines) {
  const TSplitCase& Case = GetParam();
  TTempFolder Dir;
  const std::string Path = Dir.Write("case.pas", Case.Text);
  std::size_t Bytes = 0;
  for (const std::string& Line : Case.Lines) Bytes += Line.size();
  for (const TSourceText& Source : {TSourceText::FromText(Case.Text), LoadSource(Path), TSourceText(Case.Lines)}) {
    EXPECT_EQ(Source.ToLines(), Case.Lines);
    EXPECT_EQ(Source.LineCount(), Case.Lines.size());
    EXPECT_EQ(Source.Empty(), Case.Lines.empty());
    EXPECT_EQ(Source.TextBytes(), Bytes);
  }
  const TSourceText Source = TSourceText::FromText(Case.Text);
  const std::vector<TLineSpan> Spans = FindLines(Case.Text);
  ASSERT_EQ(Spans.size(), Case.Lines.size());
  for (std::size_t I = 0; I < Spans.size(); ++I) {
    EXPECT_EQ(Case.Text.substr(Spans[I].Start, Spans[I].Length), Case.Lines[I]) << "line " << I;
    EXPECT_EQ(Source.Line(I).data(), Source.Data() + Spans[I].Start) << "line " << I;
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, LinesCase, testing::ValuesIn(SplitCases()),
                         [](const testing::TestParamInfo<TSplitCase>& Info) { return Info.param.Name; });

// Many lines of random lengths with every kind of break, larger than any
// buffer the loader starts with.
TEST(LoadSource, LargeFileKeepsEveryLine) {
  std::mt19937 Random(3);
  std::uniform_int_distribution<int> Length(0, 120), Byte(0, 255), Break(0, 2);
  TStrings Expected;
  std::string Text;
  while (Text.size() < 3'000'000) {
    std::string Line;
    for (int I = Length(Random); I > 0; --I) {
      char C = static_cast<char>(Byte(Random));
      if (C == '\r' || C == '\n') C = '\0';
      Line += C;
    }
    // An empty line after a CR must not end in a lone LF: the two would
    // read as one CR LF break.
    const bool AfterCr = !Text.empty() && Text.back() == '\r';
    int Kind = Break(Random);
    if (AfterCr && Line.empty() && Kind == 2) Kind = 0;
    Expected.push_back(Line);
    Text += Line + (Kind == 0 ? "\r\n" : Kind == 1 ? "\r" : "\n");
  }
  TTempFolder Dir;
  const std::string Path = Dir.Write("big.pas", Text);
  EXPECT_TRUE(LoadSource(Path).ToLines() == Expected);
  EXPECT_TRUE(LoadSource(Path).ToLines() == Expected);
}

// One kind of break throughout, as real files have them, over lines of
// every length so that breaks fall at every position of a 64-byte block;
// a CR right at the end of the text is a break of its own.
TEST(LoadSource, EachKindOfBreakAlone) {
  for (const std::string Break : {"\n", "\r\n", "\r"}) {
    std::mt19937 Random(static_cast<unsigned>(Break.size() * 7 + Break[0]));
    std::uniform_int_distribution<int> Length(0, 150), Byte(0, 255);
    TStrings Expected;
    std::string Text;
    while (Text.size() < 300'000) {
      std::string Line;
      for (int I = Length(Random); I > 0; --I) {
        const char C = static_cast<char>(Byte(Random));
        Line += C == '\r' || C == '\n' ? 'x' : C;
      }
      Expected.push_back(Line);
      Text += Line + Break;
    }
    for (const std::string& Ending : {std::string(), std::string("tail"), std::string("tail\r")}) {
      TStrings Lines = Expected;
      if (!Ending.empty()) Lines.push_back("tail");
      TTempFolder Dir;
      const std::string Path = Dir.Write("one.pas", Text + Ending);
      EXPECT_TRUE(LoadSource(Path).ToLines() == Lines) << "break " << Break.size() << ", ending " << Ending.size();
      EXPECT_TRUE(LoadSource(Path).ToLines() == Lines) << "break " << Break.size() << ", ending " << Ending.size();
    }
  }
}

// A pipe announces no size, so the loader has to grow its buffer as it reads.
TEST(LoadSource, ReadsAPipeToItsEnd) {
  TTempFolder Dir;
  const std::string Fifo = Dir.Path().string() + "/fifo";
  ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);
  std::string Text;
  TStrings Expected;
  for (int I = 0; I < 30000; ++I) {
    Expected.push_back("line " + std::to_string(I));
    Text += Expected.back() + "\n";
  }
  std::thread Writer([&] { std::ofstream(Fifo, std::ios::binary) << Text; });
  const TStrings Lines = LoadSource(Fifo).ToLines();
  Writer.join();
  EXPECT_TRUE(Lines == Expected);

  std::thread SourceWriter([&] { std::ofstream(Fifo, std::ios::binary) << Text; });
  const TSourceText Source = LoadSource(Fifo);
  SourceWriter.join();
  EXPECT_TRUE(Source.ToLines() == Expected);
}

// A handle stays usable after it was moved from: moves copy it.
TEST(SourceText, MovedFromStillHoldsTheText) {
  TSourceText Original = TSourceText::FromText("a\r\nb");
  const TSourceText Moved = std::move(Original);
  const TStrings Expected{"a", "b"};
  EXPECT_EQ(Moved.ToLines(), Expected);
  EXPECT_EQ(Original.ToLines(), Expected); // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(Original.Data(), Moved.Data());
}

TEST(LoadSource, MissingFileNamesFileAndReason) {
  const std::string Path = "/nonexistent-tintwell/Unit1.pas";
  try {
    LoadSource(Path).ToLines();
    FAIL() << "no exception";
  } catch (const EFOpenError& Error) {
    EXPECT_STREQ(Error.what(), "Cannot open file \"/nonexistent-tintwell/Unit1.pas\". No such file or directory");
    EXPECT_EQ(Error.FileName(), Path);
    EXPECT_EQ(Error.Reason(), "No such file or directory");
  }
}

TEST(LoadSource, FolderFailsWithAReason) {
  TTempFolder Dir;
  try {
    LoadSource(Dir.Path().string()).ToLines();
    FAIL() << "no exception";
  } catch (const EFOpenError& Error) {
    EXPECT_EQ(std::string(Error.what()), "Cannot open file \"" + Dir.Path().string() + "\". Is a directory");
  }
}

TEST(LoadSource, UnreadableFileFailsWithAReason) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  TTempFolder Dir;
  const std::string Path = Dir.Write("locked.pas", "x\n");
  ASSERT_EQ(chmod(Path.c_str(), 0), 0);
  EXPECT_THROW(
      {
        try {
          LoadSource(Path).ToLines();
        } catch (const EFOpenError& Error) {
          EXPECT_EQ(std::string(Error.what()), "Cannot open file \"" + Path + "\". Permission denied");
          throw;
        }
      },
      EFOpenError);
}

} // namespace
