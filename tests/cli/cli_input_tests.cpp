// Standard input as a source: "-" as a PATH, or no PATH at all when standard
// input is not a terminal.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/cli_test_support.h"

namespace fs = std::filesystem;

namespace {

// Feeds sources to the exporter through standard input and checks the page, the title or output
// name "stdin", and the refusals. TRunOptions tells RunExporter what standard input is: bytes, a
// terminal or closed. The expected-page helpers work from a file, so a test that compares a page
// also writes the same bytes to the scratch folder, and the two copies must stay equal. Usage
// errors are expected to exit with 2, missing standard input with 1.
struct TStdinCase {
  const char* Name;
  std::vector<std::string> Args;  // "@" stands for the scratch folder
  TStdin Stdin;
  // What standard output holds: the core writer's bytes for the piped
  // sample with this title ("" for RTF), or nothing, the page being in
  // page.html.
  enum { Html, Rtf, Nothing } Out;
  std::string Title;
};

class StandardInput : public testing::TestWithParam<TStdinCase> {};

TEST_P(StandardInput, IsReadAsTheSourceAndTitledStdin) {
  const TStdinCase& Case = GetParam();
  TTempFolder Dir;
  const auto Sample = Dir.Write("sample.pas", SampleSource);
  std::vector<std::string> Args;
  for (std::string Arg : Case.Args) {
    // "@/page.html" becomes the scratch folder's path plus "/page.html". The folder is made inside
    // the test, so the case table cannot hold its path. Arg is a copy, which leaves the case
    // itself unchanged.
    if (Arg.starts_with('@')) Arg = Dir.Path().string() + Arg.substr(1);
    Args.push_back(Arg);
  }
  TRunOptions Options;
  Options.Stdin = Case.Stdin;
  Options.StdinBytes = SampleSource;

  const TRunResult Run = RunExporter(Args, Options);
  EXPECT_EQ(Run.Exit, 0) << Run.Err;
  EXPECT_EQ(Run.Err, "");
  switch (Case.Out) {
  case TStdinCase::Html: EXPECT_EQ(Run.Out, ExpectedHtml(Sample, Case.Title, DefaultStyles())); break;
  case TStdinCase::Rtf: EXPECT_EQ(Run.Out, ExpectedRtf(Sample, DefaultStyles())); break;
  case TStdinCase::Nothing:
    EXPECT_EQ(Run.Out, "");
    // The title is written out here because the case that writes to a file leaves Title empty.
    EXPECT_EQ(ReadBytes(Dir / "page.html"), ExpectedHtml(Sample, "stdin", DefaultStyles()));
    break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Exporter, StandardInput,
    testing::Values(TStdinCase{"DashReadsThePipe", {"-"}, TStdin::Bytes, TStdinCase::Html, "stdin"},
                    TStdinCase{"NoPathReadsThePipe", {}, TStdin::Bytes, TStdinCase::Html, "stdin"},
                    TStdinCase{"NoPathAfterOptions", {"-q", "-f", "html"}, TStdin::Bytes, TStdinCase::Html, "stdin"},
                    TStdinCase{"TitleGiven", {"--title", "From a pipe", "-"}, TStdin::Bytes, TStdinCase::Html,
                               "From a pipe"},
                    TStdinCase{"Rtf", {"-f", "rtf"}, TStdin::Bytes, TStdinCase::Rtf, ""},
                    TStdinCase{"DashAfterOptionsEnd", {"--", "-"}, TStdin::Bytes, TStdinCase::Html, "stdin"},
                    TStdinCase{"ToAFile", {"-o", "@/page.html", "-"}, TStdin::Bytes, TStdinCase::Nothing, ""}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(StandardInput, EmptyInputIsAnEmptyDocument) {
  TTempFolder Dir;
  const auto Empty = Dir.Write("empty.pas", "");
  // No options are given, so the default standard input must yield no bytes and must not count as
  // a terminal, which would be a usage error.
  const TRunResult Run = RunExporter({});
  EXPECT_EQ(Run.Exit, 0) << Run.Err;
  EXPECT_EQ(Run.Out, ExpectedHtml(Empty, "stdin", DefaultStyles()));
}

// More than a pipe holds at once, and more than one read returns.
TEST(StandardInput, LargeInputIsReadToItsEnd) {
  TTempFolder Dir;
  std::string Big;
  while (Big.size() < (3u << 20)) Big += SampleSource;
  const auto Copy = Dir.Write("big.pas", Big);
  TRunOptions Options;
  Options.Stdin = TStdin::Bytes;
  Options.StdinBytes = Big;
  const TRunResult Run = RunExporter({"-f", "rtf", "-"}, Options);
  EXPECT_EQ(Run.Exit, 0) << Run.Err;
  // Compared with == inside EXPECT_TRUE, so a mismatch prints the size and not two pages made from
  // at least 3 MiB of source.
  EXPECT_TRUE(Run.Out == ExpectedRtf(Copy, DefaultStyles())) << Run.Out.size() << " bytes";
}

TEST(StandardInput, WithADirectoryIsNamedStdin) {
  TTempFolder Dir;
  const auto Unit = Dir.Write("a.pas", "begin end.");
  const auto Sample = Dir.Write("sample.pas", SampleSource);
  TRunOptions Options;
  Options.Stdin = TStdin::Bytes;
  Options.StdinBytes = SampleSource;
  const TRunResult Run = RunExporter({"-q", "-d", (Dir / "out").string(), "-", Unit.string()}, Options);
  EXPECT_EQ(Run.Exit, 0) << Run.Err;
  EXPECT_EQ(FilesBelow(Dir / "out"), (std::vector<std::string>{"a.html", "stdin.html"}));
  EXPECT_EQ(ReadBytes(Dir / "out/stdin.html"), ExpectedHtml(Sample, "stdin", DefaultStyles()));

  // Both sources would get the name stdin.html, so the run is refused with exit code 2 instead of
  // one page replacing the other.
  const TRunResult Twice = RunExporter({"-d", (Dir / "out2").string(), "-", "-"}, Options);
  EXPECT_EQ(Twice.Exit, 2);
  EXPECT_EQ(Twice.Err.rfind("tintwell-export: standard input and standard input would both be written to " +
                                (Dir / "out2/stdin.html").string() + "\n",
                            0),
            0u)
      << Twice.Err;
}

// A person at a terminal who names no file has most likely forgotten it; a
// program without any standard input gets the reason, not a hang.
TEST(StandardInput, TerminalWithoutPathIsAUsageErrorAndNoDescriptorAFailure) {
  TRunOptions AtTerminal;
  AtTerminal.Stdin = TStdin::Terminal;
  const TRunResult Usage = RunExporter({"-f", "rtf"}, AtTerminal);
  EXPECT_EQ(Usage.Exit, 2);
  EXPECT_EQ(Usage.Out, "");
  EXPECT_EQ(Usage.Err.rfind("tintwell-export: no input files\n", 0), 0u) << Usage.Err;

  TRunOptions Closed;
  Closed.Stdin = TStdin::Closed;
  const TRunResult Missing = RunExporter({}, Closed);
  EXPECT_EQ(Missing.Exit, 1);
  EXPECT_EQ(Missing.Out, "");
  // Only the beginning of the message is fixed; the reason after the colon is left open.
  EXPECT_EQ(Missing.Err.rfind("tintwell-export: standard input: ", 0), 0u) << Missing.Err;
}

// "-o FILE < FILE" would put the page in place of its own source.
TEST(StandardInput, RedirectedFromTheOutputIsRefused) {
  TTempFolder Dir;
  const auto Source = Dir.Write("u.pas", "unit U;");
  TRunOptions Options;
  Options.Stdin = TStdin::Bytes;
  // After -c and the command string, sh takes the next words as $0 and $1, here the exporter and
  // the source. The quotes keep paths with blanks whole, exec makes the exit code the exporter's
  // own, and < replaces the standard input set in Options. The exporter thus gets the source as an
  // open descriptor, and its path only through -o.
  const std::string Shell = "exec \"$0\" -o \"$1\" - < \"$1\"";
  Options.Program = "/bin/sh";
  const TRunResult Run = RunExporter({"-c", Shell, TW_EXPORTER, Source.string()}, Options);
  EXPECT_EQ(Run.Exit, 2);
  EXPECT_EQ(Run.Err.rfind("tintwell-export: the output " + Source.string() +
                              " is the input standard input; refusing to overwrite it\n",
                          0),
            0u)
      << Run.Err;
  // Opening a file with < does not truncate it, so a change found here would come from the
  // exporter.
  EXPECT_EQ(ReadBytes(Source), "unit U;");
}

} // namespace
