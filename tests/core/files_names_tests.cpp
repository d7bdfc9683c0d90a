// Name rules, file identity, folder listings and whole writes.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <map>
#include <thread>

#include "files/FolderEntries.h"
#include "files/Names.h"
#include "files/SameFile.h"
#include "files/WriteAll.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The unequal pairs around the letters, and 0xC4 with 0xE4, differ by 0x20 just as 'A' and 'a' do,
// so only a range check tells them apart.
TEST(EqualNoCase, FoldsOnlyAsciiLetters) {
  const struct {
    std::string_view A, B;
    bool Equal;
  } Cases[] = {
      {"", "", true},
      {"Colors", "cOLORS", true},
      {"Bounds.Left", "bounds.left", true},
      {"abc", "abcd", false},
      {"a", "b", false},
      // '@' and '`' sit beside 'A'..'Z' and 'a'..'z': folding them by bit
      // tricks would make them letters.
      {"@", "`", false},
      {"[", "{", false},
      // Bytes above 127 match exactly, whatever the locale would say.
      {"\xC4", "\xE4", false},
      {"\xC4x", "\xC4X", true},
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(EqualNoCase(Case.A, Case.B), Case.Equal) << '"' << Case.A << "\" / \"" << Case.B << '"';
}

TEST(IsPascalSourceName, KnowsEveryExtensionInAnyCase) {
  for (const std::string_view Extension : PascalSourceExtensions()) {
    std::string Upper(Extension);
    // The inner cast matters because toupper is undefined for negative values, which a plain char
    // may hold.
    for (char& C : Upper) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
    EXPECT_TRUE(IsPascalSourceName("src/Unit1" + std::string(Extension))) << Extension;
    EXPECT_TRUE(IsPascalSourceName("UNIT1" + Upper)) << Upper;
  }
  // An extension needs a name before it, must come last, and counts only in the final path
  // component, not in a folder's name.
  for (const char* Other : {"a.txt", "a.pas.bak", "pas", ".pas", "src/.pas", "a.html", "dir.pas/readme", "a."})
    EXPECT_FALSE(IsPascalSourceName(Other)) << Other;
  // The loop above would pass on an empty list, so the count is pinned too. It changes whenever an
  // extension is added or removed.
  EXPECT_EQ(PascalSourceExtensions().size(), 6u);
}

TEST(SameFile, HoldsForEveryNameOfOneFile) {
  TTempFolder Folder;
  const std::string File = Folder.Write("src/Unit1.pas", "x");
  // Same content as Unit1.pas, so only the identity of the file can tell the two apart.
  const std::string Other = Folder.Write("src/Unit2.pas", "x");
  fs::create_symlink(File, Folder / "link.pas");
  // A hard link has no target to resolve, so comparing cleaned-up paths would not find this match.
  fs::create_hard_link(File, Folder / "hard.pas");
  for (const std::string& Name : {Folder.File("src/../src/./Unit1.pas"), Folder.File("link.pas"),
                                  Folder.File("hard.pas")})
    EXPECT_TRUE(SameFile(File, Name)) << Name;
  EXPECT_FALSE(SameFile(File, Other));
  // A file that does not exist has no id, so it is not even the same as itself.
  EXPECT_FALSE(SameFile(Folder.File("none"), Folder.File("none")));
  EXPECT_FALSE(FileIdOf(Folder.File("none")).has_value());
}

TEST(FolderReader, TellsWhatEachEntryIsAndFollowsOnlyLinksToFiles) {
  TTempFolder Dir;
  Dir.Write("in/file.pas", "abc");
  Dir.Write("in/sub/deep.pas", "x");
  // Relative link targets resolve from the folder holding the link, here "in", not from the
  // working directory.
  fs::create_symlink("file.pas", Dir / "in/to-file.pas");
  fs::create_symlink("sub", Dir / "in/to-folder");
  fs::create_symlink("nothing.pas", Dir / "in/dangling.pas");
  // Opening a pipe for reading can wait for a writer, so its kind has to be found without doing
  // that.
  ASSERT_EQ(::mkfifo((Dir / "in/pipe.pas").c_str(), 0600), 0);

  std::error_code Ec;
  TFolderReader Reader((Dir / "in").string(), Ec);
  ASSERT_FALSE(Ec) << Ec.message();
  // Listing order is up to the file system, and the map sorts it away. Comparing whole maps also
  // fails on extra entries, such as "." or the nested deep.pas.
  std::map<std::string, TEntryKind> Kinds;
  for (const TFolderEntry& Entry : Reader.Entries(Ec)) Kinds.emplace(Entry.Name, Entry.Kind);
  ASSERT_FALSE(Ec) << Ec.message();
  const std::map<std::string, TEntryKind> Expected = {
      {"file.pas", TEntryKind::File},       {"sub", TEntryKind::Folder},
      {"to-file.pas", TEntryKind::File},    {"to-folder", TEntryKind::Other},
      {"dangling.pas", TEntryKind::Missing}, {"pipe.pas", TEntryKind::Other},
  };
  EXPECT_EQ(Kinds, Expected);

  // A lookup reaches the file through its link, with the file's size.
  const std::optional<TFileFacts> Direct = Reader.LookUp("file.pas");
  const std::optional<TFileFacts> Linked = Reader.LookUp("to-file.pas");
  ASSERT_TRUE(Direct && Linked);
  EXPECT_EQ(Direct->Size, 3u);
  // A symbolic link has an id of its own, so equal ids show that the lookup went through to the
  // target.
  EXPECT_EQ(Linked->Id, Direct->Id);
  EXPECT_EQ(Linked->Id, FileIdOf((Dir / "in/file.pas").string()));
  EXPECT_FALSE(Reader.LookUp("dangling.pas").has_value());
}

TEST(FolderReader, AFolderThatCannotBeOpenedGivesTheReason) {
  TTempFolder Dir;
  const auto File = Dir.Write("plain.txt", "x");
  for (const fs::path& Path : {Dir / "none", File}) {
    std::error_code Ec;
    TFolderReader Reader(Path.string(), Ec);
    EXPECT_TRUE(Ec) << Path;
    // Checked before Entries is handed the same Ec. A reader that failed to open can still be
    // asked, and answers with nothing.
    EXPECT_EQ(Ec.value(), Path == File ? ENOTDIR : ENOENT) << Path;
    EXPECT_TRUE(Reader.Entries(Ec).empty());
    EXPECT_FALSE(Reader.LookUp("x").has_value());
  }
}

TEST(WriteAll, HandsOverEveryByteOfLargeWrites) {
  int Pipe[2];
  ASSERT_EQ(::pipe(Pipe), 0);
  // Far more than a pipe holds, so writes come back short while the reader
  // drains it in small pieces.
  std::string Bytes(1 << 20, '\0');
  for (std::size_t I = 0; I < Bytes.size(); ++I) Bytes[I] = static_cast<char>(I * 7);
  std::string Received;
  // The reader must run at the same time: with nobody draining the pipe, WriteAll would block once
  // it is full.
  std::thread Reader([&] {
    char Piece[1000];
    // Read returns 0 only when the write end is closed, so that close has to come before the join
    // or the thread never finishes.
    for (ssize_t Got; (Got = ::read(Pipe[0], Piece, sizeof Piece)) > 0;) Received.append(Piece, Got);
  });
  EXPECT_EQ(WriteAll(Pipe[1], Bytes), 0);
  ::close(Pipe[1]);
  Reader.join();
  ::close(Pipe[0]);
  // Compared as a bool so that a failure does not print a megabyte of bytes. Received is read only
  // after the join, so it needs no lock.
  EXPECT_TRUE(Received == Bytes);
}

TEST(WriteAll, GivesTheSystemsReason) {
  // On Linux every write to this device fails with ENOSPC, which gives a full disk without filling
  // one.
  const int Full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(Full, 0);
  EXPECT_EQ(WriteAll(Full, "x"), ENOSPC);
  ::close(Full);
  EXPECT_EQ(WriteAll(-1, "x"), EBADF);
  // With no bytes to hand over the result is 0 even for a bad descriptor.
  EXPECT_EQ(WriteAll(-1, ""), 0);
}

} // namespace
