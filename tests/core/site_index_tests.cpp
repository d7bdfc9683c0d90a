// The folder indexes of a site: which folders get one, the order of their
// rows, and the totals that each folder sums over its whole tree.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/SitePages.h"

namespace {

// A flat copy of an index entry, so that whole lists of rows can be compared and printed. It
// leaves out Problem, which is checked separately.
struct TRow {
  std::string Name;
  bool Folder;
  std::uint64_t Files, Unreadable, Bytes, Lines;
  bool operator==(const TRow&) const = default;
  friend void PrintTo(const TRow& R, std::ostream* Out) {
    *Out << R.Name << (R.Folder ? "/" : "") << " " << R.Files << " files " << R.Unreadable << " unreadable "
         << R.Bytes << " bytes " << R.Lines << " lines";
  }
};

TRow RowOf(const TIndexEntry& Entry) {
  return {Entry.Name, Entry.Folder, Entry.Totals.Files, Entry.Totals.Unreadable, Entry.Totals.Bytes,
          Entry.Totals.Lines};
}

// Totals cover the whole tree below a folder: "a" sums 100 + 20 + 0 + 7 = 127 bytes and 10 + 2 + 0
// + 3 = 15 lines. Its unreadable file counts both among the 4 files and as the 1 unreadable.
TEST(FolderIndexes, EveryFolderOnceWithTreeTotals) {
  // Given out of order, so the sorted result cannot come from the input order.
  const std::vector<TSiteFile> Files = {
      {"z.pas", 5, 1, ""},
      {"a/b/deep/x.pas", 100, 10, ""},
      {"a/b/y.inc", 20, 2, ""},
      {"a/Gone.pas", 0, 0, "No such file or directory"},
      {"a/B.pas", 7, 3, ""},
      {"c/only.pp", 1, 1, ""},
  };
  const std::vector<TFolderIndex> Indexes = BuildFolderIndexes(Files);
  std::vector<std::string> Folders;
  for (const TFolderIndex& Index : Indexes) Folders.push_back(Index.Folder);
  EXPECT_EQ(Folders, (std::vector<std::string>{"", "a", "a/b", "a/b/deep", "c"}));

  const std::vector<std::vector<TRow>> Rows = {
      {{"a", true, 4, 1, 127, 15}, {"c", true, 1, 0, 1, 1}, {"z.pas", false, 1, 0, 5, 1}},
      // Folders first, then files, each in byte order: "B.pas" before "Gone.pas".
      {{"b", true, 2, 0, 120, 12}, {"B.pas", false, 1, 0, 7, 3}, {"Gone.pas", false, 1, 1, 0, 0}},
      {{"deep", true, 1, 0, 100, 10}, {"y.inc", false, 1, 0, 20, 2}},
      {{"x.pas", false, 1, 0, 100, 10}},
      {{"only.pp", false, 1, 0, 1, 1}},
  };
  // Must stop the test on a mismatch, because the loop uses the same position in both lists.
  ASSERT_EQ(Indexes.size(), Rows.size());
  for (std::size_t i = 0; i < Indexes.size(); ++i) {
    std::vector<TRow> Found;
    for (const TIndexEntry& Entry : Indexes[i].Entries) Found.push_back(RowOf(Entry));
    EXPECT_EQ(Found, Rows[i]) << "folder '" << Indexes[i].Folder << "'";
  }
  // The top folder sums all six files: 5 + 100 + 20 + 0 + 7 + 1 = 133 bytes.
  EXPECT_EQ(Indexes[0].Totals.Files, 6u);
  EXPECT_EQ(Indexes[0].Totals.Unreadable, 1u);
  EXPECT_EQ(Indexes[0].Totals.Bytes, 133u);
  EXPECT_EQ(Indexes[0].Totals.Lines, 17u);
  // The third entry of folder "a" is "Gone.pas", whose reason for being unreadable is passed on.
  EXPECT_EQ(Indexes[1].Entries[2].Problem, "No such file or directory");
}

// Even without files there is one index, for the top folder, whose name is the empty string.
TEST(FolderIndexes, AnEmptySiteHasItsTopIndex) {
  const std::vector<TFolderIndex> Indexes = BuildFolderIndexes({});
  ASSERT_EQ(Indexes.size(), 1u);
  EXPECT_EQ(Indexes[0].Folder, "");
  EXPECT_TRUE(Indexes[0].Entries.empty());
  EXPECT_EQ(Indexes[0].Totals.Files, 0u);
}

} // namespace
