#pragma once
// The settings tests' helpers: a scratch folder and whole files come from
// tests/support; an environment variable per test and a child without root.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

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
// Body in a child process that has given up root (as "nobody", or as the
// user and group Id). Returns Body's result, 100 when root could not be
// dropped, 101 when the child did not exit normally.
template <class TBody> int RunUnprivileged(TBody Body, unsigned Id = 65534) {
  const pid_t Child = ::fork();
  if (Child < 0) return 101;
  if (Child == 0) {
    if (::geteuid() == 0 && (::setgid(Id) != 0 || ::setuid(Id) != 0)) ::_exit(100);
    ::_exit(Body());
  }
  int Status = 0;
  if (::waitpid(Child, &Status, 0) != Child || !WIFEXITED(Status)) return 101;
  return WEXITSTATUS(Status);
}
