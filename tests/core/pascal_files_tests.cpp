// Which names count as Pascal sources, for the Open dialog's "Pascal Files"
// and the exporter's folder walk alike.

#include <gtest/gtest.h>

#include "files/Names.h"

namespace {

TEST(PascalFiles, SourcesByTheirExtensionInAnyCase) {
  struct {
    const char* Name;
    bool Source;
  } const Cases[] = {
      {"Unit1.pas", true},      {"Project.dpr", true},  {"fpc.pp", true},
      {"defs.inc", true},       {"App.lpr", true},      {"Pkg.dpk", true},
      {"SHOUT.PAS", true},      {"Mixed.Inc", true},    {"src/dir.d/Unit1.pas", true},
      {"Unit1.pas.bak", false}, {"notes.txt", false},   {"README", false},
      {".pas", false},          {"dir.pas/README", false}, {"Unit1.pa", false},
      {"Unit1.pass", false},    {"", false},
  };
  for (const auto& Case : Cases) EXPECT_EQ(IsPascalSourceName(Case.Name), Case.Source) << Case.Name;
}

} // namespace
