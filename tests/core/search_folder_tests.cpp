// Find in files over a folder tree: which files are searched, the order
// of the results whatever the threads, files that cannot be read, binary
// files, and stopping.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "files/ReadFile.h"
#include "search/FolderSearch.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace std::string_literals;

struct TReported {
  std::vector<std::string> Lines;  // "RELATIVE:LINE:TEXT" of each match
  std::vector<std::string> Errors; // each file's Error
};

TReported SearchTree(const std::string& Folder, const TFindQuery& Query, unsigned Threads, TSearchTotals* Totals = nullptr,
              bool PascalOnly = false) {
  TReported Out;
  std::atomic<bool> Stop{false};
  const TSearchTotals Result =
      SearchFolder(Folder, TLineFinder(Query), {Threads, PascalOnly}, Stop, [&](TFileMatches&& File) {
        for (const TLineMatch& Line : File.Lines)
          Out.Lines.push_back(File.Relative + ":" + std::to_string(Line.Line) + ":" + Line.Text);
        if (!File.Error.empty()) Out.Errors.push_back(File.Error);
      });
  if (Totals) *Totals = Result;
  return Out;
}

class FolderSearchTest : public testing::Test {
protected:
  void SetUp() override {
    Tree.Write("Main.dpr", "program Main;\nuses Forms;\nbegin\n  Application.Run;\nend.\n");
    Tree.Write("src/Forms.pas", "unit Forms;\r\ninterface\r\ntype TForm = class(TComponent) end;\r\nend.\r\n");
    Tree.Write("src/inc/defs.inc", "{$define Forms}\n");
    Tree.Write("notes.txt", "forms of writing\n");
    Tree.Write(".git/config", "forms hidden\n");
    Tree.Write(".hidden.pas", "Forms hidden\n");
    // NUL in its first 8 KiB: binary, passed by.
    Tree.Write("src/Forms.dcu", "Forms\0\x01\x02 Forms"s);
    // A NUL after the first 8 KiB leaves a text file.
    Tree.Write("late.inc", std::string(9000, ' ') + '\0' + "\nForms\n");
  }
  TTempFolder Tree;
  const std::string Root = Tree.Path().string();
};

TEST_F(FolderSearchTest, SearchesEveryVisibleTextFileInNameOrder) {
  TSearchTotals Totals;
  const TReported Found = SearchTree(Root, {"forms", false, true, false}, 4, &Totals);
  EXPECT_EQ(Found.Lines, (std::vector<std::string>{"Main.dpr:2:uses Forms;", "late.inc:2:Forms", "notes.txt:1:forms of writing",
                                                   "src/Forms.pas:1:unit Forms;", "src/inc/defs.inc:1:{$define Forms}"}));
  EXPECT_TRUE(Found.Errors.empty());
  EXPECT_EQ(Totals.Files, 5u);
  EXPECT_EQ(Totals.Binary, 1u);
  EXPECT_EQ(Totals.FilesMatched, 5u);
  EXPECT_EQ(Totals.Lines, 5u);
  EXPECT_FALSE(Totals.Stopped);
}

// The forms too, which belong to their units.
TEST_F(FolderSearchTest, PascalOnlyTakesTheSourceExtensions) {
  Tree.Write("src/Forms.DFM", "object Forms: TForm\n");
  const TReported Found = SearchTree(Root, {"forms", false, true, false}, 2, nullptr, true);
  EXPECT_EQ(Found.Lines, (std::vector<std::string>{"Main.dpr:2:uses Forms;", "late.inc:2:Forms",
                                                   "src/Forms.DFM:1:object Forms: TForm",
                                                   "src/Forms.pas:1:unit Forms;", "src/inc/defs.inc:1:{$define Forms}"}));
}

// Many files and many threads: the results come in the same order as with
// one thread, each file's lines together.
TEST_F(FolderSearchTest, ResultsDoNotDependOnTheThreads) {
  for (int I = 0; I < 300; ++I)
    Tree.Write("many/f" + std::to_string(I % 7) + "/u" + std::to_string(I) + ".pas",
               std::string(I * 37 % 5000, 'x') + "\nTComponent\nx TComponent\n");
  const TFindQuery Query{"TComponent", true, false, false};
  const TReported One = SearchTree(Root, Query, 1);
  ASSERT_EQ(One.Lines.size(), 601u);
  for (const unsigned Threads : {2u, 8u, 32u}) EXPECT_EQ(SearchTree(Root, Query, Threads).Lines, One.Lines) << Threads;
}

// A file that cannot be read is reported with its reason, and the files
// after it are still searched.
TEST_F(FolderSearchTest, UnreadableFilesAreReportedNotFatal) {
  ASSERT_EQ(::symlink((Tree.Path() / "gone.pas").c_str(), (Tree.Path() / "dangling.pas").c_str()), 0);
  TSearchTotals Totals;
  const TReported Found = SearchTree(Root, {"Forms", true, false, false}, 3, &Totals);
  ASSERT_EQ(Found.Errors.size(), 1u);
  EXPECT_EQ(Found.Errors[0], Root + "/dangling.pas: No such file or directory");
  EXPECT_EQ(Found.Lines.size(), 4u);
  EXPECT_EQ(Totals.Failed, 1u);
}

