// The recent files list without a window: order, limits, the stored form and
// where its entries and separators go in a menu.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/MruList.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"
#include "styles/IniFile.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// A menu as a list of items; a tagged item is shown with a leading '*'.
class TFakeMenu : public TMruMenuItems {
public:
  // Tagged marks what the rebuild put in, separators included, and so what it may take out again.
  struct TItem {
    std::string Caption;
    bool Tagged;
  };
  // The starting items are untagged, so a rebuild must leave each of them in place.
  explicit TFakeMenu(const Names& Captions) {
    for (const std::string& C : Captions) Items.push_back({C, false});
  }
  int Count() const override { return static_cast<int>(Items.size()); }
  bool IsSeparator(int I) const override { return Items.at(I).Caption == "-"; }
  bool IsTagged(int I) const override { return Items.at(I).Tagged; }
  void Delete(int I) override { Items.erase(Items.begin() + I); }
  void InsertTagged(int I, const std::string& Caption) override {
    ASSERT_LE(I, Count());
    Items.insert(Items.begin() + I, {Caption, true});
  }
  Names Shown() const {
    Names Result;
    for (const TItem& Item : Items) Result.push_back((Item.Tagged ? "*" : "") + Item.Caption);
    return Result;
  }
  std::vector<TItem> Items;
};

// Position 6, used by the cases below, is the separator before the last entry; the recent files go
// between it and the entry at 5.
const Names FileMenu = {"&Open ...", "-", "Save in HT&ML format ...", "Save in RT&F format ...",
                        "-", "Color &Preferences ...", "-", "E&xit"};

// The limit is set first because AddFile is what applies it. Names are given in the order opened,
// so the last one ends up at index 0.
TMruList ListOf(const Names& Added, unsigned MaxFiles = 4) {
  TMruList List;
  List.SetMaxFiles(MaxFiles);
  for (const std::string& Name : Added) List.AddFile(Name);
  return List;
}

struct TAddCase {
  const char* Name;
  Names Added; // in the order opened
  Names Expected;
};
// Found by googletest through the argument's namespace; failures then show the case name instead
// of the raw bytes of the struct.
void PrintTo(const TAddCase& Case, std::ostream* Out) { *Out << Case.Name; }

class MruAddFile : public ::testing::TestWithParam<TAddCase> {};

// Names are compared without regard to letter case. A name that is already first leaves the list
// alone, spelling included, while an older one moves to the front in its new spelling. Reopening a
// listed file drops nothing, since the count does not grow.
TEST_P(MruAddFile, KeepsTheMostRecentFirstWithoutDuplicates) {
  EXPECT_EQ(ListOf(GetParam().Added).Files(), GetParam().Expected);
}

