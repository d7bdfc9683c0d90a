/*
 * Checks how TIniFile reads and writes settings files, mostly by placing raw bytes in a temporary
 * folder, running one operation and comparing the result or the bytes left on disk. Reads go
 * through Load(), and writes store at once unless a batch is open. A batch is opened by
 * BeginUpdate or a TIniUpdate object, collects changes that reads on the same object can see, and
 * reaches the disk at the outer EndUpdate or at Commit. Further tests cover refused values, failed
 * writes, file permissions, links and concurrent writers.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "styles/IniFile.h"
#include "styles_test_support.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh fixture and so its own folder. The settings file does not exist until a
// test writes it.
class IniFileTest : public ::testing::Test {
protected:
  TTempFolder Folder;
  // Folder must be declared before Path, because members are initialized in declaration order and
  // this initializer uses Folder.
  std::string Path = Folder.File("test.ini");

  // Leaves the file missing when Content is nullopt.
  void Given(const std::optional<std::string>& Content) {
    if (Content) WriteFileBytes(Path, *Content);
  }
  // Directory iteration has no defined order, so results are compared only with lists of at most
  // one name.
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> Names;
    for (const auto& Entry : fs::directory_iterator(Folder.Path()))
      Names.push_back(Entry.path().filename().string());
    return Names;
  }
};

struct TReadCase {
  // Name labels a failing row through SCOPED_TRACE. In Content, nullopt means no file, which is a
  // different case from a file that is empty.
  const char* Name;
  std::optional<std::string> Content;
  const char* Section;
  const char* Key;
  std::string Expected; // with default "DEF"
};

TEST_F(IniFileTest, ReadString) {
  // "DEF" comes back only when the key is not found; a key that is present with an empty value
  // returns the empty string. Names match without regard to ASCII letter case, but \xC9 and \xE9
  // stay different although they differ by the same bit as an ASCII letter pair. A value is split
  // off at the first '=', so k=a=b yields "a=b".
  const TReadCase Cases[] = {
      {"missing file", std::nullopt, "A", "k", "DEF"},
      {"missing section", "[B]\nk=1\n", "A", "k", "DEF"},
      {"missing key", "[A]\nj=1\n", "A", "k", "DEF"},
      {"plain", "[A]\nk=1\n", "A", "k", "1"},
      {"letter case of section and key", "[Colors]\ndefaultBk=#123456\n", "COLORS", "DefaultBK",
       "#123456"},
      {"blanks around names and value", "[ A ]\n  k  =  v w  \n", "A", "k", "v w"},
      {"present but empty is not the default", "[A]\nk=\n", "A", "k", ""},
      {"value holds '='", "[A]\nk=a=b\n", "A", "k", "a=b"},
      {"first of a repeated key", "[A]\nk=1\nK=2\n", "A", "k", "1"},
      {"first of a repeated section", "[A]\nk=1\n[B]\n[a]\nk=2\n", "A", "k", "1"},
      {"key of the next section is not ours", "[A]\n[B]\nk=1\n", "A", "k", "DEF"},
      {"comment is no key", "[A]\n;k=1\n", "A", "k", "DEF"},
      {"key before any section belongs to none", "k=1\n[A]\n", "A", "k", "DEF"},
      {"unclosed bracket is no section", "[A\nk=1\n", "A", "k", "DEF"},
      {"CR LF line ends", "[A]\r\nk=1\r\nj=2\r\n", "A", "k", "1"},
      {"no line end at the very end", "[A]\nk=1", "A", "k", "1"},
      {"byte order mark before the first section", "\xEF\xBB\xBF[A]\nk=1\n", "A", "k", "1"},
      {"bytes above 127 unchanged", "[A]\nk=\xE9\xFF\x80\n", "A", "k", "\xE9\xFF\x80"},
      {"letter case beyond ASCII is exact", "[A]\n\xC9=1\n", "A", "\xE9", "DEF"},
      {"section with blanks in its name", "[MRU List]\n1=/a.pas\n", "mru list", "1", "/a.pas"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Clearing the previous row's file keeps a nullopt row from reading old content. Removing a
    // file that is not there is no error.
    fs::remove(Path);
    Given(Case.Content);
    EXPECT_EQ(TIniFile(Path).Load().ReadString(Case.Section, Case.Key, "DEF"), Case.Expected);
  }
}

// Reading reports no error here: a path that cannot be read as a file acts like a missing one.
TEST_F(IniFileTest, AFolderInPlaceOfTheFileReadsAsDefaults) {
  fs::create_directory(Path);
  EXPECT_EQ(TIniFile(Path).Load().ReadString("A", "k", "DEF"), "DEF");
  EXPECT_EQ(TIniFile(Path).Load().ReadInteger("A", "k", 5), 5);
}

TEST_F(IniFileTest, ReadInteger) {
  // Decimal text must fit a signed 32-bit value, so 2147483648 gives the default 99. Hexadecimal
  // text may use all 32 bits and is taken as a bit pattern, so $FFFFFFFF is -1 and 0x80000000 is
  // INT32_MIN; a ninth digit, as in $100000000, is too much. A sign is accepted before decimal
  // digits but not after a hexadecimal prefix, and trailing text makes the whole value invalid.
  const std::pair<const char*, std::int32_t> Cases[] = {
      {"42", 42},          {"-5", -5},          {"+5", 5},
      {"007", 7},          {"$1F", 31},         {"0x1f", 31},
      {"0X1F", 31},        {"$FFFFFFFF", -1},   {"0x80000000", INT32_MIN},
      {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN},
      {"2147483648", 99},  {"-2147483649", 99}, {"$100000000", 99},
      {"99999999999999999999999", 99},
      {"", 99},            {"abc", 99},         {"12a", 99},
      {"1 2", 99},         {"--5", 99},         {"- 5", 99},
      {"$", 99},           {"0x", 99},          {"$-5", 99},
      {"0x+5", 99},        {"$G", 99},          {"1.5", 99},
      {"  9  ", 9},
  };
  for (const auto& [Value, Expected] : Cases) {
    WriteFileBytes(Path, std::string("[A]\nk=") + Value + "\n");
    EXPECT_EQ(TIniFile(Path).Load().ReadInteger("A", "k", 99), Expected) << '"' << Value << '"';
  }
  EXPECT_EQ(TIniFile(Path).Load().ReadInteger("A", "missing", -7), -7);
}

TEST_F(IniFileTest, ReadBool) {
  struct TCase {
    const char* Value;
    bool IfDefaultFalse, IfDefaultTrue;
  };
  // A value counts as a number first, and anything but zero is true. Text that is no number, such
  // as "true" or "yes", gives the caller's default, which is why each row is read with both
  // defaults.
  const TCase Cases[] = {
      {"1", true, true},     {"0", false, false},  {"2", true, true},
      {"-1", true, true},    {"$0", false, false}, {"0x10", true, true},
      {"yes", false, true},  {"true", false, true}, {"", false, true},
  };
  for (const TCase& Case : Cases) {
    WriteFileBytes(Path, std::string("[A]\nk=") + Case.Value + "\n");
    EXPECT_EQ(TIniFile(Path).Load().ReadBool("A", "k", false), Case.IfDefaultFalse) << Case.Value;
    EXPECT_EQ(TIniFile(Path).Load().ReadBool("A", "k", true), Case.IfDefaultTrue) << Case.Value;
  }
}

// After holds the complete expected bytes of the file, so a change to any other line also fails
// the row.
struct TWriteCase {
  const char* Name;
  std::optional<std::string> Before;
  const char* Section;
  const char* Key;
  const char* Value;
  std::string After;
};

TEST_F(IniFileTest, WriteStringKeepsTheRestOfTheFile) {
  // A new key goes below the last key of its section, ahead of trailing comments and blank lines:
  // c=3 lands between a=1 and "; note". A new section is set off by one blank line, unless one is
  // already there or the file is empty. Added lines take the line end in use, and a replaced line
  // keeps its own, so a=1 with CR LF becomes a=9 with CR LF even when its neighbours use LF.
  const TWriteCase Cases[] = {
      {"missing file is created", std::nullopt, "Setup", "A", "1", "[Setup]\nA=1\n"},
      {"empty file", "", "Setup", "A", "1", "[Setup]\nA=1\n"},
      {"value replaced in place, key keeps its spelling", "[s]\nKey=old\nOther=x\n", "S", "KEY",
       "new", "[s]\nKey=new\nOther=x\n"},
      {"blanks of a replaced line go", "[A]\n  k = old  \nj=1\n", "A", "k", "new",
       "[A]\nk=new\nj=1\n"},
      {"same value leaves the bytes alone", "[A]\n k = 1 \n", "A", "K", "1", "[A]\n k = 1 \n"},
      {"new key after the last key of its section",
       "[A]\na=1\n; note\n\n[B]\nb=2\n", "A", "c", "3", "[A]\na=1\nc=3\n; note\n\n[B]\nb=2\n"},
      {"new key in a section without keys goes below the header", "[A]\n;k=1\n[B]\nx=1\n", "A",
       "k", "2", "[A]\nk=2\n;k=1\n[B]\nx=1\n"},
      {"only the key of the named section changes", "[A]\nk=1\n[B]\nk=2\n", "b", "k", "3",
       "[A]\nk=1\n[B]\nk=3\n"},
      {"new section at the end after a blank line", "; top\n[A]\na=1\n", "B", "b", "2",
       "; top\n[A]\na=1\n\n[B]\nb=2\n"},
      {"new section after an unterminated last line", "[A]\na=1", "B", "b", "2",
       "[A]\na=1\n\n[B]\nb=2\n"},
      {"new key after an unterminated last line", "[A]\na=1", "A", "b", "2", "[A]\na=1\nb=2\n"},
      {"no second blank line before a new section", "[A]\na=1\n\n", "B", "b", "2",
       "[A]\na=1\n\n[B]\nb=2\n"},
      {"CR LF file stays CR LF", "[A]\r\na=1\r\n", "A", "b", "2", "[A]\r\na=1\r\nb=2\r\n"},
      {"CR LF file gets a CR LF section", "[A]\r\na=1\r\n", "B", "b", "2",
       "[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\n"},
      {"mixed line ends each kept", "[A]\na=1\r\nc=3\n", "A", "a", "9", "[A]\na=9\r\nc=3\n"},
      {"key before any section is left alone", "k=0\n[A]\n", "A", "k", "1", "k=0\n[A]\nk=1\n"},
      {"header spelling kept", "[ setup ]\nA=1\n", "SETUP", "a", "2", "[ setup ]\nA=2\n"},
      {"byte order mark kept", "\xEF\xBB\xBFk=0\n[A]\nk=1\n", "A", "k", "2",
       "\xEF\xBB\xBFk=0\n[A]\nk=2\n"},
      {"empty value", "[A]\nk=1\n", "A", "k", "", "[A]\nk=\n"},
      {"raw bytes", std::nullopt, "A", "k", "\xE9\x01\xFF", "[A]\nk=\xE9\x01\xFF\n"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    fs::remove(Path);
    Given(Case.Before);
    TIniFile(Path).WriteString(Case.Section, Case.Key, Case.Value);
    EXPECT_EQ(ReadFileBytes(Path), Case.After);
  }
}

TEST_F(IniFileTest, IntegersAndBooleansAreWrittenInTheirTextForms) {
  // One object makes five separate stores here, each adding to what the previous one left in the
  // file.
  TIniFile Ini(Path);
  Ini.WriteInteger("Setup", "Bounds.Left", -500);
  Ini.WriteInteger("Setup", "Bounds.Width", 2147483647);
  Ini.WriteInteger("Setup", "Bounds.Top", INT32_MIN);
  Ini.WriteBool("Styles", "resBold", true);
  Ini.WriteBool("Styles", "resItal", false);
  EXPECT_EQ(ReadFileBytes(Path), "[Setup]\nBounds.Left=-500\nBounds.Width=2147483647\n"
                                 "Bounds.Top=-2147483648\n\n[Styles]\nresBold=1\nresItal=0\n");
  EXPECT_EQ(Ini.Load().ReadInteger("setup", "bounds.top", 0), INT32_MIN);
  EXPECT_TRUE(Ini.Load().ReadBool("STYLES", "RESBOLD", false));
}

// Outside a batch an object keeps no copy of the file between calls. A cached copy would make the
// second read return "1", or let First overwrite the key that Second had just added.
TEST_F(IniFileTest, EveryOperationSeesTheFileAsItIsNow) {
  WriteFileBytes(Path, "[A]\nk=1\n");
  TIniFile First(Path);
  TIniFile Second(Path);
  EXPECT_EQ(First.Load().ReadString("A", "k", ""), "1");
  WriteFileBytes(Path, "[A]\nk=2\n");
  EXPECT_EQ(First.Load().ReadString("A", "k", ""), "2");
  // Two programs writing different keys of one file both keep theirs.
  Second.WriteString("A", "j", "second");
  First.WriteString("A", "i", "first");
  // j stands before i because each new key is placed after the last key present at that moment.
  EXPECT_EQ(ReadFileBytes(Path), "[A]\nk=2\nj=second\ni=first\n");
}

TEST_F(IniFileTest, SectionQueries) {
  // The section holds an empty value, a value containing '=', a commented key and a repeated key,
  // followed by a second section that must not leak in.
  WriteFileBytes(Path, "[MRU List]\n1=/b.pas\n2=\nX=a=b\n; 3=/c.pas\n1=/dup.pas\n[Other]\n4=/d\n");
  const TIniFile Ini(Path);
  using TPairs = std::vector<std::pair<std::string, std::string>>;
  // Keys come in file order and a repeated one counts once with its first value, so /dup.pas is
  // absent. An unknown section gives an empty list, not an error.
  EXPECT_EQ(Ini.Load().ReadSectionValues("mru list"), (TPairs{{"1", "/b.pas"}, {"2", ""}, {"X", "a=b"}}));
  EXPECT_EQ(Ini.Load().ReadSectionValues("None"), TPairs{});
  EXPECT_TRUE(Ini.Load().SectionExists("OTHER"));
  EXPECT_FALSE(Ini.Load().SectionExists("Setup"));
  // Key 2 exists although its value is empty; key 3 appears only in a comment and does not count.
  EXPECT_TRUE(Ini.Load().ValueExists("MRU List", "2"));
  EXPECT_FALSE(Ini.Load().ValueExists("MRU List", "3"));
  EXPECT_FALSE(Ini.Load().ValueExists("Other", "1"));
  EXPECT_FALSE(TIniFile(Folder.File("none.ini")).Load().SectionExists("A"));
}

TEST_F(IniFileTest, UnstorableNamesAndValuesAreRefusedWithoutTouchingTheFile) {
  struct TCase {
    const char* Section;
    const char* Key;
    const char* Value;
  };
  // These would not read back as written. The key "a=b" with value "v" would form the line a=b=v,
  // which reads as key a with value "b=v"; ";k" would turn into a comment, and a line break would
  // start a line of its own.
  const TCase Cases[] = {
      {"A", "k", "two\nlines"}, {"A", "k", "cr\r"},  {"A\n[B]", "k", "v"}, {"A", "k\nj", "v"},
      {"A", "", "v"},           {"A", "  ", "v"},    {"A", "a=b", "v"},     {"A", ";k", "v"},
      {"A", "[k]", "v"},        {"A]", "k", "v"},
  };
  const std::string Before = "[A]\nk=1\n";
  WriteFileBytes(Path, Before);
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(std::string(Case.Section) + "/" + Case.Key + "/" + Case.Value);
    // The check runs before anything is stored, so the old content survives each refusal.
    EXPECT_THROW(TIniFile(Path).WriteString(Case.Section, Case.Key, Case.Value), EIniFileException);
    EXPECT_EQ(ReadFileBytes(Path), Before);
  }
}

TEST_F(IniFileTest, AWriteThatCannotBeStoredNamesTheFileAndTheReason) {
  // A regular file named plain stands where some of the paths below need a folder.
  WriteFileBytes(Folder.File("plain"), "x");
  struct TCase {
    std::string Path;
    std::string Reason;
    bool MakeFolder;
  };
  // The third row asks for folders to be made, which fails because plain is a file, and that
  // failure must surface as the same exception type. The last row names an existing folder as the
  // settings file itself.
  const TCase Cases[] = {
      {Folder.File("missing/test.ini"), "No such file or directory", false},
      {Folder.File("plain/test.ini"), "Not a directory", false},
      {Folder.File("plain/deeper/test.ini"), "Not a directory", true},
      {Folder.Path().string(), "Is a directory", false},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Path);
    TIniFile Ini(Case.Path, Case.MakeFolder);
    try {
      Ini.WriteString("Colors", "defaultBk", "#FFFFFF");
      ADD_FAILURE() << "no exception";
    } catch (const EIniFileException& E) {
      EXPECT_EQ(std::string(E.what()),
                "Cannot write settings file \"" + Case.Path + "\". " + Case.Reason);
      EXPECT_EQ(E.FileName(), Case.Path);
    }
  }
  // Without MakeFolder a failed write must not create the folder as a side effect.
  EXPECT_FALSE(fs::exists(Folder.File("missing")));
  EXPECT_EQ(ReadFileBytes(Folder.File("plain")), "x");
}

// A read treats the file as missing, but a write must not: starting from empty content would store
// only the new key and lose the MRU List section. The folder is open to everyone, so its
// permissions would not stop the file from being replaced.
TEST_F(IniFileTest, AnUnreadableFileIsNeverReplacedByAWrite) {
  const std::string Before = "[A]\nk=1\n[MRU List]\n1=/a.pas\n";
  WriteFileBytes(Path, Before);
  ::chmod(Path.c_str(), 0200); // writable, not readable
  ::chmod(Folder.Path().c_str(), 0777);
  // The superuser is not held back by permission bits, so the check has to run without those
  // rights. The lambda reports through its number, and the message below explains each one.
  const int Result = RunUnprivileged([&] {
    TIniFile Ini(Path);
    if (Ini.Load().ReadString("A", "k", "DEF") != "DEF") return 1; // reads as missing
    try {
      Ini.WriteString("A", "j", "2");
    } catch (const EIniFileException& E) {
      const std::string Expected = "Cannot write settings file \"" + Path + "\". Permission denied";
      return E.what() == Expected ? 0 : 2;
    }
    return 3;
  });
  EXPECT_EQ(Result, 0) << "1: read did not give the default; 2: wrong message; 3: no exception; "
                          "100: could not drop root";
  EXPECT_EQ(ReadFileBytes(Path), Before);
}

TEST_F(IniFileTest, MakeFolderCreatesMissingFolders) {
  // Both a and b are missing, so more than one level has to be created.
  const std::string Deep = Folder.File("a/b/tintwell.ini");
  TIniFile(Deep, true).WriteString("A", "k", "v");
  EXPECT_EQ(ReadFileBytes(Deep), "[A]\nk=v\n");
}

TEST_F(IniFileTest, StoringLeavesNoTemporaryFileAndKeepsPermissions) {
  WriteFileBytes(Path, "[A]\nk=1\n");
  ::chmod(Path.c_str(), 0640);
  TIniFile(Path).WriteString("A", "k", "2");
  struct stat St {};
  ASSERT_EQ(::stat(Path.c_str(), &St), 0);
  // The mask drops the file type bits of st_mode and leaves the permission bits. Replacing the
  // file with a newly created one would lose 0640 unless the mode were carried over.
  EXPECT_EQ(St.st_mode & 07777, 0640u);
  // The settings file must be the sole entry, so any helper file used while storing has to be gone
  // by now.
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"test.ini"});
}

TEST_F(IniFileTest, NewFileFollowsTheUmask) {
  // A new file starts from 0666, and the mask 027 removes group write and all rights of others,
  // which leaves 0640. The umask belongs to the whole process, so it is put back before any
  // assertion can leave the test.
  const mode_t Old = ::umask(027);
  TIniFile(Path).WriteString("A", "k", "1");
  ::umask(Old);
  struct stat St {};
  ASSERT_EQ(::stat(Path.c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 07777, 0640u);
}

TEST_F(IniFileTest, ASymbolicLinkStaysALink) {
  fs::create_directory(Folder.File("real"));
  const std::string Real = Folder.File("real/settings.ini");
  WriteFileBytes(Real, "[A]\nk=1\n");
  // A relative link target is resolved from the folder that holds the link, not from the current
  // folder.
  fs::create_symlink("real/settings.ini", Path);
  TIniFile(Path).WriteString("A", "k", "2");
  // symlink_status looks at the link itself. Storing by a plain rename onto Path would replace the
  // link with a regular file and leave the real one at k=1.
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(Path)));
  EXPECT_EQ(ReadFileBytes(Real), "[A]\nk=2\n");
}

TEST_F(IniFileTest, BatchStoresOnceAtTheEnd) {
  WriteFileBytes(Path, "; mine\n[A]\nk=1\n");
  TIniFile Ini(Path);
  Ini.BeginUpdate();
  Ini.WriteString("A", "k", "2");
  Ini.BeginUpdate(); // nested: only the outer end stores
  Ini.WriteInteger("B", "n", 5);
  Ini.EndUpdate();
  // Two BeginUpdate calls need two EndUpdate calls; after the first the batch is still open and
  // the disk still shows k=1.
  EXPECT_TRUE(Ini.Updating());
  EXPECT_EQ(ReadFileBytes(Path), "; mine\n[A]\nk=1\n");
  EXPECT_EQ(Ini.Load().ReadString("A", "k", ""), "2"); // reads see the batch
  EXPECT_EQ(Ini.Load().ReadInteger("b", "N", 0), 5);
  EXPECT_EQ(Ini.Load().ReadSectionValues("B").size(), 1u);
  Ini.EndUpdate();
  EXPECT_FALSE(Ini.Updating());
  EXPECT_EQ(ReadFileBytes(Path), "; mine\n[A]\nk=2\n\n[B]\nn=5\n");
}

// Committing applies the batch's changes to the file as it stands then, not to a copy taken at the
// start. Writing back the early copy would drop the Other section.
TEST_F(IniFileTest, BatchKeepsWhatAnotherProgramWroteMeanwhile) {
  WriteFileBytes(Path, "[A]\nk=1\n");
  TIniFile Mine(Path);
  TIniUpdate Update(Mine);
  Mine.WriteString("A", "k", "2");
  TIniFile(Path).WriteString("Other", "x", "theirs");
  Update.Commit();
  EXPECT_EQ(ReadFileBytes(Path), "[A]\nk=2\n\n[Other]\nx=theirs\n");
}

// Each store reads the file, changes it and writes it back. Two processes doing so without
// excluding each other could both start from the same content, and the later one would erase the
// other's key.
TEST_F(IniFileTest, WritersAtTheSameMomentLoseNoKey) {
  constexpr int Keys = 40;
  const auto WriteKeys = [&](const char* Section) {
    TIniFile Ini(Path);
    for (int i = 0; i < Keys; ++i) Ini.WriteInteger(Section, "k" + std::to_string(i), i);
    return 0;
  };
  const pid_t Child = ::fork();
  ASSERT_GE(Child, 0);
  // _exit ends the child at once, so it does not return into the test runner, run the remaining
  // tests or destroy the fixture that the parent still uses.
  if (Child == 0) ::_exit(WriteKeys("Child"));
  WriteKeys("Parent");
  int Status = 0;
  // The child must have finished before counting, or its section could still be growing.
  ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
  const TIniFile Ini(Path);
  EXPECT_EQ(Ini.Load().ReadSectionValues("Parent").size(), std::size_t(Keys));
  EXPECT_EQ(Ini.Load().ReadSectionValues("Child").size(), std::size_t(Keys));
}

TEST_F(IniFileTest, UncommittedOrCancelledBatchWritesNothing) {
  WriteFileBytes(Path, "[A]\nk=1\n");
  TIniFile Ini(Path);
  // The exception destroys Update without a Commit, which has to close the batch as well as drop
  // its changes. If it stayed open, later writes would never reach the disk.
  try {
    TIniUpdate Update(Ini);
    Ini.WriteString("A", "k", "2");
    throw std::runtime_error("abandon");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(Ini.Updating());
  Ini.BeginUpdate();
  Ini.WriteString("A", "k", "3");
  Ini.CancelUpdate();
  // This keeps paired Begin and End calls usable after a cancel in between.
  Ini.EndUpdate(); // left over after the cancel: nothing to do
  EXPECT_EQ(ReadFileBytes(Path), "[A]\nk=1\n");
  // Back to storing key by key.
  Ini.WriteString("A", "k", "4");
  EXPECT_EQ(ReadFileBytes(Path), "[A]\nk=4\n");
}

TEST_F(IniFileTest, FailedBatchStoresNoneOfItsKeys) {
  // The folder is missing and may not be made. Writes inside the batch touch no file and so
  // succeed; the failure appears at Commit, which still ends the batch.
  TIniFile Ini(Folder.File("missing/test.ini"));
  TIniUpdate Update(Ini);
  Ini.WriteString("A", "k", "1");
  Ini.WriteString("A", "j", "2");
  EXPECT_THROW(Update.Commit(), EIniFileException);
  EXPECT_FALSE(Ini.Updating());
  EXPECT_FALSE(fs::exists(Folder.File("missing")));
}

// The settings file of an account without a home: the program runs on
// with its defaults and keeps nothing, anywhere.
TEST_F(IniFileTest, WithoutAFileNameReadsAsEmptyAndKeepsNothing) {
  const fs::path Before = fs::current_path();
  // With the temporary folder as current folder, a stray file made from the empty name or a
  // relative one would show up in FolderEntries at the end.
  fs::current_path(Folder.Path());
  for (const bool MakeFolder : {false, true}) {
    SCOPED_TRACE(MakeFolder ? "making folders" : "plain");
    TIniFile Ini("", MakeFolder);
    EXPECT_NO_THROW(Ini.WriteString("A", "k", "v"));
    EXPECT_EQ(Ini.Load().ReadString("A", "k", "d"), "d");
    // Inside the batch the value can be read back as 1; after Commit there is nowhere to keep it,
    // so the read below returns the default 0.
    EXPECT_NO_THROW({
      TIniUpdate Update(Ini);
      Ini.WriteInteger("A", "n", 1);
      EXPECT_EQ(Ini.Load().ReadInteger("A", "n", 0), 1); // the batch's own copy
      Update.Commit();
    });
    EXPECT_EQ(Ini.Load().ReadInteger("A", "n", 0), 0);
  }
  fs::current_path(Before);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{});
}

// Opening a batch and reading from it must not count as a change; otherwise merely starting a
// program could leave an empty settings file.
TEST_F(IniFileTest, BatchWithoutChangesDoesNotCreateTheFile) {
  TIniFile Ini(Path);
  TIniUpdate Update(Ini);
  EXPECT_EQ(Ini.Load().ReadString("A", "k", "d"), "d");
  Update.Commit();
  EXPECT_FALSE(fs::exists(Path));
}

} // namespace
