// Name rules, file identity and whole writes.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>

#include "files/Names.h"
#include "files/SameFile.h"
#include "files/WriteAll.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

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
    for (char& C : Upper) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
    EXPECT_TRUE(IsPascalSourceName("src/Unit1" + std::string(Extension))) << Extension;
    EXPECT_TRUE(IsPascalSourceName("UNIT1" + Upper)) << Upper;
  }
  for (const char* Other : {"a.txt", "a.pas.bak", "pas", ".pas", "src/.pas", "a.html", "dir.pas/readme", "a."})
    EXPECT_FALSE(IsPascalSourceName(Other)) << Other;
  EXPECT_EQ(PascalSourceExtensions().size(), 6u);
}

TEST(SameFile, HoldsForEveryNameOfOneFile) {
  TTempFolder Folder;
  const std::string File = Folder.Write("src/Unit1.pas", "x");
  const std::string Other = Folder.Write("src/Unit2.pas", "x");
  fs::create_symlink(File, Folder / "link.pas");
  fs::create_hard_link(File, Folder / "hard.pas");
  for (const std::string& Name : {Folder.File("src/../src/./Unit1.pas"), Folder.File("link.pas"),
                                  Folder.File("hard.pas")})
    EXPECT_TRUE(SameFile(File, Name)) << Name;
  EXPECT_FALSE(SameFile(File, Other));
  EXPECT_FALSE(SameFile(Folder.File("none"), Folder.File("none")));
  EXPECT_FALSE(FileIdOf(Folder.File("none")).has_value());
}

TEST(WriteAll, HandsOverEveryByteOfLargeWrites) {
  int Pipe[2];
  ASSERT_EQ(::pipe(Pipe), 0);
  // Far more than a pipe holds, so writes come back short while the reader
  // drains it in small pieces.
  std::string Bytes(1 << 20, '\0');
  for (std::size_t I = 0; I < Bytes.size(); ++I) Bytes[I] = static_cast<char>(I * 7);
  std::string Received;
  std::thread Reader([&] {
    char Piece[1000];
    for (ssize_t Got; (Got = ::read(Pipe[0], Piece, sizeof Piece)) > 0;) Received.append(Piece, Got);
  });
  EXPECT_EQ(WriteAll(Pipe[1], Bytes), 0);
  ::close(Pipe[1]);
  Reader.join();
  ::close(Pipe[0]);
  EXPECT_TRUE(Received == Bytes);
}

TEST(WriteAll, GivesTheSystemsReason) {
  const int Full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(Full, 0);
  EXPECT_EQ(WriteAll(Full, "x"), ENOSPC);
  ::close(Full);
  EXPECT_EQ(WriteAll(-1, "x"), EBADF);
  EXPECT_EQ(WriteAll(-1, ""), 0);
}

} // namespace
