/*
 * Checks which settings file SettingsFilePath picks for a given program path, using a temporary
 * folder tree and controlled environment variables. The fixture unsets the two variables that can
 * redirect the settings and points HOME into the temporary folder, so the machine's own
 * configuration does not decide a result. Cases that hang on permissions or on a missing account
 * run in a child process, whose result code tells which check failed. The last tests store a value
 * through OpenSettingsFile and look up the path of the running program.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "styles/SettingsPath.h"
#include "styles_test_support.h"

namespace fs = std::filesystem;

namespace {

class SettingsPathTest : public ::testing::Test {
protected:
  // Has to stay the first member: Home, MissingBin and HomeIni are built from it, and members are
  // initialised in the order they are declared.
  TTempFolder Folder;
  TEnvVar Override{"TINTWELL_SETTINGS", nullptr};
  TEnvVar Xdg{"XDG_CONFIG_HOME", nullptr};
  TEnvVar Home{"HOME", Folder.File("home").c_str()};
  std::string MissingBin = Folder.File("no-such-folder/bin/tintwell");
  std::string HomeIni = Folder.File("home/.config/tintwell/tintwell.ini");
};

TEST_F(SettingsPathTest, Rules) {
  // "port" holds a portable copy's settings file; "bin" is a writable
  // program folder without one, as every folder is to root.
  fs::create_directories(Folder.File("bin"));
  // The dot in this folder's name matters. Cutting "port.d/tintwell" at its last dot would give
  // "port.ini" instead of "port.d/tintwell.ini".
  fs::create_directories(Folder.File("port.d"));
  WriteFileBytes(Folder.File("port.d/tintwell.ini"), "");
  WriteFileBytes(Folder.File("port.d/tintwell-other.ini"), "");
  fs::create_directories(Folder.File("dir/tintwell.ini"));
  struct TCase {
    const char* Name;
    const char* Override; // TINTWELL_SETTINGS, nullptr for unset
    const char* Xdg;      // XDG_CONFIG_HOME, nullptr for unset
    std::string ExePath;
    std::string Expected;
  };
  // Together the rows fix the order of precedence: a non-empty override, taken as it stands even
  // when relative; then an existing file beside the program; then an absolute XDG_CONFIG_HOME;
  // then HOME.
  const TCase Cases[] = {
      {"portable copy: the file beside the program", nullptr, "/xdg", Folder.File("port.d/tintwell"),
       Folder.File("port.d/tintwell.ini")},
      {"extension replaced, a dot in the folder is no extension", nullptr, nullptr,
       Folder.File("port.d/tintwell-other.bin"), Folder.File("port.d/tintwell-other.ini")},
      {"writable program folder without the file: home config", nullptr, nullptr,
       Folder.File("bin/tintwell"), HomeIni},
      {"a folder of that name is no settings file", nullptr, nullptr, Folder.File("dir/tintwell"),
       HomeIni},
      {"installed program: config folder", nullptr, "/xdg/conf", "/usr/bin/tintwell",
       "/xdg/conf/tintwell/tintwell.ini"},
      {"program folder missing: home config", nullptr, nullptr, MissingBin, HomeIni},
      {"no program path: home config", nullptr, nullptr, "", HomeIni},
      {"XDG_CONFIG_HOME", nullptr, "/xdg/conf", MissingBin, "/xdg/conf/tintwell/tintwell.ini"},
      {"empty XDG_CONFIG_HOME is unset", nullptr, "", MissingBin, HomeIni},
      {"relative XDG_CONFIG_HOME is ignored", nullptr, "conf", MissingBin, HomeIni},
      {"override wins over a portable copy", "/etc/tw.ini", "/xdg", Folder.File("port.d/tintwell"),
       "/etc/tw.ini"},
      {"override wins over the config folder", "rel/tw.ini", "/xdg", MissingBin, "rel/tw.ini"},
      {"empty override is unset", "", nullptr, MissingBin, HomeIni},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Both variables are set for every case, nullptr included, so no case depends on the one
    // before it.
    TEnvVar O("TINTWELL_SETTINGS", Case.Override);
    TEnvVar X("XDG_CONFIG_HOME", Case.Xdg);
    EXPECT_EQ(SettingsFilePath(Case.ExePath), Case.Expected);
  }
}

TEST_F(SettingsPathTest, RootRunOfAnInstalledProgramNeverWritesBesideIt) {
  // The real place of an installed viewer: /usr/bin is writable to root,
  // and a root run must still keep its settings in its own home.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to whom every folder is writable";
  // The premise of the test: if the folder were not writable, the expectations below could hold
  // without showing anything about a root run.
  ASSERT_EQ(::access("/usr/bin", W_OK), 0);
  EXPECT_EQ(SettingsFilePath("/usr/bin/tintwell"), HomeIni);
  EXPECT_EQ(SettingsFilePath("/usr/local/bin/tintwell"), HomeIni);
}

// Root may write into any folder, so the read-only folder is checked from a
// child process that gives up root first.
TEST_F(SettingsPathTest, ReadOnlyProgramFolderUsesAnExistingFileBesideTheProgram) {
  const std::string Bin = Folder.File("ro");
  fs::create_directories(Bin);
  // Written before the folder becomes read-only, as an ordinary user could not add it afterwards.
  // Mode 0755 on the temporary folder then lets another user pass through it.
  WriteFileBytes(Folder.File("ro/tintwell.ini"), "");
  ::chmod(Bin.c_str(), 0555);
  ::chmod(Folder.Path().c_str(), 0755);

  // The checks return a code instead of using EXPECT, because a failure recorded in the child
  // process would not reach this one.
  const int Result = RunUnprivileged([&] {
    if (::access(Bin.c_str(), W_OK) == 0) return 4; // still writable: nothing to show
    const bool Existing = SettingsFilePath(Bin + "/tintwell") == Bin + "/tintwell.ini";
    const bool Missing = SettingsFilePath(Bin + "/other") == HomeIni;
    // A failed Existing is reported first: both false gives 1, so 2 means that only the absent
    // file was handled wrongly.
    return Existing && Missing ? 0 : (Existing ? 2 : 1);
  });
  EXPECT_EQ(Result, 0)
      << "1: existing file beside the program not used; 2: missing one not skipped; 100: could "
         "not drop root; 4: folder writable";
}

TEST_F(SettingsPathTest, WithoutHomeVariableTheAccountsHomeIsUsed) {
  const passwd* Account = ::getpwuid(::getuid());
  if (!Account || !Account->pw_dir || !*Account->pw_dir) GTEST_SKIP() << "this account has no home";
  // Copied into a string at once, since getpwuid returns static storage that a later call may
  // overwrite.
  const std::string AccountIni = std::string(Account->pw_dir) + "/.config/tintwell/tintwell.ini";
  // The cast gives both elements one type; a bare nullptr beside "" would leave the list's type
  // impossible to deduce.
  for (const char* HomeValue : {static_cast<const char*>(nullptr), ""}) {
    SCOPED_TRACE(HomeValue ? "HOME empty" : "HOME unset");
    TEnvVar H("HOME", HomeValue);
    EXPECT_EQ(SettingsFilePath("/usr/bin/tintwell"), AccountIni);
    EXPECT_EQ(SettingsFilePath(MissingBin), AccountIni);
  }
}

// Only an account missing from the password database has no home at all,
// so the check runs in a child that has become such a user.
TEST_F(SettingsPathTest, WithoutAnyHomeNeverASystemFolder) {
  constexpr unsigned Unlisted = 3999999;
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to become a user without an account";
  if (::getpwuid(Unlisted)) GTEST_SKIP() << "user " << Unlisted << " has an account here";
  TEnvVar H("HOME", nullptr);
  // This test does not create the "bin" folder, so the path beside the program is expected
  // although nothing exists there.
  const std::string Bin = Folder.File("bin/tintwell");
  const int Result = RunUnprivileged(
      [&] {
        if (::getpwuid(::getuid())) return 3;
        // The last path reaches /usr/bin only once ".." is resolved, so comparing the folder's
        // text as given would miss it.
        for (const char* System : {"/usr/bin/tintwell", "/usr/local/bin/tintwell", "/bin/tintwell",
                                   "/sbin/../usr/bin/tintwell"})
          if (!SettingsFilePath(System).empty()) return 1;
        if (!SettingsFilePath("").empty()) return 1;
        return SettingsFilePath(Bin) == Folder.File("bin/tintwell.ini") ? 0 : 2;
      },
      Unlisted);
  EXPECT_EQ(Result, 0) << "1: a system folder (or nothing) was given; 2: the program's own "
                          "folder was not; 3: the user has an account; 100: could not switch user";
}

TEST_F(SettingsPathTest, SettingsFileCreatesItsFolderOnFirstStore) {
  TIniFile Ini = OpenSettingsFile(MissingBin);
  EXPECT_EQ(Ini.FileName(), HomeIni);
  EXPECT_FALSE(fs::exists(HomeIni)); // finding the place creates nothing
  // None of home, .config and tintwell exists yet, so this one store has to make all three folders
  // before the file.
  Ini.WriteString("Setup", "Bounds.Left", "0");
  EXPECT_EQ(ReadFileBytes(HomeIni), "[Setup]\nBounds.Left=0\n");
}

TEST(RunningExecutablePath, IsThisTestProgram) {
  const std::string Path = RunningExecutablePath();
  ASSERT_FALSE(Path.empty());
  EXPECT_TRUE(fs::path(Path).is_absolute());
  EXPECT_EQ(fs::path(Path).filename(), "core_tests");
}

} // namespace
