#pragma once
// A scratch folder per test and whole-file helpers for the settings tests.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

class TScratchFolder {
public:
  TScratchFolder() {
    std::string Pattern = (std::filesystem::temp_directory_path() / "tw-ini-XXXXXX").string();
    if (!::mkdtemp(Pattern.data())) throw std::runtime_error("mkdtemp failed");
    FPath = Pattern;
  }
  ~TScratchFolder() {
    std::error_code Ec;
    std::filesystem::remove_all(FPath, Ec);
  }
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return FPath; }
  std::string File(const std::string& Name) const { return (FPath / Name).string(); }

private:
  std::filesystem::path FPath;
};

inline void WriteFileBytes(const std::string& Path, const std::string& Bytes) {
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out << Bytes;
  if (!Out) throw std::runtime_error("cannot write " + Path);
}

// nullopt when the file does not exist.
inline std::optional<std::string> ReadFileBytes(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) return std::nullopt;
  std::ostringstream Out;
  Out << In.rdbuf();
  return Out.str();
}

// Sets or clears one environment variable for a test's lifetime.
class TEnvVar {
public:
  TEnvVar(const char* Name, const char* Value) : FName(Name) {
    if (const char* Old = std::getenv(Name)) FOld = Old;
    if (Value) ::setenv(Name, Value, 1);
    else ::unsetenv(Name);
  }
  ~TEnvVar() {
    if (FOld) ::setenv(FName.c_str(), FOld->c_str(), 1);
    else ::unsetenv(FName.c_str());
  }
  TEnvVar(const TEnvVar&) = delete;
  TEnvVar& operator=(const TEnvVar&) = delete;

private:
  std::string FName;
  std::optional<std::string> FOld;
};

// Root may read and write any file, so checks of permission failures run
// Body in a child process that has given up root (as "nobody"). Returns
// Body's result, 100 when root could not be dropped, 101 when the child
// did not exit normally.
template <class TBody> int RunUnprivileged(TBody Body) {
  const pid_t Child = ::fork();
  if (Child < 0) return 101;
  if (Child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(100);
    ::_exit(Body());
  }
  int Status = 0;
  if (::waitpid(Child, &Status, 0) != Child || !WIFEXITED(Status)) return 101;
  return WEXITSTATUS(Status);
}
