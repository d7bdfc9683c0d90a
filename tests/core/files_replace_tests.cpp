// Replacing files: the new content appears whole or not at all, with the
// old file's rights, through links under the sticky-folder rule, and leaves
// no temporary file behind, whatever stops the program.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/FileError.h"
#include "files/ReplaceFile.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using TNames = std::vector<std::string>;

const TReplaceOptions Unnamed{};
const TReplaceOptions Named{.Durable = false, .Unnamed = false};
const TReplaceOptions DurableNamed{.Durable = true, .Unnamed = false};

struct TModeCase {
  const char* Name;
  TReplaceOptions Options;
};

void PrintTo(const TModeCase& Case, std::ostream* Out) { *Out << Case.Name; }

// Every case runs with the unnamed temporary and with the named one, which
// is what file systems without unnamed files get.
class ReplaceFile : public testing::TestWithParam<TModeCase> {
protected:
  void Replace(const std::string& Path, const std::string& Bytes) {
    TReplaceFile Out(Path, GetParam().Options);
    Out.Write(Bytes);
    Out.Commit();
  }
  TTempFolder Folder;
};

TEST_P(ReplaceFile, CreatesANewFileWithTheUsualRights) {
  const mode_t Old = ::umask(027);
  Replace(Folder.File("new.html"), "page");
  ::umask(Old);
  EXPECT_EQ(ReadBytes(Folder.File("new.html")), "page");
  EXPECT_EQ(fs::status(Folder.File("new.html")).permissions(), fs::perms(0640));
  EXPECT_EQ(Folder.Names(), TNames{"new.html"});
}

TEST_P(ReplaceFile, ReplacesAnExistingFileKeepingItsRights) {
  const std::string Path = Folder.Write("out.rtf", "old content that is longer");
  fs::permissions(Path, fs::perms(0751));
  const mode_t Old = ::umask(077);
  Replace(Path, "new");
  ::umask(Old);
  EXPECT_EQ(ReadBytes(Path), "new");
  EXPECT_EQ(fs::status(Path).permissions(), fs::perms(0751));
  EXPECT_EQ(Folder.Names(), TNames{"out.rtf"});
}

TEST_P(ReplaceFile, WithoutCommitLeavesTheTargetAndNoTemporary) {
  const std::string Path = Folder.Write("keep.html", "precious");
  {
    TReplaceFile Out(Path, GetParam().Options);
    Out.Write("half of a pa");
  }
  {
    TReplaceFile Out(Folder.File("never.html"), GetParam().Options);
    Out.Write("x");
  }
  EXPECT_EQ(ReadBytes(Path), "precious");
  EXPECT_EQ(Folder.Names(), TNames{"keep.html"});
}

// The temporary name must not grow with the target's: a name of the
// longest length the folder allows is written like any other.
TEST_P(ReplaceFile, WritesNamesOfTheLongestLength) {
  const long NameMax = ::pathconf(Folder.Path().c_str(), _PC_NAME_MAX);
  ASSERT_GT(NameMax, 12);
  for (const std::size_t Length : {std::size_t{244}, static_cast<std::size_t>(NameMax)}) {
    const std::string Name = std::string(Length - 5, 'n') + ".html";
    Replace(Folder.File(Name), "first");
    Replace(Folder.File(Name), "second");
    EXPECT_EQ(ReadBytes(Folder.File(Name)), "second") << Length;
    fs::remove(Folder.File(Name));
  }
  EXPECT_EQ(Folder.Names(), TNames{});
}

TEST_P(ReplaceFile, ThroughALinkReplacesWhatItNamesAndKeepsTheLink) {
  fs::create_directories(Folder / "real");
  const std::string Real = Folder.Write("real/target.html", "old");
  fs::create_symlink("real/target.html", Folder / "link.html");
  fs::create_symlink("link.html", Folder / "link2.html");
  Replace(Folder.File("link2.html"), "new");
  EXPECT_EQ(ReadBytes(Real), "new");
  EXPECT_TRUE(fs::is_symlink(Folder / "link.html"));
  EXPECT_TRUE(fs::is_symlink(Folder / "link2.html"));
  EXPECT_EQ(Folder.Names("real"), TNames{"target.html"});

  // A link to nothing yet makes the file it names.
  fs::create_symlink("real/made.html", Folder / "dangling.html");
  Replace(Folder.File("dangling.html"), "made");
  EXPECT_EQ(ReadBytes(Folder.File("real/made.html")), "made");
  EXPECT_TRUE(fs::is_symlink(Folder / "dangling.html"));
}

