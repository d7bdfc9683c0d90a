// Sources in UTF-16 and in a named code page: every output is the one of
// the same text in UTF-8, and bytes that do not decode are shown and
// reported, never dropped.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/cli_test_support.h"
#include "tokenizer/SourceEncoding.h"

namespace fs = std::filesystem;

namespace {

const fs::path Samples = fs::path(TW_TEST_DATA) / "encodings";
const std::string Fffd = "\xEF\xBF\xBD";
// As the token listing writes it.
const std::string ListedFffd = "\\xef\\xbf\\xbd";

struct TSample {
  const char* File;
  std::vector<std::string> Options;
};

const TSample DecodedSamples[] = {
    {"Cyrillic.utf16le.pas", {}},
    {"Cyrillic.utf16be.pas", {}},
    // A mark decides whatever is named.
    {"Cyrillic.utf16be.pas", {"--encoding", "koi8-r"}},
    {"Cyrillic.cp1251.pas", {"--encoding", "cp1251"}},
    {"Cyrillic.cp1251.pas", {"--encoding=Windows-1251"}},
};

std::vector<std::string> Joined(std::vector<std::string> Args, const std::vector<std::string>& More) {
  Args.insert(Args.end(), More.begin(), More.end());
  return Args;
}

// Each sample as "u.pas" in a folder of its own, converted from there: the
// names in the outputs (titles, tags) are alike too.
TEST(DecodedSource, EveryFormatIsThatOfTheSameTextInUtf8) {
  const std::vector<std::vector<std::string>> Formats = {
      {"-f", "html"},   {"-f", "html", "-n", "--inline-styles"}, {"-f", "rtf"},  {"-f", "rtf", "-n"},
      {"-f", "tokens"}, {"-f", "ansi"},   {"-f", "ansi256"}, {"-f", "latex"}, {"-f", "tags"},
      {"-f", "outline"}, {"-f", "pdf"}, {"-f", "html", "--syntax", "modern"},
  };
  TTempFolder Dir;
  Dir.Write("utf8/u.pas", ReadBytes(Samples / "Cyrillic.utf8.pas"));
  for (std::size_t I = 0; I < std::size(DecodedSamples); ++I)
    Dir.Write(std::to_string(I) + "/u.pas", ReadBytes(Samples / DecodedSamples[I].File));
  const auto RunIn = [&](const std::string& Folder, const std::vector<std::string>& Args) {
    TRunOptions Options;
    Options.WorkDir = Dir / Folder;
    return RunExporter(Joined(Args, {"u.pas"}), Options);
  };
  for (const std::vector<std::string>& Format : Formats) {
    const TRunResult Utf8 = RunIn("utf8", Format);
    ASSERT_EQ(Utf8.Exit, 0) << Utf8.Err;
    ASSERT_FALSE(Utf8.Out.empty());
    for (std::size_t I = 0; I < std::size(DecodedSamples); ++I) {
      const TSample& Sample = DecodedSamples[I];
      SCOPED_TRACE(Format[1] + (Format.size() > 2 ? " " + Format[2] : "") + " " + Sample.File);
      const TRunResult Run = RunIn(std::to_string(I), Joined(Format, Sample.Options));
      EXPECT_EQ(Run.Exit, 0);
      // The same warnings too: LaTeX cannot set Cyrillic.
      EXPECT_EQ(Run.Err, Utf8.Err);
      EXPECT_TRUE(Run.Out == Utf8.Out) << Run.Out;
    }
  }
}

TEST(DecodedSource, HtmlDeclaresUtf8WhileTheSameBytesUnnamedStayWindows1252) {
  const TRunResult Named = RunExporter({"--encoding", "cp1251", (Samples / "Cyrillic.cp1251.pas").string()});
  ASSERT_EQ(Named.Exit, 0) << Named.Err;
  EXPECT_NE(Named.Out.find("charset=utf-8"), std::string::npos);
  const TRunResult Unnamed = RunExporter({(Samples / "Cyrillic.cp1251.pas").string()});
  ASSERT_EQ(Unnamed.Exit, 0) << Unnamed.Err;
  EXPECT_NE(Unnamed.Out.find("charset=windows-1252"), std::string::npos);
  EXPECT_NE(Unnamed.Out.find("\xC7\xE4\xF0\xE0\xE2"), std::string::npos) << "the cp1251 bytes as they stand";
}

// Larger than the size from which a document is written in pieces by
// several threads, and than a huge page; in UTF-16, large enough to be
// decoded in parts too.
TEST(DecodedSource, LargeUtf16FileInPiecesIsItsUtf8Text) {
  TTempFolder Dir;
  std::string Utf8 = "unit Big;\r\n", Utf16 = "\xFF\xFE";
  const std::string Line = "  S := '\xD0\x96\xD0\xB8\xD0\xB2\xD0\xBE'; { \xE2\x82\xAC } // x\r\n";
  while (Utf8.size() < (std::size_t{12} << 20)) Utf8 += Line;
  // UTF-8 to UTF-16 LE for the one- to three-byte characters above.
  for (std::size_t At = 0; At < Utf8.size();) {
    const auto Lead = static_cast<unsigned char>(Utf8[At]);
    unsigned Code = Lead;
    std::size_t Length = 1;
    if (Lead >= 0xE0) {
      Code = (Lead & 0x0F) << 12 | (Utf8[At + 1] & 0x3F) << 6 | (Utf8[At + 2] & 0x3F);
      Length = 3;
    } else if (Lead >= 0xC0) {
      Code = (Lead & 0x1F) << 6 | (Utf8[At + 1] & 0x3F);
      Length = 2;
    }
    Utf16 += static_cast<char>(Code & 0xFF);
    Utf16 += static_cast<char>(Code >> 8);
    At += Length;
  }
  const fs::path Plain = Dir.Write("plain/big.pas", Utf8);
  const fs::path Wide = Dir.Write("wide/big.pas", Utf16);
  for (const char* Format : {"html", "rtf"}) {
    SCOPED_TRACE(Format);
    const TRunResult Expected = RunExporter({"-j", "4", "-f", Format, Plain.string()});
    const TRunResult Run = RunExporter({"-j", "4", "-f", Format, Wide.string()});
    ASSERT_EQ(Expected.Exit, 0) << Expected.Err;
    ASSERT_EQ(Run.Exit, 0) << Run.Err;
    EXPECT_TRUE(Run.Out == Expected.Out) << "sizes " << Run.Out.size() << " and " << Expected.Out.size();
  }
}

// The part of a site page that shows the source; the head gives the file's
// size on disk, which differs.
std::string Block(const std::string& Page) {
  const std::size_t From = Page.find("<pre");
  return From == std::string::npos ? "(no block)" : Page.substr(From, Page.find("</pre>", From) - From);
}

TEST(DecodedSource, SitePageShowsTheText) {
  TTempFolder Dir;
  Dir.Write("utf8/u.pas", ReadBytes(Samples / "Cyrillic.utf8.pas"));
  Dir.Write("utf16/u.pas", ReadBytes(Samples / "Cyrillic.utf16le.pas"));
  Dir.Write("cp1251/u.pas", ReadBytes(Samples / "Cyrillic.cp1251.pas"));
  const TRunResult Plain = RunExporter({"-q", "--site", (Dir / "site8").string(), (Dir / "utf8").string()});
  const TRunResult Wide = RunExporter({"-q", "--site", (Dir / "site16").string(), (Dir / "utf16").string()});
  const TRunResult Named = RunExporter(
      {"-q", "--encoding", "cp1251", "--site", (Dir / "site1251").string(), (Dir / "cp1251").string()});
  ASSERT_EQ(Plain.Exit, 0) << Plain.Err;
  ASSERT_EQ(Wide.Exit, 0) << Wide.Err;
  ASSERT_EQ(Named.Exit, 0) << Named.Err;
  const std::string Expected = Block(ReadBytes(Dir / "site8/u.pas.html"));
  ASSERT_NE(Expected.find("\xD0\x97"), std::string::npos);
  EXPECT_EQ(Block(ReadBytes(Dir / "site16/u.pas.html")), Expected);
  EXPECT_EQ(Block(ReadBytes(Dir / "site1251/u.pas.html")), Expected);
}

struct TBadCase {
  const char* Name;
  std::string Bytes;
  std::vector<std::string> Options;
  std::string Warning; // after "tintwell-export: PATH: "
  std::string Tokens;  // the text of the tokens, one per line, as -f tokens lists them
};

void PrintTo(const TBadCase& Case, std::ostream* Out) { *Out << Case.Name; }

class BadBytes : public testing::TestWithParam<TBadCase> {};

// Shown as U+FFFD, reported with the line, and still a success.
TEST_P(BadBytes, AreShownAndReportedWithTheirLine) {
  const TBadCase& Case = GetParam();
  TTempFolder Dir;
  const fs::path Source = Dir.Write("bad.pas", Case.Bytes);
  const TRunResult Run = RunExporter(Joined(Joined({"-f", "tokens"}, Case.Options), {Source.string()}));
  EXPECT_EQ(Run.Exit, 0);
  EXPECT_EQ(Run.Err, "tintwell-export: " + Source.string() + ": " + Case.Warning + "\n");
  std::string Texts;
  for (std::size_t At = 0; At < Run.Out.size();) {
    const std::size_t End = Run.Out.find('\n', At);
    const std::string Row = Run.Out.substr(At, End - At);
    Texts += Row.substr(Row.rfind('\t') + 1) + "|";
    At = End + 1;
  }
  EXPECT_EQ(Texts, Case.Tokens);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadBytes,
    testing::Values(
        TBadCase{"UndefinedInCp1251", "a\r\n'\x98'", {"--encoding", "cp1251"},
                 "line 2: a byte that is not Windows-1251 is shown as U+FFFD", "a||'" + ListedFffd + "'||"},
        TBadCase{"OddLengthUtf16", std::string("\xFF\xFE" "a\0\n\0b", 7), {},
                 "line 2: a byte that is not UTF-16 LE is shown as U+FFFD", "a||\\xef|\\xbf|\\xbd||"},
        TBadCase{"LoneSurrogates", std::string("\xFE\xFF\xDC\x00\0\n\xD8\x00", 8), {"--encoding", "utf-8"},
                 "line 1: 4 bytes that are not UTF-16 BE are shown as U+FFFD, the first on this line",
                 "\\xef|\\xbf|\\xbd||\\xef|\\xbf|\\xbd||"},
        TBadCase{"InvalidUnderNamedUtf8", "{ \xE9t\xE9 }", {"--encoding", "utf-8"},
                 "line 1: 2 bytes that are not UTF-8 are shown as U+FFFD, the first on this line",
                 "{ " + ListedFffd + "t" + ListedFffd + " }||"}),
    [](const testing::TestParamInfo<TBadCase>& Info) { return std::string(Info.param.Name); });

// In a batch and a site each file's warning comes in the files' order, and
// the good files say nothing.
TEST(BadBytes, EachFileOfABatchAndASiteWarnsOnItsOwn) {
  TTempFolder Dir;
  Dir.Write("src/a.pas", "x\n\x98");
  Dir.Write("src/b.pas", "ok");
  Dir.Write("src/c.pas", "\x98\x98");
  const std::string Src = (Dir / "src").string();
  const std::string Expected = "tintwell-export: " + Src + "/a.pas: line 2: a byte that is not Windows-1251 is shown as U+FFFD\n"
                               "tintwell-export: " + Src + "/c.pas: line 1: 2 bytes that are not Windows-1251 are shown as "
                               "U+FFFD, the first on this line\n";
  const TRunResult Batch = RunExporter({"-q", "-j", "3", "--encoding", "cp1251", "-d", (Dir / "out").string(), Src});
  EXPECT_EQ(Batch.Exit, 0);
  EXPECT_EQ(Batch.Err, Expected);
  EXPECT_NE(ReadBytes(Dir / "out/c.html").find(Fffd + Fffd), std::string::npos);
  const TRunResult Site = RunExporter({"-q", "-j", "3", "--encoding", "cp1251", "--site", (Dir / "www").string(), Src});
  EXPECT_EQ(Site.Exit, 0);
  EXPECT_EQ(Site.Err, Expected);
}

} // namespace