// The generator at the end turns case names into test names, so they may hold just letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, MruAddFile,
    ::testing::Values(
        TAddCase{"One", {"/a/A.pas"}, {"/a/A.pas"}},
        TAddCase{"NewestFirst", {"/a/A.pas", "/a/B.pas", "/a/C.pas"},
                 {"/a/C.pas", "/a/B.pas", "/a/A.pas"}},
        TAddCase{"SameTwiceKeepsOne", {"/a/A.pas", "/a/A.pas"}, {"/a/A.pas"}},
        TAddCase{"CaseOfFirstEntryStays", {"/a/A.pas", "/A/a.PAS"}, {"/a/A.pas"}},
        TAddCase{"OlderEntryMovesUpInNewCase", {"/a/A.pas", "/a/B.pas", "/A/a.PAS"},
                 {"/A/a.PAS", "/a/B.pas"}},
        TAddCase{"FifthDropsOldest", {"/1.pas", "/2.pas", "/3.pas", "/4.pas", "/5.pas"},
                 {"/5.pas", "/4.pas", "/3.pas", "/2.pas"}},
        TAddCase{"ReopeningOldestKeepsAllFour",
                 {"/1.pas", "/2.pas", "/3.pas", "/4.pas", "/1.pas"},
                 {"/1.pas", "/4.pas", "/3.pas", "/2.pas"}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(MruList, AddingTheFirstEntryAgainReportsNoChange) {
  TMruList List = ListOf({"/a/B.pas", "/a/A.pas"});
  // AddFile returns whether the list changed. This name equals the first entry but for letter
  // case, so the old spelling stays and the result is false; the next call moves the second entry
  // up and returns true.
  EXPECT_FALSE(List.AddFile("/A/a.pas"));
  EXPECT_TRUE(List.AddFile("/a/B.pas"));
  EXPECT_EQ(List.Files(), (Names{"/a/B.pas", "/a/A.pas"}));
}

TEST(MruList, MaxFilesIsClampedAndShortensOnlyAtTheNextAdd) {
  // The limit is held to the range 1 to 8: 0 becomes 1, and both 9 and 20 become 8.
  struct {
    unsigned Written, Stored;
  } const Cases[] = {{0, 1}, {1, 1}, {5, 5}, {8, 8}, {9, 8}, {20, 8}};
  for (const auto& Case : Cases) {
    TMruList List;
    List.SetMaxFiles(Case.Written);
    EXPECT_EQ(List.MaxFiles(), Case.Stored) << Case.Written;
  }

  TMruList List = ListOf({"/1", "/2", "/3", "/4"});
  // SetMaxFiles returns whether the limit changed, not whether entries were lost.
  EXPECT_FALSE(List.SetMaxFiles(4));
  EXPECT_TRUE(List.SetMaxFiles(2));
  // The list is longer than its limit for now. The next add puts "/5" in front and cuts the five
  // names to two, leaving "/5" and "/4".
  EXPECT_EQ(List.Files().size(), 4u);
  List.AddFile("/5");
  EXPECT_EQ(List.Files(), (Names{"/5", "/4"}));
}

TEST(MruList, PromoteAndDelete) {
  TMruList List = ListOf({"/1", "/2", "/3"}); // 3, 2, 1
  // Index 0 is already in front and 3 is past the three entries; both are refused without a
  // change.
  EXPECT_FALSE(List.Promote(0));
  EXPECT_FALSE(List.Promote(3));
  EXPECT_TRUE(List.Promote(2));
  EXPECT_EQ(List.Files(), (Names{"/1", "/3", "/2"}));
  // After the promotion index 1 holds "/3".
  List.Delete(1);
  EXPECT_EQ(List.Files(), (Names{"/1", "/2"}));
  // An index past the end is ignored.
  List.Delete(7);
  EXPECT_EQ(List.Files(), (Names{"/1", "/2"}));
}

// The number is the index plus one, with "&" before it so that the digit is the entry's menu key.
// An "&" in the name or folder is doubled, otherwise the menu would take it for another key mark
// and not show it. With the limit of 8 one digit is enough.
TEST(MruList, CaptionsNumberTheEntries) {
  EXPECT_EQ(MruCaption(0, "/src/Unit1.pas", false), "&1  Unit1.pas");
  EXPECT_EQ(MruCaption(7, "/src/Unit1.pas", true), "&8  /src/Unit1.pas");
  EXPECT_EQ(MruCaption(1, "Unit2.pas", false), "&2  Unit2.pas");
  EXPECT_EQ(MruCaption(2, "/R&D/a&b.pas", false), "&3  a&&b.pas");
  EXPECT_EQ(MruCaption(2, "/R&D/a&b.pas", true), "&3  /R&&D/a&&b.pas");
  // Same name in two folders: only the numbers tell them apart.
  EXPECT_EQ(MruCaption(0, "/x/U.pas", false).substr(2), MruCaption(1, "/y/U.pas", false).substr(2));
}

TEST(MruList, IniFileNameRules) {
  // An empty name gives the default file and a bare name goes into the program's folder. A name
  // with a slash in it is used as given, even a relative one such as "sub/recent.ini".
  struct {
    const char *IniFile, *Expected;
  } const Cases[] = {
      {"", "/home/u/.config/tintwell/tintwell.ini"},
      {"recent.ini", "/opt/tw/recent.ini"},
      {"/etc/other.ini", "/etc/other.ini"},
      {"sub/recent.ini", "sub/recent.ini"},
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(MruIniFileName(Case.IniFile, "/home/u/.config/tintwell/tintwell.ini", "/opt/tw/"),
              Case.Expected)
        << Case.IniFile;
  // The folder may come without its closing slash; one is added.
  EXPECT_EQ(MruIniFileName("recent.ini", "/s.ini", "/opt/tw"), "/opt/tw/recent.ini");
}

struct TMenuCase {
  const char* Name;
  Names Menu;
  // The menu index at which the first tagged item goes; a value past the end appends.
  unsigned Position;
  Names Files;
  Names Expected;
};
void PrintTo(const TMenuCase& Case, std::ostream* Out) { *Out << Case.Name; }

class MruMenu : public ::testing::TestWithParam<TMenuCase> {};

TEST_P(MruMenu, PutsEntriesAndSeparatorsInPlace) {
  const TMenuCase& Case = GetParam();
  TFakeMenu Menu(Case.Menu);
  // The last argument chooses captions with the file name alone.
  RebuildMruMenu(Menu, Case.Files, Case.Position, false);
  EXPECT_EQ(Menu.Shown(), Case.Expected);
  // Rebuilding from the result gives the same menu: old entries go first.
  RebuildMruMenu(Menu, Case.Files, Case.Position, false);
  EXPECT_EQ(Menu.Shown(), Case.Expected);
}

// Entries get a separator before them unless they start the menu or already follow one, and one
// after them unless they end the menu or a separator comes next. In FileMenuTwoFiles the item at 5
// is a command, so "*-" is added in front, while the menu's own separator serves behind.
// AfterAnExistingSeparator is the reverse: nothing in front, "*-" before "B". An empty list adds
// no separators.
INSTANTIATE_TEST_SUITE_P(
    Cases, MruMenu,
    ::testing::Values(
        TMenuCase{"FileMenuEmptyList", FileMenu, 6, {}, FileMenu},
        TMenuCase{"FileMenuTwoFiles",
                  FileMenu,
                  6,
                  {"/src/Unit1.pas", "/src/Unit2.pas"},
                  {"&Open ...", "-", "Save in HT&ML format ...", "Save in RT&F format ...", "-",
                   "Color &Preferences ...", "*-", "*&1  Unit1.pas", "*&2  Unit2.pas", "-",
                   "E&xit"}},
        TMenuCase{"PositionZeroHasNoLeadingSeparator",
                  {"A", "B"},
                  0,
                  {"/x/F.pas"},
                  {"*&1  F.pas", "*-", "A", "B"}},
        TMenuCase{"PastTheEndAppendsWithoutTrailingSeparator",
                  {"A", "B"},
                  9,
                  {"/x/F.pas"},
                  {"A", "B", "*-", "*&1  F.pas"}},
        TMenuCase{"PastTheEndAfterASeparator", {"A", "-"}, 9, {"/x/F.pas"}, {"A", "-", "*&1  F.pas"}},
        TMenuCase{"AfterAnExistingSeparator",
                  {"A", "-", "B"},
                  2,
                  {"/x/F.pas", "/y/G.pas"},
                  {"A", "-", "*&1  F.pas", "*&2  G.pas", "*-", "B"}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(MruMenuRebuild, EmptyingTheListRemovesEntriesAndSeparators) {
  TFakeMenu Menu(FileMenu);
  RebuildMruMenu(Menu, {"/a/A.pas"}, 6, false);
  // The eight items of the menu, one added separator and one entry.
  ASSERT_EQ(Menu.Count(), 10);
  RebuildMruMenu(Menu, {}, 6, false);
  EXPECT_EQ(Menu.Shown(), FileMenu);
}

TEST(MruMenuRebuild, ShowFullPathCaptions) {
  TFakeMenu Menu({"A"});
  RebuildMruMenu(Menu, {"/x/F.pas"}, 1, true);
  EXPECT_EQ(Menu.Shown(), (Names{"A", "*-", "*&1  /x/F.pas"}));
}

TEST(MruMenuRebuild, EntryIndexCountsFromTheFirstTaggedItem) {
  TFakeMenu Menu(FileMenu);
  // Without tagged items there is nothing to count from, so the result is -1 whatever the index.
  EXPECT_EQ(MruEntryIndex(Menu, 3), -1) << "no tagged item";
  RebuildMruMenu(Menu, {"/a", "/b", "/c"}, 6, false);
  // Own separator at 6, entries at 7, 8, 9.
  EXPECT_EQ(MruEntryIndex(Menu, 7), 0);
  // A tagged separator in front is not counted: 9 is three past the separator at 6, which makes it
  // the third entry, index 2.
  EXPECT_EQ(MruEntryIndex(Menu, 9), 2);

  TFakeMenu AfterSeparator({"A", "-", "B"});
  // The separator at 1 belongs to the menu, so the entries stand at 2 and 3 and the added
  // separator follows them at 4.
  RebuildMruMenu(AfterSeparator, {"/a", "/b"}, 2, false);
  // No separator of its own before the entries: the first tagged item is entry 0.
  EXPECT_EQ(MruEntryIndex(AfterSeparator, 2), 0);
  EXPECT_EQ(MruEntryIndex(AfterSeparator, 3), 1);
}

class MruIni : public ::testing::Test {
protected:
  std::string Text() const { return ReadBytes(Path); }
  void Write(const std::string& Content) const { WriteFileBytes(Path, Content); }

  // Must be declared before Dir and Path: members are initialised in order of declaration, and
  // both are made from it.
  TTempFolder Folder;
  const fs::path& Dir = Folder.Path();
  std::string Path = Folder.File("settings.ini");
};

TEST_F(MruIni, SavesEveryPositionUpToMaxFiles) {
  TIniFile Ini(Path);
  ListOf({"/src/B.pas", "/src/A.pas"}).SaveToIni(Ini);
  // Key 1 is the newest. The unused positions up to the limit of 4 are written empty, which also
  // ends the list for a later load.
  EXPECT_EQ(Text(), "[MRU List]\n1=/src/A.pas\n2=/src/B.pas\n3=\n4=\n");

  TMruList Loaded;
  Loaded.LoadFromIni(Ini);
  EXPECT_EQ(Loaded.Files(), (Names{"/src/A.pas", "/src/B.pas"}));
}

TEST_F(MruIni, SavingAgainReplacesTheKeysAndKeepsOtherSections) {
  Write("[Colors]\nResFg=#000000\n\n[MRU List]\n1=/old/X.pas\n2=/old/Y.pas\n3=/old/Z.pas\n4=\n");
  TIniFile Ini(Path);
  TMruList List = ListOf({"/1", "/2", "/3", "/4"});
  // Lowers the limit without shortening the list, so the save has four names and room for two. The
  // names added here come first, "/4" and "/3", and leave no room for those stored before.
  List.SetMaxFiles(2);
  List.SaveToIni(Ini);
  EXPECT_EQ(Text(), "[Colors]\nResFg=#000000\n\n[MRU List]\n1=/4\n2=/3\n3=/old/Z.pas\n4=\n")
      << "keys past MaxFiles are left as they were";
}

TEST_F(MruIni, LoadingStopsAtTheFirstEmptyOrMissingKeyAndAtMaxFiles) {
  // Reading goes 1, 2, 3 and ends at the first gap, so "3=/c" is not reached when 2 is empty or
  // missing. The section name is matched in any letter case, and a limit of 2 leaves the third
  // name unread.
  struct {
    const char* Content;
    unsigned MaxFiles;
    Names Expected;
  } const Cases[] = {
      {"[MRU List]\n1=/a\n2=\n3=/c\n", 4, {"/a"}},
      {"[MRU List]\n1=/a\n3=/c\n", 4, {"/a"}},
      {"[mru list]\n1=/a\n2=/b\n", 4, {"/a", "/b"}},
      {"[MRU List]\n1=/a\n2=/b\n3=/c\n", 2, {"/a", "/b"}},
      {"[Setup]\n1=/a\n", 4, {}},
      {"", 4, {}},
  };
  for (const auto& Case : Cases) {
    Write(Case.Content);
    // Starts with an entry of its own to show that loading replaces the list instead of adding to
    // it.
    TMruList List = ListOf({"/stale"}, Case.MaxFiles);
    List.LoadFromIni(TIniFile(Path));
    EXPECT_EQ(List.Files(), Case.Expected) << Case.Content;
  }
}

TEST_F(MruIni, MissingFileGivesAnEmptyListAndCreatesNothing) {
  TMruList List = ListOf({"/stale"});
  // The old entry goes even though there is no file to read.
  List.LoadFromIni(TIniFile(Path));
  EXPECT_TRUE(List.Files().empty());
  EXPECT_FALSE(fs::exists(Path));
}

TEST_F(MruIni, UnwritableFileThrowsNamingIt) {
  const std::string Blocked = (Dir / "plain-file").string();
  Write("x");
  // Puts a plain file where the settings path needs a folder. This fails for any user, whereas a
  // read-only folder would not stop one with full rights.
  fs::rename(Path, Blocked);
  TIniFile Ini(Blocked + "/settings.ini");
  try {
    ListOf({"/a"}).SaveToIni(Ini);
    FAIL() << "saving under a plain file succeeded";
  } catch (const EIniFileException& E) {
    // The message must carry the full path, so that the user can tell which file could not be
    // written.
    EXPECT_NE(std::string(E.what()).find(Blocked + "/settings.ini"), std::string::npos) << E.what();
  }
}

} // namespace

// Two viewers share one settings file: what each stores merges what it put
// at its head since it read the list with what the file holds by then.
struct TMergeCase {
  const char* Name;
  Names Read;    // the stored list when this viewer started
  Names Opened;  // opened in this order since
  Names Dropped; // entries removed (their files gone) afterwards
  Names Stored;  // what the file holds when this viewer stores
  Names Expected;
};
void PrintTo(const TMergeCase& Case, std::ostream* Out) { *Out << Case.Name; }

class MruMerge : public ::testing::TestWithParam<TMergeCase> {};

TEST_P(MruMerge, KeepsOwnHeadThenTheStoredRest) {
  const TMergeCase& Case = GetParam();
  TTempFolder Folder;
  const std::string Path = Folder.File("settings.ini");
  std::string Ini = "[MRU List]\n";
  // Written by hand and loaded, not added: names that come through AddFile would count as this
  // viewer's own and be merged ahead of the stored ones.
  for (std::size_t I = 0; I < Case.Read.size(); ++I) Ini += std::to_string(I + 1) + "=" + Case.Read[I] + "\n";
  WriteFileBytes(Path, Ini);
  TMruList List;
  List.LoadFromIni(TIniFile(Path));
  // Guards the case itself: a Read list longer than the default limit would be cut while loading
  // and test something else.
  ASSERT_EQ(List.Files(), Case.Read);
  for (const std::string& Name : Case.Opened) List.AddFile(Name);
  for (const std::string& Name : Case.Dropped) {
    // Delete takes an index, so the name is looked up first; it must be spelled exactly as listed.
    const auto At = std::find(List.Files().begin(), List.Files().end(), Name);
    ASSERT_NE(At, List.Files().end()) << Name;
    List.Delete(static_cast<std::size_t>(At - List.Files().begin()));
  }
  // Own entries come first, then the stored ones not yet named or dropped here, up to the limit.
  EXPECT_EQ(List.MergedWith(Case.Stored), Case.Expected);
}

// Reopening "/a" while it is first does not change the list, yet marks it as own: stored "/c",
// "/b", "/a" becomes "/a", "/c", "/b". Entries merely read and since pushed out of the file are
// not put back. With the default limit of 4, three own names leave room for "/x" but not "/y". The
// case names hold spaces, so they serve as printed values here and not as test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, MruMerge,
    ::testing::Values(
        TMergeCase{"nothing changed anywhere", {"/a", "/b"}, {}, {}, {"/a", "/b"}, {"/a", "/b"}},
        TMergeCase{"the other viewer's new file stays", {"/a"}, {"/b"}, {}, {"/c", "/a"}, {"/b", "/c", "/a"}},
        TMergeCase{"stored order wins for entries not touched here", {"/a", "/b"}, {}, {}, {"/b", "/a"}, {"/b", "/a"}},
        TMergeCase{"reopening the first entry counts as own", {"/a", "/b"}, {"/a"}, {}, {"/c", "/b", "/a"},
                   {"/a", "/c", "/b"}},
        TMergeCase{"a name once, in any letter case", {}, {"/X.pas"}, {}, {"/x.PAS", "/y"}, {"/X.pas", "/y"}},
        TMergeCase{"a dropped entry does not come back", {"/a", "/b"}, {}, {"/b"}, {"/a", "/b"}, {"/a"}},
        TMergeCase{"a dropped own entry is not kept either", {}, {"/a", "/b"}, {"/b"}, {"/b", "/c"}, {"/a", "/c"}},
        TMergeCase{"an entry the other viewer pushed out is gone", {"/a", "/b", "/c", "/d"}, {}, {},
                   {"/w", "/x", "/y", "/a"}, {"/w", "/x", "/y", "/a"}},
        TMergeCase{"at most MaxFiles, own first", {}, {"/1", "/2", "/3"}, {}, {"/x", "/y"},
                   {"/3", "/2", "/1", "/x"}},
        TMergeCase{"no file yet", {}, {"/a"}, {}, {}, {"/a"}}));

TEST(MruMerge, TwoListsStoredInTurnsKeepBothTheirFiles) {
  TTempFolder Folder;
  TIniFile Ini(Folder.File("settings.ini"));
  ListOf({"/old"}).SaveToIni(Ini);
  TMruList First;
  TMruList Second;
  First.LoadFromIni(Ini);
  Second.LoadFromIni(Ini);
  // Both lists were read before either add, so each knows "/old" and its own file but not the
  // other's.
  First.AddFile("/first");
  Second.AddFile("/second");
  First.SaveToIni(Ini);
  // The file held "/first", "/old"; it now holds "/second", "/first", "/old". The next save puts
  // "/first" back in front, as it is still that list's own, and keeps "/second" from the file.
  Second.SaveToIni(Ini);
  // And the first stores again as it is destroyed: nothing is lost either.
  First.SaveToIni(Ini);
  TMruList Next;
  Next.LoadFromIni(Ini);
  EXPECT_EQ(Next.Files(), (Names{"/first", "/second", "/old"}));
}