TEST_P(ReplaceFile, WritesDevicesInPlace) {
  TReplaceFile Out("/dev/null", GetParam().Options);
  EXPECT_TRUE(Out.InPlace());
  Out.Write("discarded");
  Out.Commit();
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_P(ReplaceFile, FailuresNameThePathAndTheReason) {
  fs::create_directories(Folder / "sub");
  const std::string Loop = Folder.File("loop");
  fs::create_symlink("loop", Loop);
  const struct {
    std::string Path;
    std::string Reason;
  } Cases[] = {
      {Folder.File("sub"), "Is a directory"},
      {Folder.File("missing/out.html"), "No such file or directory"},
      {Loop, "Too many levels of symbolic links"},
  };
  for (const auto& Case : Cases) {
    try {
      TReplaceFile Out(Case.Path, GetParam().Options);
      ADD_FAILURE() << "no error for " << Case.Path;
    } catch (const EFCreateError& E) {
      EXPECT_EQ(E.FileName(), Case.Path);
      EXPECT_EQ(E.Reason(), Case.Reason) << Case.Path;
      EXPECT_EQ(E.what(), "Cannot create file \"" + Case.Path + "\". " + Case.Reason);
    }
  }
}

TEST_P(ReplaceFile, AFailedWriteSaysWhy) {
  // /dev/full is written in place, so it shows what a failed write reports.
  TReplaceFile Out("/dev/full", GetParam().Options);
  try {
    Out.Write("x");
    FAIL() << "no error";
  } catch (const EWriteError& E) {
    EXPECT_EQ(E.what(), std::string("Cannot write file \"/dev/full\". No space left on device"));
  }
}

INSTANTIATE_TEST_SUITE_P(Files, ReplaceFile,
                         testing::Values(TModeCase{"Unnamed", Unnamed}, TModeCase{"Named", Named},
                                         TModeCase{"DurableNamed", DurableNamed}),
                         [](const testing::TestParamInfo<TModeCase>& Info) { return Info.param.Name; });

// In a sticky folder that everyone may write to, a link that belongs
// neither to us nor to the folder's owner is not followed: it could have
// been put there to point at any file of ours.
TEST(ReplaceTarget, FollowsLinksInStickySharedFoldersOnlyFromTrustedOwners) {
  TTempFolder Folder;
  const fs::path Shared = Folder / "shared";
  fs::create_directories(Shared);
  fs::permissions(Shared, fs::perms(01777));
  const std::string Victim = Folder.Write("victim.txt", "mine");
  const fs::path Link = Shared / "out.html";
  fs::create_symlink(Victim, Link);
  const uid_t Stranger = ::geteuid() + 4242;
  if (::lchown(Link.c_str(), Stranger, static_cast<gid_t>(-1)) != 0)
    GTEST_SKIP() << "cannot give a link to another owner here (needs root)";

  for (const TReplaceOptions Options : {Unnamed, Named}) {
    try {
      TReplaceFile Out(Link.string(), Options);
      ADD_FAILURE() << "the link was followed";
    } catch (const EFCreateError& E) {
      EXPECT_EQ(E.Reason(), "Permission denied");
    }
  }
  EXPECT_EQ(ReadBytes(Victim), "mine");

  // The same link is followed when the folder is not sticky, or when it is
  // ours or the folder owner's.
  const struct {
    fs::perms FolderMode;
    uid_t LinkOwner;
  } Trusted[] = {{fs::perms(0777), Stranger}, {fs::perms(01777), ::geteuid()}};
  for (const auto& Case : Trusted) {
    fs::permissions(Shared, Case.FolderMode);
    ASSERT_EQ(::lchown(Link.c_str(), Case.LinkOwner, static_cast<gid_t>(-1)), 0);
    EXPECT_EQ(ReplaceTarget(Link.string()), Victim);
  }
}

struct TKillCase {
  const char* Name;
  int Signal;
  TReplaceOptions Options;
};

void PrintTo(const TKillCase& Case, std::ostream* Out) { *Out << Case.Name; }

class ReplaceFileKilled : public testing::TestWithParam<TKillCase> {};

// A child process starts replacing files and is stopped half way; the
// folder must then hold the old files only.
TEST_P(ReplaceFileKilled, LeavesNoTemporaryBehind) {
  const TKillCase& Case = GetParam();
  TTempFolder Folder;
  const std::string Existing = Folder.Write("old.html", "old");
  int Ready[2];
  ASSERT_EQ(::pipe(Ready), 0);
  const pid_t Child = ::fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    TReplaceFile First(Existing, Case.Options);
    First.Write("new but never finished");
    TReplaceFile Second(Folder.File("new.html"), Case.Options);
    Second.Write("also unfinished");
    (void)!::write(Ready[1], "r", 1);
    for (;;) ::pause();
  }
  ::close(Ready[1]);
  char Byte = 0;
  ASSERT_EQ(::read(Ready[0], &Byte, 1), 1);
  ::close(Ready[0]);
  ::kill(Child, Case.Signal);
  int Status = 0;
  ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
  EXPECT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == Case.Signal) << "ended otherwise: " << Status;
  EXPECT_EQ(Folder.Names(), TNames{"old.html"});
  EXPECT_EQ(ReadBytes(Existing), "old");
}

INSTANTIATE_TEST_SUITE_P(Files, ReplaceFileKilled,
                         testing::Values(TKillCase{"InterruptNamed", SIGINT, Named},
                                         TKillCase{"TerminateNamed", SIGTERM, Named},
                                         TKillCase{"InterruptUnnamed", SIGINT, Unnamed},
                                         TKillCase{"TerminateUnnamed", SIGTERM, Unnamed},
                                         TKillCase{"KillUnnamed", SIGKILL, Unnamed}),
                         [](const testing::TestParamInfo<TKillCase>& Info) { return Info.param.Name; });

} // namespace
