// The exporter's layout options reach the writers as given, and
// --print-style writes the sheet of the colors in force.

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "export/ByteSink.h"
#include "export/AnsiExport.h"
#include "export/HtmlExport.h"
#include "export/LatexExport.h"
#include "export/RtfExport.h"
#include "tokenizer/LoadSource.h"
#include "styles/IniFile.h"
#include "styles/Settings.h"
#include "tests/cli/cli_test_support.h"

namespace fs = std::filesystem;

namespace {

// Runs the exporter as a command and compares the bytes it prints or writes with what the format
// writers produce when called directly on the same source. Each parameterized test pairs
// command-line arguments with the matching writer options or writer call, so the two halves of a
// case must be changed together. A test writes its source into a temporary folder, appends that
// path to the case's arguments and runs the exporter. Checks on literal text or on differing
// output back up the comparisons, since an option ignored on both sides would otherwise go
// unnoticed.
struct THtmlLayoutCase {
  const char* Name;
  // Holds the options alone; the test appends the source path, which exists only once its
  // temporary folder does.
  std::vector<std::string> Args;
  TDocumentOptions Options;
};

// Starts from default options and lets Set change a few, so a case states only what its arguments
// alter. Set is a plain function pointer, so the lambdas passed in cannot capture anything.
TDocumentOptions With(void (*Set)(TDocumentOptions&)) {
  TDocumentOptions Options;
  Set(Options);
  return Options;
}

class HtmlLayoutOption : public ::testing::TestWithParam<THtmlLayoutCase> {};

TEST_P(HtmlLayoutOption, ReachesTheWriter) {
  TTempFolder Dir;
  const fs::path Source = Dir.Write("Unit1.pas", SampleSource);
  std::vector<std::string> Args = GetParam().Args;
  Args.push_back(Source.string());
  const TRunResult Run = RunExporter(Args);
  EXPECT_EQ(Run.Exit, 0) << Run.Err;
  EXPECT_EQ(Run.Err, "");
  EXPECT_EQ(Run.Out, ExpectedHtml(Source, "Unit1.pas", DefaultStyles(), GetParam().Options));
  // Guards against a case that proves nothing: the option has to change the page for this sample.
  // The TabWidth case, for example, passes only while SampleSource holds something whose output
  // depends on the tab width.
  EXPECT_NE(Run.Out, ExpectedHtml(Source, "Unit1.pas", DefaultStyles()));
}

// The arguments cover short and long names, and values given both as a separate word and after an
// equals sign. Name becomes part of the test's name, so it must be unique within the suite and
// made of characters GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(
    Cases, HtmlLayoutOption,
    ::testing::Values(
        THtmlLayoutCase{"Numbers", {"-n"}, With([](TDocumentOptions& O) { O.LineNumbers = true; })},
        THtmlLayoutCase{"LongNumbers", {"--line-numbers", "--line-start", "90"},
                        With([](TDocumentOptions& O) { O.LineNumbers = true; O.LineStart = 90; })},
        THtmlLayoutCase{"Anchors", {"--anchors", "--line-start=0"},
                        With([](TDocumentOptions& O) { O.Anchors = true; O.LineStart = 0; })},
        THtmlLayoutCase{"Fragment", {"--fragment"}, With([](TDocumentOptions& O) { O.Fragment = true; })},
        THtmlLayoutCase{"InlineStyles", {"--inline-styles", "-n"},
                        With([](TDocumentOptions& O) { O.InlineStyles = true; O.LineNumbers = true; })},
        THtmlLayoutCase{"Font", {"--font", "Liberation Mono"}, With([](TDocumentOptions& O) { O.FontName = "Liberation Mono"; })},
        THtmlLayoutCase{"TabWidth", {"--tab-width", "3"}, With([](TDocumentOptions& O) { O.TabWidth = 3; })}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The terminal and LaTeX formats, to standard output and into a folder.
struct TFormatCase {
  const char* Name;
  std::vector<std::string> Args;
  // Includes the dot, as it is appended straight to "Unit1". Both ANSI color modes share ".ansi".
  std::string Extension;
  // A bare function pointer cannot carry state, which is why the color mode and the fragment flag
  // are template arguments of the functions stored here.
  std::string (*Expected)(const TSourceText& Source);
};

template <TAnsiColors Colors>
std::string AnsiOf(const TSourceText& Source) {
  TMemorySink Out;
  TDocumentOptions Options;
  // Must equal the --tab-width given in both ANSI cases.
  Options.TabWidth = 4;
  WriteAnsi(Source, Out, DefaultStyles(), Colors, Options);
  return Out.Bytes();
}

template <bool Fragment>
std::string LatexOf(const TSourceText& Source) {
  TMemorySink Out;
  TDocumentOptions Options;
  Options.Fragment = Fragment;
  WriteLatex(Source, Out, DefaultStyles(), Options);
  return Out.Bytes();
}

class NewFormat : public ::testing::TestWithParam<TFormatCase> {};

TEST_P(NewFormat, WritesWhatTheWriterMakes) {
  TTempFolder Dir;
  // The source sits in a subfolder, yet the result is looked for directly in "out": src/Unit1.pas
  // becomes out/Unit1.tex, without "src".
  const fs::path Source = Dir.Write("src/Unit1.pas", SampleSource);
  const std::string Expected = GetParam().Expected(LoadSource(Source.string()));
  std::vector<std::string> Args = GetParam().Args;
  Args.push_back(Source.string());
  const TRunResult ToStdout = RunExporter(Args);
  EXPECT_EQ(ToStdout.Exit, 0) << ToStdout.Err;
  EXPECT_EQ(ToStdout.Out, Expected);

  // Inserted at the front so that the source path stays the last argument of the second run.
  Args.insert(Args.begin(), {"-q", "-d", (Dir / "out").string()});
  const TRunResult ToFolder = RunExporter(Args);
  EXPECT_EQ(ToFolder.Exit, 0) << ToFolder.Err;
  EXPECT_EQ(ReadBytes(Dir / "out" / ("Unit1" + GetParam().Extension)), Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NewFormat,
    ::testing::Values(TFormatCase{"Ansi", {"-f", "ansi", "--tab-width", "4"}, ".ansi", AnsiOf<TAnsiColors::TrueColor>},
                      TFormatCase{"Ansi256", {"-f", "ansi256", "--tab-width=4"}, ".ansi", AnsiOf<TAnsiColors::Xterm256>},
                      TFormatCase{"Latex", {"-f", "latex"}, ".tex", LatexOf<false>},
                      TFormatCase{"LatexFragment", {"-f", "latex", "--fragment"}, ".tex", LatexOf<true>}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// A source whose hidden characters are marked unless the option says no.
struct TMarksCase {
  const char* Name;
  std::vector<std::string> Args;
  // Gives the writers one signature; the HTML title and the ANSI color mode, which the others do
  // not take, are filled in by the case's lambda.
  void (*Write)(const TSourceText& Source, TByteSink& Sink, const TDocumentOptions& Options);
};

class NoHiddenMarks : public ::testing::TestWithParam<TMarksCase> {};

TEST_P(NoHiddenMarks, PassesTheCharactersThrough) {
  TTempFolder Dir;
  // The byte sequences are UTF-8 for U+202E and U+2066. A hex escape runs on through every hex
  // digit after it, so a letter from A to F or a digit placed right behind one would change the
  // character.
  const fs::path Source = Dir.Write("Trojan.pas", "if a \xE2\x80\xAE<> b { \xE2\x81\xA6 } then\n");
  const TSourceText Text = LoadSource(Source.string());
  // Renders the text through the case's own writer with marks on or off, giving the expected bytes
  // for both runs.
  const auto Expected = [&](bool Marks) {
    TMemorySink Out;
    TDocumentOptions Options;
    Options.HiddenMarks = Marks;
    GetParam().Write(Text, Out, Options);
    return Out.Bytes();
  };
  std::vector<std::string> Args = GetParam().Args;
  Args.push_back(Source.string());
  const TRunResult Marked = RunExporter(Args);
  // Added only after the marked run, which has to show that marking happens without any option.
  Args.insert(Args.begin(), "--no-hidden-marks");
  const TRunResult Raw = RunExporter(Args);
  EXPECT_EQ(Marked.Exit, 0) << Marked.Err;
  EXPECT_EQ(Raw.Exit, 0) << Raw.Err;
  EXPECT_EQ(Marked.Out, Expected(true));
  EXPECT_EQ(Raw.Out, Expected(false));
  // These checks do not depend on the writer's own output: marked text names the character and
  // drops its raw bytes, unmarked text carries no such label.
  EXPECT_NE(Marked.Out.find("U+202E"), std::string::npos);
  EXPECT_EQ(Marked.Out.find("\xE2\x80\xAE"), std::string::npos);
  EXPECT_EQ(Raw.Out.find("U+202E"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoHiddenMarks,
    ::testing::Values(
        TMarksCase{"Html", {},
                   [](const TSourceText& S, TByteSink& Sink, const TDocumentOptions& O) {
                     // The title has to be the bare file name, as the exporter is expected to use
                     // it, not the temporary path.
                     WriteHtml(S, Sink, "Trojan.pas", DefaultStyles(), O);
                   }},
        TMarksCase{"Rtf", {"-f", "rtf"},
                   [](const TSourceText& S, TByteSink& Sink, const TDocumentOptions& O) { WriteRtf(S, Sink, DefaultStyles(), O); }},
        TMarksCase{"Ansi", {"-f", "ansi"},
                   [](const TSourceText& S, TByteSink& Sink, const TDocumentOptions& O) {
                     WriteAnsi(S, Sink, DefaultStyles(), TAnsiColors::TrueColor, O);
                   }},
        TMarksCase{"Latex", {"-f", "latex"},
                   [](const TSourceText& S, TByteSink& Sink, const TDocumentOptions& O) { WriteLatex(S, Sink, DefaultStyles(), O); }}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(PrintStyle, WritesTheSheetOfTheSettingsColors) {
  TTempFolder Dir;
  const fs::path Ini = Dir.Write("my.ini", "[Colors]\nComFg=#123456\n[Styles]\ncomItal=1\n");
  TStyleTable Styles = DefaultStyles();
  // The settings are laid over the defaults, so whatever the file leaves out keeps its default
  // value.
  LoadStyleSettings(TIniFile(Ini.string()).Load(), Styles);
  TDocumentOptions Options;
  Options.LineNumbers = true;
  Options.FontName = "Courier";
  TMemorySink Sheet;
  WriteHtmlStyleSheet(Sheet, Styles, Options);

  const TRunResult Run = RunExporter({"--print-style", "--settings", Ini.string(), "-n", "--font=Courier"});
  EXPECT_EQ(Run.Exit, 0) << Run.Err;
  EXPECT_EQ(Run.Out, Sheet.Bytes());
  // Spells one rule out: color and italics come from the settings file, background and bold from
  // the defaults, and the line ends in CRLF.
  EXPECT_NE(Run.Out.find("    .comment {color: #123456; background: #E9E9E0; font-weight: bold; font-style: italic;}\r\n"),
            std::string::npos) << Run.Out;
}

// The class names of Html: each name of every class attribute, and each
// class of every selector of its style sheet lines ("    .x {" and
// "    .x::before {").
std::set<std::string> ClassesOf(const std::string& Html) {
  std::set<std::string> Classes;
  // One attribute may hold several names, which the stream below splits at blanks.
  const std::regex Attribute("class=\"([^\"]*)\"");
  for (auto It = std::sregex_iterator(Html.begin(), Html.end(), Attribute); It != std::sregex_iterator(); ++It) {
    std::istringstream Names((*It)[1].str());
    for (std::string Name; Names >> Name;) Classes.insert(Name);
  }
  // The name ends at a blank, colon or brace, so ".x::before {" yields "x". Requiring a line start
  // keeps dots in the middle of a line from counting as selectors.
  const std::regex Selector("(^|\n) *\\.([^ :{]+)[^{\n]*\\{");
  for (auto It = std::sregex_iterator(Html.begin(), Html.end(), Selector); It != std::sregex_iterator(); ++It)
    Classes.insert((*It)[2].str());
  return Classes;
}

// Html with every "P-" taken off the class names again.
std::string WithoutPrefix(std::string Html, const std::string& Prefix) {
  // Looks only right behind these two openers, so the same letters in the source text stay. With
  // "tw", class="tw-comment" loses three characters and becomes class="comment"; the search then
  // moves past the opener, so no name is stripped twice.
  for (const std::string Before : {"class=\"", "    ."})
    for (std::size_t At = 0; (At = Html.find(Before + Prefix + "-", At)) != std::string::npos; At += Before.size())
      Html.erase(At + Before.size(), Prefix.size() + 1);
  return Html;
}

struct TPrefixCase {
  const char* Name;
  std::vector<std::string> Args;
};

class ClassPrefix : public ::testing::TestWithParam<TPrefixCase> {};

// Every class of the output, and nothing else, gets the prefix: the
// prefixed output carries the same classes, each prefixed, and is the
// plain output once the prefixes are taken off.
TEST_P(ClassPrefix, PrefixesEveryClassAndChangesNothingElse) {
  TTempFolder Dir;
  const fs::path Source = Dir.Write("Unit1.pas", SampleSource);
  std::vector<std::string> Args = GetParam().Args;
  // A style sheet is printed without a source, so the path is added only for the other cases.
  if (std::find(Args.begin(), Args.end(), "--print-style") == Args.end()) Args.push_back(Source.string());
  const TRunResult Plain = RunExporter(Args);
  ASSERT_EQ(Plain.Exit, 0) << Plain.Err;
  // Covers mixed case, a digit, an inner hyphen, and a leading hyphen or underscore.
  for (const std::string Prefix : {"tw", "My_Site-2", "-x", "_"}) {
    SCOPED_TRACE(Prefix);
    std::vector<std::string> PrefixedArgs = {"--class-prefix", Prefix};
    PrefixedArgs.insert(PrefixedArgs.end(), Args.begin(), Args.end());
    const TRunResult Prefixed = RunExporter(PrefixedArgs);
    ASSERT_EQ(Prefixed.Exit, 0) << Prefixed.Err;
    EXPECT_EQ(Prefixed.Err, "");
    std::set<std::string> Expected;
    for (const std::string& Name : ClassesOf(Plain.Out)) Expected.insert(Prefix + "-" + Name);
    // Keeps the next comparison from passing on two empty or nearly empty sets.
    EXPECT_GE(Expected.size(), 4u) << Plain.Out;
    EXPECT_EQ(ClassesOf(Prefixed.Out), Expected);
    // Needed beside the set comparison: a class left without its prefix would still match here but
    // not there, while a change outside the class names shows only here.
    EXPECT_EQ(WithoutPrefix(Prefixed.Out, Prefix), Plain.Out);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ClassPrefix,
                         ::testing::Values(TPrefixCase{"Page", {}}, TPrefixCase{"NumberedPage", {"-n"}},
                                           TPrefixCase{"Fragment", {"--fragment", "-n"}},
                                           TPrefixCase{"PrintStyle", {"--print-style"}},
                                           TPrefixCase{"NumberedPrintStyle", {"--print-style", "-n"}}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(PrintStyle, AFullStandardOutputFails) {
  TRunOptions Full;
  // On Linux every write to this device fails for lack of space, so the exporter has to notice the
  // lost output and report it through its exit status and message.
  Full.StdoutFile = "/dev/full";
  const TRunResult Run = RunExporter({"--print-style"}, Full);
  EXPECT_EQ(Run.Exit, 1);
  EXPECT_NE(Run.Err.find("standard output"), std::string::npos) << Run.Err;
}

} // namespace
