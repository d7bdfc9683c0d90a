#include "styles/SettingsPath.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string EnvOrEmpty(const char* Name) {
  const char* Value = std::getenv(Name);
  return Value ? Value : "";
}

std::string HomeFolder() {
  std::string Home = EnvOrEmpty("HOME");
  if (!Home.empty()) return Home;
  if (const passwd* Entry = ::getpwuid(::getuid()); Entry && Entry->pw_dir) return Entry->pw_dir;
  return "";
}

// Where packages put programs: a settings file there would be shared by
// every user, or be left behind by a root run.
bool IsSystemFolder(const fs::path& Folder) {
  const fs::path Normal = Folder.lexically_normal();
  for (const char* System : {"/usr", "/bin", "/sbin"}) {
    const fs::path Root(System);
    auto [RootEnd, Rest] = std::mismatch(Root.begin(), Root.end(), Normal.begin(), Normal.end());
    (void)Rest;
    if (RootEnd == Root.end()) return true;
  }
  return false;
}

} // namespace

std::string SettingsFilePath(std::string_view ExePath) {
  if (std::string Override = EnvOrEmpty("TINTWELL_SETTINGS"); !Override.empty()) return Override;

  std::string Portable;
  if (!ExePath.empty()) {
    fs::path Path(ExePath);
    Path.replace_extension(".ini");
    Portable = Path.string();
    std::error_code Ec;
    if (!IsSystemFolder(fs::absolute(Path, Ec).parent_path()) && fs::is_regular_file(Portable, Ec))
      return Portable;
  }

  fs::path Config = EnvOrEmpty("XDG_CONFIG_HOME");
  if (Config.empty() || Config.is_relative()) {
    const std::string Home = HomeFolder();
    // Without a home the program's own folder is the last place left, but
    // never a system one: every user (and root) would share that file.
    if (Home.empty()) {
      std::error_code Ec;
      if (Portable.empty() || IsSystemFolder(fs::absolute(Portable, Ec).parent_path())) return {};
      return Portable;
    }
    Config = fs::path(Home) / ".config";
  }
  return (Config / "tintwell" / "tintwell.ini").string();
}

TIniFile OpenSettingsFile(std::string_view ExePath) {
  return TIniFile(SettingsFilePath(ExePath), /*MakeFolder=*/true);
}

std::string RunningExecutablePath() {
  std::error_code Ec;
  const fs::path Path = fs::read_symlink("/proc/self/exe", Ec);
  return Ec ? std::string() : Path.string();
}
