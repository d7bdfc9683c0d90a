/*
 * Checks which settings file is chosen from the program's path and the environment: an override
 * comes first, then a file beside the program, then the user's config folder. The fixture gives
 * each test a temporary folder and its own values for the three variables, and a table runs the
 * path rules against them. Two further tests use real files, one for a read-only program folder
 * and one for creating the config folder on first store. The last test looks at the running
 * program's own path.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "styles/SettingsPath.h"
#include "styles_test_support.h"

namespace fs = std::filesystem;

namespace {

// Folder must stay the first member: the home variable and both paths are built from it, and
// members are initialised in the order they are declared.
class SettingsPathTest : public ::testing::Test {
protected:
  TTempFolder Folder;
  // Null unsets the variable, so a value in the environment the tests run in cannot decide a
  // result.
  TEnvVar Override{"TINTWELL_SETTINGS", nullptr};
  TEnvVar Xdg{"XDG_CONFIG_HOME", nullptr};
  TEnvVar Home{"HOME", Folder.File("home").c_str()};
  // This folder is never created, which makes the place beside the program unusable and leads to
  // the config folder.
  std::string MissingBin = Folder.File("no-such-folder/bin/tintwell");
  std::string HomeIni = Folder.File("home/.config/tintwell/tintwell.ini");
};

TEST_F(SettingsPathTest, Rules) {
  fs::create_directories(Folder.File("bin"));
  // The dot tests the extension rule: cutting the whole path at its last dot would turn
  // "opt.d/tintwell" into "opt.ini".
  fs::create_directories(Folder.File("opt.d"));
  struct TCase {
    const char* Name;
    const char* Override; // TINTWELL_SETTINGS, nullptr for unset
    const char* Xdg;      // XDG_CONFIG_HOME, nullptr for unset
    std::string ExePath;
    std::string Expected;
  };
  const TCase Cases[] = {
      {"writable program folder: beside the program", nullptr, nullptr, Folder.File("bin/tintwell"),
       Folder.File("bin/tintwell.ini")},
      {"extension replaced", nullptr, nullptr, Folder.File("bin/tintwell.bin"),
       Folder.File("bin/tintwell.ini")},
      {"a dot in the folder is no extension", nullptr, nullptr, Folder.File("opt.d/tintwell"),
       Folder.File("opt.d/tintwell.ini")},
      {"program folder unusable: home config", nullptr, nullptr, MissingBin, HomeIni},
      {"no program path: home config", nullptr, nullptr, "", HomeIni},
      {"XDG_CONFIG_HOME", nullptr, "/xdg/conf", MissingBin, "/xdg/conf/tintwell/tintwell.ini"},
      {"empty XDG_CONFIG_HOME is unset", nullptr, "", MissingBin, HomeIni},
      {"relative XDG_CONFIG_HOME is ignored", nullptr, "conf", MissingBin, HomeIni},
      {"override wins over a portable copy", "/etc/tw.ini", "/xdg", Folder.File("bin/tintwell"),
       "/etc/tw.ini"},
      {"override wins over the config folder", "rel/tw.ini", "/xdg", MissingBin, "rel/tw.ini"},
      {"empty override is unset", "", nullptr, MissingBin, HomeIni},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Both variables are set anew for each case, null ones included, so nothing carries over from
    // the case before.
    TEnvVar O("TINTWELL_SETTINGS", Case.Override);
    TEnvVar X("XDG_CONFIG_HOME", Case.Xdg);
    EXPECT_EQ(SettingsFilePath(Case.ExePath), Case.Expected);
  }
}

// Root may write into any folder, so the read-only folder is checked from a
// child process that gives up root first.
TEST_F(SettingsPathTest, ReadOnlyProgramFolderUsesAnExistingFileBesideTheProgram) {
  const std::string Bin = Folder.File("ro");
  fs::create_directories(Bin);
  // Written before the folder becomes read-only. An empty file will do, since its presence is what
  // counts.
  WriteFileBytes(Folder.File("ro/tintwell.ini"), "");
  ::chmod(Bin.c_str(), 0555);
  ::chmod(Folder.Path().c_str(), 0755);

  // The child reports through its result number. It needs the 0755 on the temporary folder to
  // reach the program folder as another user.
  const int Result = RunUnprivileged([&] {
    if (::access(Bin.c_str(), W_OK) == 0) return 4; // still writable: nothing to show
    const bool Existing = SettingsFilePath(Bin + "/tintwell") == Bin + "/tintwell.ini";
    const bool Missing = SettingsFilePath(Bin + "/other") == HomeIni;
    // 2 means that just the missing file went wrong; 1 covers the existing file, whether or not
    // the other failed too.
    return Existing && Missing ? 0 : (Existing ? 2 : 1);
  });
  EXPECT_EQ(Result, 0)
      << "1: existing file beside the program not used; 2: missing one not skipped; 100: could "
         "not drop root; 4: folder writable";
}

TEST_F(SettingsPathTest, SettingsFileCreatesItsFolderOnFirstStore) {
  TIniFile Ini = OpenSettingsFile(MissingBin);
  EXPECT_EQ(Ini.FileName(), HomeIni);
  EXPECT_FALSE(fs::exists(HomeIni)); // finding the place creates nothing
  Ini.WriteString("Setup", "Bounds.Left", "0");
  // Ini is still alive here, so WriteString itself must have created the folders and stored the
  // value.
  EXPECT_EQ(ReadFileBytes(HomeIni), "[Setup]\nBounds.Left=0\n");
}

TEST(RunningExecutablePath, IsThisTestProgram) {
  const std::string Path = RunningExecutablePath();
  ASSERT_FALSE(Path.empty());
  EXPECT_TRUE(fs::path(Path).is_absolute());
  // Tied to the name of the test binary; renaming that target means changing this too.
  EXPECT_EQ(fs::path(Path).filename(), "core_tests");
}

} // namespace
