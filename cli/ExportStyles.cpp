#include "cli/ExportStyles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "cli/ExportOptions.h"
#include "styles/ColorSchemes.h"
#include "styles/IniFile.h"
#include "styles/Settings.h"
#include "styles/SettingsPath.h"

namespace fs = std::filesystem;

namespace {

void CheckReadable(const std::string& Path) {
  const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  int Error = Fd < 0 ? errno : 0;
  if (Fd >= 0) {
    struct stat St;
    if (::fstat(Fd, &St) == 0 && S_ISDIR(St.st_mode)) Error = EISDIR;
    ::close(Fd);
  }
  if (Error != 0)
    throw EUsageError("cannot read settings file " + Path + ": " +
                      std::generic_category().message(Error));
}

// The viewer is installed beside the exporter under the name "tintwell".
std::string ViewerPath(const std::string& ProgramPath) {
  std::string Own = RunningExecutablePath();
  if (Own.empty()) {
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
  TStyleTable Styles = DefaultStyles();
  if (SettingsFile) {
    CheckReadable(*SettingsFile);
    LoadStyleSettings(TIniFile(*SettingsFile), Styles);
  } else {
    LoadStyleSettings(TIniFile(SettingsFilePath(ViewerPath(ProgramPath))), Styles);
  }
  return Styles;
}
