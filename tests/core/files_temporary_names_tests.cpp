// The names of temporary files: what each says of the program that made it.

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "files/TemporaryNames.h"
#include "tests/support/other_process.h"

namespace {

// Name with its Index-th field after ".tw-" (0: host, 2: start time)
// changed by one.
std::string WithFieldChanged(const std::string& Name, int Index) {
  std::size_t From = 4;
  for (int I = 0; I < Index; ++I) From = Name.find('-', From) + 1;
  const std::size_t To = Name.find('-', From);
  const unsigned long long Value = std::stoull(Name.substr(From, To - From), nullptr, 16) + 1;
  char Hex[32];
  std::snprintf(Hex, sizeof Hex, "%llx", Value);
  return Name.substr(0, From) + Hex + Name.substr(To);
}

TEST(TemporaryOwner, IsToldFromTheName) {
  const long long Now = std::time(nullptr);
  const TOtherProcessName Ended(false), Running(true);
  const std::string Own = TemporaryName();
  ASSERT_EQ(Own.rfind(".tw-", 0), 0u) << Own;
  EXPECT_LE(Own.size(), 47u);
  EXPECT_NE(Own, TemporaryName());

  struct {
    const char* Case;
    std::string Name;
    long long Modified;
    TTemporaryOwner Owner;
  } const Cases[] = {
      {"this process", Own, Now, TTemporaryOwner::Alive},
      {"a running process", Running.Name(), Now, TTemporaryOwner::Alive},
      {"an ended process", Ended.Name(), Now, TTemporaryOwner::Gone},
      // The same process id, started at another time: the id was given again.
      {"a process id given again", WithFieldChanged(Own, 2), Now, TTemporaryOwner::Gone},
      {"another machine or boot, written lately", WithFieldChanged(Own, 0), Now, TTemporaryOwner::Alive},
      {"another machine or boot, older than this boot", WithFieldChanged(Own, 0), 0, TTemporaryOwner::Gone},
      {"the old form without an owner", ".tw-0a1b2c3d", 0, TTemporaryOwner::NotOurs},
      {"a field that is no number", ".tw-1-2-3-4x", 0, TTemporaryOwner::NotOurs},
      {"a field missing", ".tw-1-2-3", 0, TTemporaryOwner::NotOurs},
      {"a file of the user's", "x.html", 0, TTemporaryOwner::NotOurs},
  };
  for (const auto& Case : Cases) EXPECT_EQ(OwnerOfTemporary(Case.Name, Case.Modified), Case.Owner) << Case.Case;
}

} // namespace