// A file larger than one piece of reading: the line numbers run on across
// the pieces, whatever ends the lines.
TEST(FolderSearch, LineNumbersRunOnAcrossPiecesOfALargeFile) {
  for (const std::string Break : {"\n", "\r\n", "\r"}) {
    TTempFolder Tree;
    std::string Text;
    std::vector<std::string> Expected;
    for (int Line = 1; Line <= 60000; ++Line) {
      const bool Needle = Line == 1 || Line % 9973 == 0 || Line == 60000;
      Text += Needle ? "a needle here" : "nothing to see on this line";
      Text += Break;
      if (Needle) Expected.push_back("big.inc:" + std::to_string(Line) + ":a needle here");
    }
    ASSERT_GT(Text.size(), 4 * TLineChunks::ChunkBytes);
    Tree.Write("big.inc", Text);
    EXPECT_EQ(SearchTree(Tree.Path().string(), {"NEEDLE", false, false, false}, 2).Lines, Expected);
  }
}

// An expression on a line of the longest length it is given: the
// matcher's recursion, a frame or more per character, fits the search
// threads' stacks (a thread's usual 8 MiB does not).
TEST(FolderSearch, LongLinesFitTheExpressionsStack) {
  TTempFolder Tree;
  Tree.Write("long.inc", "x\n" + std::string(RegexLineLimit - 1, 'a') + "x\n");
  const TReported Found = SearchTree(Tree.Path().string(), {"(a|b|c|d)*x", true, false, true}, 2);
  ASSERT_EQ(Found.Lines.size(), 2u);
  EXPECT_EQ(Found.Lines[1].substr(0, 11), "long.inc:2:");
  EXPECT_TRUE(Found.Errors.empty());
}

// A query that matches nearly every line of a tree ends at the limit,
// with the file that reaches it whole, instead of listing millions.
TEST(FolderSearch, EndsAtTheLineLimit) {
  TTempFolder Tree;
  for (int I = 0; I < 200; ++I) {
    std::string Name = "u";
    Name += std::to_string(1000 + I);
    Tree.Write(Name + ".pas", "e\ne\ne\n");
  }
  std::atomic<bool> Stop{false};
  for (const unsigned Threads : {1u, 6u}) {
    std::vector<std::string> Names;
    std::size_t Lines = 0;
    TSearchOptions Options{Threads, false};
    Options.LineLimit = 10;
    const TSearchTotals Totals =
        SearchFolder(Tree.Path().string(), TLineFinder({"e", false, false, false}), Options, Stop,
                     [&](TFileMatches&& File) {
                       Names.push_back(File.Relative);
                       Lines += File.Lines.size();
                     });
    EXPECT_TRUE(Totals.Limited) << Threads;
    EXPECT_FALSE(Totals.Stopped) << Threads;
    EXPECT_EQ(Lines, 12u) << "four whole files" << Threads;
    EXPECT_EQ(Names, (std::vector<std::string>{"u1000.pas", "u1001.pas", "u1002.pas", "u1003.pas"})) << Threads;
  }
}

TEST(FolderSearch, MissingFolderIsReported) {
  TTempFolder Tree;
  TSearchTotals Totals;
  const TReported Found = SearchTree(Tree.File("none"), {"x", false, false, false}, 2, &Totals);
  EXPECT_EQ(Found.Errors, (std::vector<std::string>{Tree.File("none") + ": No such file or directory"}));
  EXPECT_EQ(Totals.Files, 0u);
  EXPECT_EQ(Totals.Failed, 1u);
}

// Stopping from the results (as the window's Stop does, from another
// thread) ends the search soon; with Stop set before it starts nothing
// is read.
TEST(FolderSearch, StopEndsTheSearch) {
  TTempFolder Tree;
  for (int I = 0; I < 2000; ++I) {
    std::string Name = "f";
    Name += std::to_string(I);
    Tree.Write(Name + ".pas", "needle\n");
  }
  const TLineFinder Finder({"needle", false, false, false});
  for (const unsigned Threads : {1u, 4u}) {
    std::atomic<bool> Stop{false};
    std::size_t Reported = 0;
    const TSearchTotals Totals = SearchFolder(Tree.Path().string(), Finder, {Threads, false}, Stop, [&](TFileMatches&&) {
      if (++Reported == 10) Stop = true;
    });
    EXPECT_TRUE(Totals.Stopped) << Threads;
    // Threads may finish the file they are on, but hand nothing over.
    EXPECT_EQ(Reported, 10u) << Threads;
    EXPECT_LT(Totals.Files, 2000u) << Threads;
  }
  std::atomic<bool> Stop{true};
  std::size_t Reported = 0;
  const TSearchTotals Totals =
      SearchFolder(Tree.Path().string(), Finder, {4, false}, Stop, [&](TFileMatches&&) { ++Reported; });
  EXPECT_EQ(Reported, 0u);
  EXPECT_EQ(Totals.Bytes, 0u);
  EXPECT_TRUE(Totals.Stopped);
}

} // namespace
