/*
 * Picks the styles for an export from a named scheme, a settings file given by the user, or the
 * viewer's own settings. A scheme settles the matter at once; the other two are laid over the
 * built-in defaults. An unknown scheme or an unreadable settings file given by the user becomes an
 * EUsageError.
 */
#include "cli/ExportStyles.h"

#include <filesystem>
#include <system_error>

#include "cli/ExportOptions.h"
#include "files/FileError.h"
#include "files/ReadFile.h"
#include "styles/ColorSchemes.h"
#include "styles/IniFile.h"
#include "styles/Settings.h"
#include "styles/SettingsPath.h"

namespace fs = std::filesystem;

namespace {

// The viewer is installed beside the exporter under the name "tintwell".
std::string ViewerPath(const std::string& ProgramPath) {
  std::string Own = RunningExecutablePath();
  if (Own.empty()) {
    // With an error code, absolute returns an empty path instead of throwing, and the test below
    // then gives up on the viewer.
    std::error_code Ec;
    Own = fs::absolute(ProgramPath, Ec).string();
  }
  if (Own.empty()) return std::string();
  return (fs::path(Own).parent_path() / "tintwell").string();
}

} // namespace

TStyleTable LoadExportStyles(const std::optional<std::string>& SettingsFile,
                             const std::optional<std::string>& Scheme,
                             const std::string& ProgramPath) {
  if (Scheme) {
    const TColorScheme* Found = FindColorScheme(*Scheme);
    if (!Found) throw EUsageError("unknown scheme '" + *Scheme + "'");
    return Found->Styles;
  }
  // LoadStyleSettings changes this table in place, so it has to hold the defaults first.
  TStyleTable Styles = DefaultStyles();
  if (SettingsFile) {
    TIniSnapshot Settings;
    try {
      Settings = TIniSnapshot::Parse(ReadFileText(*SettingsFile, TFileKinds::RegularOnly, SettingsSizeLimit));
    } catch (const EFileError& E) {
      throw EUsageError("cannot read settings file " + *SettingsFile + ": " + E.Reason());
    }
    LoadStyleSettings(Settings, Styles);
  } else {
    LoadStyleSettings(TIniFile(SettingsFilePath(ViewerPath(ProgramPath))).Load(), Styles);
  }
  return Styles;
}
