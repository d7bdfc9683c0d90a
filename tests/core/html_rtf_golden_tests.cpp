// Every tests/data/x.pas is loaded and exported with the built-in styles and compared
// with x.pas.tokens, x.pas.html and x.pas.rtf beside it. On a mismatch the
// new output goes to x.pas.EXT.new and the failure names the first line that
// differs, so an editor can jump there; review it and rename it over the
// old file when the change is intended.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "export/HtmlExport.h"
#include "export/RtfExport.h"
#include "export/TokenList.h"
#include "tests/core/tokenizer_support.h"
#include "tokenizer/LoadSource.h"

namespace {

// 1-based number of the first line where the two texts differ.
std::size_t FirstDifferentLine(const std::string& A, const std::string& B) {
  const auto Mismatch = std::mismatch(A.begin(), A.end(), B.begin(), B.end());
  return 1 + static_cast<std::size_t>(std::count(A.begin(), Mismatch.first, '\n'));
}

void CompareWithGolden(const std::string& GoldenPath, const std::string& Actual) {
  const bool Exists = std::filesystem::exists(GoldenPath);
  const std::string Expected = Exists ? ReadBytes(GoldenPath) : std::string();
  const std::string NewPath = GoldenPath + ".new";
  if (Exists && Actual == Expected) {
    std::filesystem::remove(NewPath);
    return;
  }
  std::ofstream(NewPath, std::ios::binary) << Actual;
  if (!Exists)
    ADD_FAILURE() << GoldenPath << ":1: missing; output written to " << NewPath;
  else
    ADD_FAILURE() << GoldenPath << ":" << FirstDifferentLine(Expected, Actual) << ": differs; output written to "
                  << NewPath;
}

std::vector<std::string> GoldenSources() {
  std::vector<std::string> Paths;
  for (const auto& Entry : std::filesystem::directory_iterator(TW_TEST_DATA))
    if (Entry.path().extension() == ".pas") Paths.push_back(Entry.path().string());
  std::sort(Paths.begin(), Paths.end());
  return Paths;
}

TEST(GoldenFiles, ThereAreSources) { EXPECT_GE(GoldenSources().size(), 3u); }

TEST(GoldenFiles, TokensHtmlAndRtfMatch) {
  for (const std::string& Path : GoldenSources()) {
    SCOPED_TRACE(Path);
    const TSourceText Source = LoadSource(Path);
    TMemorySink Tokens;
    WriteTokenList(Source, Tokens);
    CompareWithGolden(Path + ".tokens", Tokens.Bytes());

    TMemorySink Html;
    WriteHtml(Source, Html, std::filesystem::path(Path).filename().string(), DefaultStyles());
    CompareWithGolden(Path + ".html", Html.Bytes());

    TMemorySink Rtf;
    WriteRtf(Source, Rtf, DefaultStyles());
    CompareWithGolden(Path + ".rtf", Rtf.Bytes());
  }
}

// tests/data/modern/x.pas and x.pp: the token lists of the modern syntax, in
// the dialect each file's name gives it, against x.EXT.tokens beside it.
TEST(GoldenFiles, ModernTokensMatch) {
  std::vector<std::string> Paths;
  for (const auto& Entry : std::filesystem::directory_iterator(std::string(TW_TEST_DATA) + "/modern"))
    if (Entry.path().extension() == ".pas" || Entry.path().extension() == ".pp") Paths.push_back(Entry.path().string());
  std::sort(Paths.begin(), Paths.end());
  ASSERT_GE(Paths.size(), 2u);
  for (const std::string& Path : Paths) {
    SCOPED_TRACE(Path);
    const TSourceText Source =
        LoadSource(Path).WithSyntax(TSyntax::Modern).WithDialect(DialectForPath(Path, TDialectChoice::Auto));
    TMemorySink Tokens;
    WriteTokenList(Source, Tokens);
    CompareWithGolden(Path + ".tokens", Tokens.Bytes());
  }
}

// tests/data/forms: a form of each IDE, read as its name says, against
// x.EXT.tokens beside it.
TEST(GoldenFiles, FormTokensMatch) {
  std::vector<std::string> Paths;
  for (const auto& Entry : std::filesystem::directory_iterator(std::string(TW_TEST_DATA) + "/forms"))
    if (Entry.path().extension() != ".tokens" && Entry.path().extension() != ".new")
      Paths.push_back(Entry.path().string());
  std::sort(Paths.begin(), Paths.end());
  ASSERT_EQ(Paths.size(), 3u);
  for (const std::string& Path : Paths) {
    SCOPED_TRACE(Path);
    const TSourceText Source = LoadSource(Path).WithDialect(DialectForPath(Path, TDialectChoice::Auto));
    TMemorySink Tokens;
    WriteTokenList(Source, Tokens);
    CompareWithGolden(Path + ".tokens", Tokens.Bytes());
  }
}

} // namespace
