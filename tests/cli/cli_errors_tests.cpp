// Failures of tintwell-export: usage errors, files that cannot be read or
// written, and output targets that must not be replaced or truncated.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/cli_test_support.h"
#include "tokenizer/SourceEncoding.h"

namespace fs = std::filesystem;

namespace {

// Ends the error text of a usage error, which exits with 2. Failures to read or write a file exit
// with 1 and print their reason without this line, so the tests below that expect 1 leave it out.
const std::string Hint = "Try 'tintwell-export --help' for more information.\n";

// Linux lets /dev/full be opened for writing and then fails the writes with ENOSPC. The run
// therefore starts normally and meets its error only when the output is written, which a target
// that cannot be opened would not test.
TRunOptions StdoutToFullDevice() {
  TRunOptions Options;
  Options.StdoutFile = "/dev/full";
  return Options;
}

// One refused command line and its error. The test replaces "@" in both Args and Message, so a
// message can quote a path that is known only once the scratch folder exists.
struct TUsageCase {
  const char* Name;
  std::vector<std::string> Args;  // "@" stands for the scratch folder
  // Compared whole, not searched for, so a change of wording in the program has to be made here
  // too. An option given in its short form can be reported under its long one: "-n" with "-f
  // tokens" is refused as "--line-numbers".
  std::string Message;            // the first line, after "tintwell-export: "
};

// Holds no state. It gives the two tables below, CommandLine and Layout, the same test body, so a
// new usage error needs a new row and no new code.
class UsageError : public ::testing::TestWithParam<TUsageCase> {};

// Builds the same three source files for each row, runs the expanded arguments and checks the exit
// status, both streams and the folder. The files exist so that a row fails for the reason it names
// and not for a missing input.
TEST_P(UsageError, ExitsWithTwoAMessageAndTheHelpHint) {
  TTempFolder Dir;
  Dir.Write("a.pas", "a");
  Dir.Write("b.pas", "b");
  Dir.Write("src/c.pas", "c");
  std::vector<std::string> Args;
  for (const std::string& Arg : GetParam().Args) {
    std::string Expanded = Arg;
    // Replaces one "@" per turn and searches again from the start: "--settings=@/src" takes one
    // turn and becomes "--settings=" followed by the folder's path and "/src". The loop ends when
    // no "@" is left, so the folder's own path must not contain one.
    for (std::size_t At; (At = Expanded.find('@')) != std::string::npos;)
      Expanded.replace(At, 1, Dir.Path().string());
    Args.push_back(Expanded);
  }
  std::string Message = GetParam().Message;
  // The same expansion for the expected text, as in "@/src is a folder", which has to carry the
  // path the program was really given.
  for (std::size_t At; (At = Message.find('@')) != std::string::npos;)
    Message.replace(At, 1, Dir.Path().string());

  // At a terminal, as a person types these; without a PATH a pipe would be read.
  TRunOptions AtTerminal;
  AtTerminal.Stdin = TStdin::Terminal;
  const TRunResult Run = RunExporter(Args, AtTerminal);
  EXPECT_EQ(Run.Exit, 2);
  // Nothing may reach standard output, since a caller that redirects it would take the text for a
  // converted document.
  EXPECT_EQ(Run.Out, "");
  EXPECT_EQ(Run.Err, "tintwell-export: " + Message + "\n" + Hint);
  // The listing is the three inputs and nothing else, so a refused command line has written no
  // file. This matters for rows that name a target, such as "-o @/x -d @/y": the refusal has to
  // come before an output is created.
  EXPECT_EQ(FilesBelow(Dir.Path()), (std::vector<std::string>{"a.pas", "b.pas", "src/c.pas"}));
}

// Command lines refused whatever the format. An unreadable settings file belongs here too: it
// exits with 2 before a conversion starts, while an unreadable source exits with 1. The encoding
// rows build their list with SourceEncodingKeys(), so a new encoding does not break them, but the
// format, scheme and dialect lists are written out and must be kept in step by hand. Each Name
// becomes part of the test's name, so it has to be unique in its table and made of letters, digits
// and underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, UsageError,
    ::testing::Values(
        TUsageCase{"NoInput", {}, "no input files"},
        TUsageCase{"NoInputAfterOptions", {"-f", "rtf", "-q"}, "no input files"},
        TUsageCase{"UnknownOption", {"--colour", "@/a.pas"}, "unknown option '--colour'"},
        TUsageCase{"UnknownShortOption", {"-x", "@/a.pas"}, "unknown option '-x'"},
        TUsageCase{"UnknownFormat", {"-f", "odt", "@/a.pas"},
                   "unknown format 'odt' (use html, rtf, tokens, ansi, ansi256, latex, tags, outline or pdf)"},
        TUsageCase{"UnknownSyntax", {"--syntax", "delphi12", "@/a.pas"},
                   "unknown syntax 'delphi12' (use classic or modern)"},
        TUsageCase{"MissingSyntax", {"@/a.pas", "--syntax"}, "--syntax needs a value"},
        TUsageCase{"UnknownDialect", {"--dialect", "turbo", "@/a.pas"},
                   "unknown dialect 'turbo' (use auto, delphi or fpc)"},
        TUsageCase{"MissingDialect", {"@/a.pas", "--dialect"}, "--dialect needs a value"},
        TUsageCase{"UnknownEncoding", {"--encoding", "cp9999", "@/a.pas"},
                   "unknown encoding 'cp9999' (use " + SourceEncodingKeys() + "; cpNNN for the Windows and DOS code pages)"},
        TUsageCase{"Utf16WithoutItsOrder", {"--encoding=utf-16", "@/a.pas"},
                   "unknown encoding 'utf-16' (use " + SourceEncodingKeys() + "; cpNNN for the Windows and DOS code pages)"},
        TUsageCase{"MissingEncoding", {"@/a.pas", "--encoding"}, "--encoding needs a value"},
        TUsageCase{"ZeroJobs", {"-j", "0", "@/a.pas"},
                   "-j needs a number of jobs from 1 to 1024, not '0'"},
        TUsageCase{"WordForJobs", {"-jmany", "@/a.pas"},
                   "-j needs a number of jobs from 1 to 1024, not 'many'"},
        TUsageCase{"MissingValue", {"@/a.pas", "-o"}, "-o needs a value"},
        TUsageCase{"MissingTitle", {"@/a.pas", "--title"}, "--title needs a value"},
        TUsageCase{"UnknownScheme", {"--scheme", "Dark", "@/a.pas"},
                   "unknown scheme 'Dark' (use classic, dark or paper)"},
        TUsageCase{"SchemeAndSettings", {"--scheme", "dark", "--settings", "@/a.pas", "@/a.pas"},
                   "--scheme and --settings cannot be used together"},
        TUsageCase{"OutputTwice", {"-o", "@/x", "-o", "@/y", "@/a.pas"}, "-o given twice"},
        TUsageCase{"FileAndFolderOutput", {"-o", "@/x", "-d", "@/y", "@/a.pas"},
                   "-o and -d cannot be used together"},
        TUsageCase{"TwoInputsToStdout", {"@/a.pas", "@/b.pas"}, "several inputs need -d DIR for their outputs"},
        TUsageCase{"TwoInputsToOneFile", {"-o", "@/x.html", "@/a.pas", "@/b.pas"},
                   "several inputs need -d DIR for their outputs"},
        TUsageCase{"FolderWithoutDir", {"@/src"}, "@/src is a folder; use -d DIR to convert the files in it"},
        TUsageCase{"SettingsMissing", {"--settings", "@/none.ini", "-d", "@/out", "@/a.pas"},
                   "cannot read settings file @/none.ini: No such file or directory"},
        TUsageCase{"SettingsIsAFolder", {"--settings=@/src", "@/a.pas"},
                   "cannot read settings file @/src: Is a directory"},
        TUsageCase{"SettingsIsADeviceThatNeverEnds", {"--settings", "/dev/zero", "@/a.pas"},
                   "cannot read settings file /dev/zero: Not a regular file"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The options that shape the document: malformed values, and options named
// for a format that cannot honour them.
INSTANTIATE_TEST_SUITE_P(
    Layout, UsageError,
    ::testing::Values(
        TUsageCase{"LineStartWord", {"--line-start", "x", "@/a.pas"},
                   "--line-start needs a line number from 0 to 999999999, not 'x'"},
        TUsageCase{"LineStartNegative", {"--line-start=-1", "@/a.pas"},
                   "--line-start needs a line number from 0 to 999999999, not '-1'"},
        TUsageCase{"LineStartTooLarge", {"--line-start", "1000000000", "@/a.pas"},
                   "--line-start needs a line number from 0 to 999999999, not '1000000000'"},
        TUsageCase{"LineStartMissing", {"@/a.pas", "--line-start"}, "--line-start needs a value"},
        TUsageCase{"LineStartTwice", {"--line-start", "2", "--line-start=3", "@/a.pas"}, "--line-start given twice"},
        TUsageCase{"TabWidthZero", {"--tab-width", "0", "@/a.pas"},
                   "--tab-width needs a number of columns from 1 to 64, not '0'"},
        TUsageCase{"TabWidthTooLarge", {"--tab-width=65", "@/a.pas"},
                   "--tab-width needs a number of columns from 1 to 64, not '65'"},
        TUsageCase{"FontEmpty", {"--font=", "@/a.pas"},
                   "--font needs a font name without control characters or any of \"'\\{};<>&, not ''"},
        TUsageCase{"FontBreakingTheMarkup", {"--font", "A;}B", "-f", "rtf", "@/a.pas"},
                   "--font needs a font name without control characters or any of \"'\\{};<>&, not 'A;}B'"},
        TUsageCase{"FontSizeQuarter", {"-f", "rtf", "--font-size", "10.25", "@/a.pas"},
                   "--font-size needs a size in points from 1 to 1000 in steps of 0.5, not '10.25'"},
        TUsageCase{"FontSizeZero", {"-f", "rtf", "--font-size", "0", "@/a.pas"},
                   "--font-size needs a size in points from 1 to 1000 in steps of 0.5, not '0'"},
        TUsageCase{"FontSizeForHtml", {"--font-size", "12", "@/a.pas"},
                   "--font-size does not apply to -f html (only to rtf)"},
        TUsageCase{"AnchorsForRtf", {"-f", "rtf", "--anchors", "@/a.pas"},
                   "--anchors does not apply to -f rtf (only to html)"},
        TUsageCase{"NumbersForTokens", {"-n", "-f", "tokens", "@/a.pas"},
                   "--line-numbers does not apply to -f tokens (only to html, rtf, pdf)"},
        TUsageCase{"BackgroundsForHtml", {"--backgrounds", "@/a.pas"},
                   "--backgrounds does not apply to -f html (only to rtf)"},
        TUsageCase{"InlineStylesForRtf", {"--inline-styles", "-f", "rtf", "@/a.pas"},
                   "--inline-styles does not apply to -f rtf (only to html)"},
        TUsageCase{"TabWidthForTokens", {"-f", "tokens", "--tab-width", "4", "@/a.pas"},
                   "--tab-width does not apply to -f tokens (only to html, rtf, ansi, ansi256, latex, pdf)"},
        TUsageCase{"NoHiddenMarksForTokens", {"-f", "tokens", "--no-hidden-marks", "@/a.pas"},
                   "--no-hidden-marks does not apply to -f tokens (only to html, rtf, ansi, ansi256, latex)"},
        TUsageCase{"PrintStyleWithInput", {"--print-style", "@/a.pas"}, "--print-style takes no input files"},
        TUsageCase{"PrintStyleToAFile", {"--print-style", "-o", "@/x.css"},
                   "--print-style writes to standard output only"},
        TUsageCase{"PrintStyleInline", {"--print-style", "--inline-styles"},
                   "--print-style and --inline-styles cannot be used together"},
        TUsageCase{"PrintStyleForRtf", {"--print-style", "-f", "rtf"},
                   "--print-style does not apply to -f rtf (only to html)"},
        // Each would make a selector that matches nothing or something else.
        TUsageCase{"ClassPrefixDigit", {"--class-prefix", "2tw", "@/a.pas"}, "--class-prefix needs a CSS name of ASCII letters, digits, - and _ that starts with neither a digit nor - "
                   "and a digit, not '2tw'"},
        TUsageCase{"ClassPrefixHyphenDigit", {"--class-prefix=-2", "@/a.pas"}, "--class-prefix needs a CSS name of ASCII letters, digits, - and _ that starts with neither a digit nor - "
                   "and a digit, not '-2'"},
        TUsageCase{"ClassPrefixDot", {"--class-prefix", "a.b", "@/a.pas"}, "--class-prefix needs a CSS name of ASCII letters, digits, - and _ that starts with neither a digit nor - "
                   "and a digit, not 'a.b'"},
        TUsageCase{"ClassPrefixBlank", {"--class-prefix", "a b", "--print-style"}, "--class-prefix needs a CSS name of ASCII letters, digits, - and _ that starts with neither a digit nor - "
                   "and a digit, not 'a b'"},
        TUsageCase{"ClassPrefixQuote", {"--class-prefix", "a\"b", "@/a.pas"}, "--class-prefix needs a CSS name of ASCII letters, digits, - and _ that starts with neither a digit nor - "
                   "and a digit, not 'a\"b'"},
        TUsageCase{"ClassPrefixLetterBeyondAscii", {"--class-prefix", "caf\xC3\xA9", "@/a.pas"}, "--class-prefix needs a CSS name of ASCII letters, digits, - and _ that starts with neither a digit nor - "
                   "and a digit, not 'caf\xC3\xA9'"},
        TUsageCase{"ClassPrefixEmpty", {"--class-prefix=", "@/a.pas"}, "--class-prefix needs a CSS name of ASCII letters, digits, - and _ that starts with neither a digit nor - "
                   "and a digit, not ''"},
        TUsageCase{"ClassPrefixMissing", {"@/a.pas", "--class-prefix"}, "--class-prefix needs a value"},
        TUsageCase{"ClassPrefixTwice", {"--class-prefix", "a", "--class-prefix=b", "@/a.pas"},
                   "--class-prefix given twice"},
        TUsageCase{"ClassPrefixForRtf", {"-f", "rtf", "--class-prefix", "a", "@/a.pas"},
                   "--class-prefix does not apply to -f rtf (only to html)"},
        TUsageCase{"ClassPrefixInline", {"--class-prefix", "a", "--inline-styles", "@/a.pas"},
                   "--class-prefix and --inline-styles cannot be used together: inline styles use no classes"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Names and option values reach standard error with their control
// characters in caret form: a name made to set the terminal's title, clear
// the screen or rewrite the line is shown, not run.
struct TShownBytes {
  const char* Name;
  // Put raw into file names and option values. It must hold no NUL, which would end a command line
  // argument, and no "/", which would split the file name.
  std::string Bytes;
  // A control byte is "^" and the character 0x40 above it: 0x07 gives 0x47, "^G". Delete is "^?".
  // A byte from 0x80 up is "M-" and the form of its low seven bits: 0x9B leaves 0x1B, so "M-^[",
  // and 0xFE leaves 0x7E, so "M-~".
  std::string Shown;
};

// Stateless as well. Its rows run through four places where the user's bytes come back in a
// message: an input name, an output path, a refused value and an unknown keyword.
class ControlBytesInMessages : public ::testing::TestWithParam<TShownBytes> {};

// Nothing in Err that a terminal would act on: no control character but the
// line feeds that end its lines, no C1 control, no stray byte.
void ExpectInert(const std::string& Err) {
  for (std::size_t I = 0; I < Err.size(); ++I) {
    // Plain char may be signed, and then 0x9B would be negative and print as a negative number in
    // the failure text. The cast gives the range 0 to 255 that the comparison and the message
    // expect.
    const auto Byte = static_cast<unsigned char>(Err[I]);
    // Bytes from 0x80 up fail as well, so this suits only messages whose paths and texts are plain
    // ASCII. A line feed passes wherever it stands, so a raw one taken from a name is caught by
    // the exact comparisons in the test and not here.
    EXPECT_TRUE((Byte >= 0x20 && Byte < 0x7F) || Byte == '\n') << "byte " << int(Byte) << " at " << I << ": " << Err;
  }
}

TEST_P(ControlBytesInMessages, AreShownInCaretForm) {
  TTempFolder Dir;
  Dir.Write("a.pas", "unit a;");
  const std::string& Bytes = GetParam().Bytes;
  const std::string& Shown = GetParam().Shown;

  // This file is not created. The bytes reach the program through its command line alone, and the
  // failed open makes it quote the name.
  const fs::path Missing = Dir / ("x" + Bytes + ".pas");
  // The good a.pas comes first and -q is given, so the one line expected on standard error is that
  // of the missing file.
  const TRunResult Input = RunExporter({"-q", "-d", (Dir / "out").string(), (Dir / "a.pas").string(), Missing.string()});
  EXPECT_EQ(Input.Exit, 1);
  EXPECT_EQ(Input.Err, "tintwell-export: " + (Dir / ("x" + Shown + ".pas")).string() + ": No such file or directory\n");
  ExpectInert(Input.Err);

  // Here the bytes are in a folder of the output path and the source is readable, so the message
  // comes from the writing side and has to use the same caret form.
  const TRunResult Output = RunExporter({"-o", (Dir / ("none" + Bytes) / "a.html").string(), (Dir / "a.pas").string()});
  EXPECT_EQ(Output.Exit, 1);
  EXPECT_EQ(Output.Err, "tintwell-export: " + (Dir / ("none" + Shown) / "a.html").string() + ": No such file or directory\n");

  // The ";" has it refused whatever the bytes after it.
  const TRunResult Font = RunExporter({"--font", "F;" + Bytes, (Dir / "a.pas").string()});
  // A refused value is a usage error, so the status is 2 and the hint follows, unlike the two file
  // failures above with their 1.
  EXPECT_EQ(Font.Exit, 2);
  EXPECT_EQ(Font.Err, "tintwell-export: --font needs a font name without control characters or any of \"'\\{};<>&, not 'F;" +
                          Shown + "'\n" + Hint);
  ExpectInert(Font.Err);

  const TRunResult Format = RunExporter({"-f", "h" + Bytes, (Dir / "a.pas").string()});
  EXPECT_EQ(Format.Exit, 2);
  // Only the quoted value is looked for. The list of formats after it is already checked by the
  // UnknownFormat row.
  EXPECT_NE(Format.Err.find("unknown format 'h" + Shown + "'"), std::string::npos) << Format.Err;
  ExpectInert(Format.Err);
}

// The literals "\xc2\x9b" "2J" are split because a hex escape takes in as many hex digits as
// follow, and "\x9b2J" would read the 2 as part of the number. Utf8C1Csi and StrayC1Byte expect
// the same text: the two bytes C2 9B are one character, U+009B, and are shown as that control, not
// byte by byte, which would put "M-B" in front.
INSTANTIATE_TEST_SUITE_P(
    Bytes, ControlBytesInMessages,
    ::testing::Values(TShownBytes{"Escape", "\x1b]0;owned\x07", "^[]0;owned^G"},
                      TShownBytes{"ClearScreen", "\x1b[2J\x1b[H", "^[[2J^[[H"},
                      TShownBytes{"Bell", "\x07", "^G"},
                      TShownBytes{"CarriageReturn", "\rok", "^Mok"},
                      TShownBytes{"LineFeed", "\ntintwell-export: done", "^Jtintwell-export: done"},
                      TShownBytes{"Delete", "\x7f", "^?"},
                      TShownBytes{"Utf8C1Csi", "\xc2\x9b" "2J", "M-^[2J"},
                      TShownBytes{"StrayC1Byte", "\x9b" "2J", "M-^[2J"},
                      TShownBytes{"InvalidUtf8", "\xff\xfe", "M-^?M-~"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(HelpAndVersion, GoToStandardOutputAndSucceed) {
  const TRunResult Help = RunExporter({"--help"});
  EXPECT_EQ(Help.Exit, 0);
  EXPECT_EQ(Help.Err, "");
  // rfind with position 0 can match only at the start, so this tests for a prefix without
  // searching the rest of the text.
  EXPECT_EQ(Help.Out.rfind("Usage: tintwell-export [-f FORMAT] [-o FILE | -d DIR]", 0), 0u)
      << Help.Out;
  // Checks that the options are mentioned, not how they are described, so the help can be reworded
  // freely. The literals include the placeholder, as in "-j N", and changing one of those breaks
  // the test.
  for (const char* Option : {"-f FORMAT", "-o FILE", "-d DIR", "--settings FILE", "--title TEXT",
                             "--syntax classic|modern", "--keep-extension", "-j N", "-q", "--version",
                             "-n, --line-numbers", "--line-start N", "--anchors", "--fragment", "--inline-styles",
                             "--class-prefix P", "--print-style", "--font NAME", "--font-size PT", "--backgrounds", "--tab-width N",
                             "Exit status"})
    EXPECT_NE(Help.Out.find(Option), std::string::npos) << Option;
  // Help wins over everything else on the line, even errors in it.
  EXPECT_EQ(RunExporter({"-f", "html", "--help", "x", "y"}).Out, Help.Out);

  const TRunResult Version = RunExporter({"--version"});
  EXPECT_EQ(Version.Exit, 0);
  // TW_VERSION is a macro from the build, so the expected line follows the version that the tests
  // were built for.
  EXPECT_EQ(Version.Out, std::string("tintwell-export (Tintwell) ") + TW_VERSION + "\n");

  // Help that could not be written is a failure too. Without a check of the write, a script would
  // see status 0 and an empty text.
  const TRunResult Full = RunExporter({"--help"}, StdoutToFullDevice());
  EXPECT_EQ(Full.Exit, 1);
  EXPECT_EQ(Full.Err, "tintwell-export: standard output: No space left on device\n");
}

TEST(UnreadableInput, IsReportedAndTheOtherFilesStillConverted) {
  TTempFolder Dir;
  const auto First = Dir.Write("first.pas", "begin end.");
  const auto Last = Dir.Write("last.pas", "x := 1;");
  const std::string Missing = (Dir / "missing.pas").string();

  // The missing file stands between two good ones, so last.html proves that the run went on after
  // the failure. The status is still 1: one failed input is enough to spoil it.
  const TRunResult Run =
      RunExporter({"-d", (Dir / "out").string(), First.string(), Missing, Last.string()});
  EXPECT_EQ(Run.Exit, 1);
  EXPECT_EQ(Run.Err, "tintwell-export: " + Missing + ": No such file or directory\n");
  EXPECT_EQ(FilesBelow(Dir / "out"), (std::vector<std::string>{"first.html", "last.html"}));
  // The contents are compared and not just the name, since a file left empty or cut short after
  // the failure would pass the listing above.
  EXPECT_EQ(ReadBytes(Dir / "out/last.html"), ExpectedHtml(Last, "last.pas", DefaultStyles()));

  // Without -d the document would go to standard output. It must stay empty, with no head of a
  // page written before the source turned out to be missing.
  const TRunResult Alone = RunExporter({Missing});
  EXPECT_EQ(Alone.Exit, 1);
  EXPECT_EQ(Alone.Out, "");
  EXPECT_EQ(Alone.Err, "tintwell-export: " + Missing + ": No such file or directory\n");
}

TEST(UnwritableOutput, NamesEachOutputAndItsReason) {
  TTempFolder Dir;
  const auto A = Dir.Write("a.pas", "a");
  const auto B = Dir.Write("sub/b.pas", "b");
  // A path that goes on below a regular file fails with ENOTDIR. Unlike a folder without write
  // permission, this also stops a run as root.
  const auto Blocker = Dir.Write("blocker", "a regular file where a folder should be");

  const std::string OutDir = (Blocker / "out").string();
  // Four jobs may finish in any order, but the messages are expected in the order of the inputs.
  // The file found through the folder "sub" is named by its path below that folder, so its target
  // is OutDir/b.html and not OutDir/sub/b.html.
  const TRunResult Batch = RunExporter({"-j", "4", "-d", OutDir, A.string(), (Dir / "sub").string()});
  EXPECT_EQ(Batch.Exit, 1);
  EXPECT_EQ(Batch.Err, "tintwell-export: " + OutDir + "/a.html: Not a directory\n"
                       "tintwell-export: " + OutDir + "/b.html: Not a directory\n");

  const std::string OutFile = (Blocker / "x.html").string();
  const TRunResult Single = RunExporter({"-o", OutFile, A.string()});
  EXPECT_EQ(Single.Exit, 1);
  EXPECT_EQ(Single.Err, "tintwell-export: " + OutFile + ": Not a directory\n");

  // With -o a missing parent folder is an error and is not created. With -d the folder is made, as
  // UnreadableInput relies on for its "out".
  const TRunResult NoFolder = RunExporter({"-o", (Dir / "nowhere/x.html").string(), A.string()});
  EXPECT_EQ(NoFolder.Exit, 1);
  EXPECT_EQ(NoFolder.Err, "tintwell-export: " + (Dir / "nowhere/x.html").string() +
                              ": No such file or directory\n");

  // A folder given to -o is neither replaced nor used as a place to put a.html in.
  const TRunResult IsFolder = RunExporter({"-o", (Dir / "sub").string(), A.string()});
  EXPECT_EQ(IsFolder.Exit, 1);
  EXPECT_EQ(IsFolder.Err, "tintwell-export: " + (Dir / "sub").string() + ": Is a directory\n");
  // The failed attempts to write below the blocker must not have removed or replaced it to make
  // room for a folder.
  EXPECT_EQ(ReadBytes(Blocker), "a regular file where a folder should be");
}

TEST(FullDevice, WriteFailureIsAnErrorNotSuccess) {
  TTempFolder Dir;
  const auto Source = Dir.Write("a.pas", SampleSource);
  // The device is tried both as standard output and as the target of -o, since the program names
  // them differently: "standard output" in one case, the path as given in the other.
  for (const std::string Format : {"html", "rtf", "tokens"}) {
    const TRunResult Stdout = RunExporter({"-f", Format, Source.string()}, StdoutToFullDevice());
    EXPECT_EQ(Stdout.Exit, 1) << Format;
    EXPECT_EQ(Stdout.Err, "tintwell-export: standard output: No space left on device\n") << Format;

    const TRunResult Device = RunExporter({"-f", Format, "-o", "/dev/full", Source.string()});
    EXPECT_EQ(Device.Exit, 1) << Format;
    EXPECT_EQ(Device.Err, "tintwell-export: /dev/full: No space left on device\n") << Format;
  }
}

TEST(SpecialTargets, AreWrittenInPlaceAndNeverReplaced) {
  TTempFolder Dir;
  const auto Source = Dir.Write("a.pas", SampleSource);
  // A regular target may be replaced by a new file, but doing that here would leave a regular file
  // at /dev/null for the whole system if the tests run as root. Hence the check below that it is
  // still a character device.
  const TRunResult Null = RunExporter({"-o", "/dev/null", Source.string()});
  EXPECT_EQ(Null.Exit, 0) << Null.Err;
  struct stat St;
  ASSERT_EQ(::stat("/dev/null", &St), 0);
  EXPECT_TRUE(S_ISCHR(St.st_mode));

  const fs::path Fifo = Dir / "pipe";
  ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
  std::string Received;
  // Opening a pipe for writing waits until someone opens it for reading, and the other way round.
  // The reader therefore needs a thread of its own, started before the program runs; reading first
  // on this thread would wait for a writer that is not yet started.
  std::thread Reader([&] {
    std::ifstream In(Fifo, std::ios::binary);
    std::ostringstream All;
    All << In.rdbuf();
    Received = All.str();
  });
  const TRunResult Piped = RunExporter({"-f", "rtf", "-o", Fifo.string(), Source.string()});
  // The reader ends when the writer closes the pipe. Received may be looked at only after this
  // join, since until then the other thread may be writing to it.
  Reader.join();
  EXPECT_EQ(Piped.Exit, 0) << Piped.Err;
  EXPECT_EQ(Received, ExpectedRtf(Source, DefaultStyles()));
  // lstat looks at the name itself and does not follow a link, so it shows that the pipe is still
  // the entry in the folder.
  ASSERT_EQ(::lstat(Fifo.c_str(), &St), 0);
  EXPECT_TRUE(S_ISFIFO(St.st_mode));
}

TEST(ReplacedFile, KeepsItsModeAndASymbolicLinkStaysALink) {
  TTempFolder Dir;
  const auto Source = Dir.Write("a.pas", "a");
  const auto Existing = Dir.Write("old.html", "old");
  // The mode has to differ from what a new file would get, or the check below would prove nothing:
  // with the common mask 022 a new file has 0644, not 0640.
  ASSERT_EQ(::chmod(Existing.c_str(), 0640), 0);
  EXPECT_EQ(RunExporter({"-o", Existing.string(), Source.string()}).Exit, 0);
  EXPECT_EQ(ReadBytes(Existing), ExpectedHtml(Source, "a.pas", DefaultStyles()));
  struct stat St;
  ASSERT_EQ(::stat(Existing.c_str(), &St), 0);
  // st_mode also holds the type of the file. The mask 07777 leaves the permission bits with
  // set-user-ID, set-group-ID and sticky.
  EXPECT_EQ(St.st_mode & 07777, 0640u);

  // The mask can be read only by setting it, so it is set to 0 and put back at once. It belongs to
  // the whole process, and a file created in between would get too wide a mode.
  const mode_t Mask = ::umask(0);
  ::umask(Mask);
  EXPECT_EQ(RunExporter({"-o", (Dir / "new.html").string(), Source.string()}).Exit, 0);
  ASSERT_EQ(::stat((Dir / "new.html").c_str(), &St), 0);
  // A new file follows the user's mask as with other programs: 0666 with the mask 022 gives 0644.
  // A temporary file made with 0600 and renamed into place would fail here.
  EXPECT_EQ(St.st_mode & 07777, 0666u & ~Mask);

  // The link points at old.html. Writing to it has to change that file and keep the link, so the
  // RTF is expected in Existing, where the HTML was a moment ago.
  fs::create_symlink(Existing, Dir / "link.html");
  EXPECT_EQ(RunExporter({"-f", "rtf", "-o", (Dir / "link.html").string(), Source.string()}).Exit, 0);
  EXPECT_TRUE(fs::is_symlink(Dir / "link.html"));
  EXPECT_EQ(ReadBytes(Existing), ExpectedRtf(Source, DefaultStyles()));
  // The exact listing also shows that the three runs left no temporary file beside their targets.
  EXPECT_EQ(FilesBelow(Dir.Path()), (std::vector<std::string>{"a.pas", "link.html", "new.html", "old.html"}));
}

// A file size limit makes the write fail part way, as a full disk would:
// the good file already there stays whole, and no temporary file is left.
TEST(FailedWrite, LeavesTheExistingFileIntact) {
  TTempFolder Dir;
  std::string Big;
  while (Big.size() < 200000) Big += SampleSource;
  // Written by the test itself, so the limit set below, which is passed to the runs of the
  // program, does not touch it.
  const auto Source = Dir.Write("src/big.pas", Big);
  const auto Good = Dir.Write("out/big.html", "<p>the good page</p>");
  TRunOptions Limited;
  // Far below the 200000 bytes of the source, so the output passes the limit part way through. The
  // system then refuses the write with EFBIG, which is the "File too large" expected below.
  Limited.FileSizeLimit = 16384;

  // Two ways to the same target: -o names out/big.html, and -d derives it from src/big.pas. Both
  // have to keep the old page, so one set of checks serves them.
  for (const std::vector<std::string>& Args :
       {std::vector<std::string>{"-o", Good.string(), Source.string()},
        std::vector<std::string>{"-d", (Dir / "out").string(), (Dir / "src").string()}}) {
    const TRunResult Run = RunExporter(Args, Limited);
    EXPECT_EQ(Run.Exit, 1);
    EXPECT_EQ(Run.Err, "tintwell-export: " + Good.string() + ": File too large\n");
    EXPECT_EQ(ReadBytes(Good), "<p>the good page</p>");
    EXPECT_EQ(FilesBelow(Dir / "out"), std::vector<std::string>{"big.html"});
  }
  // The same failure with no earlier file at the target. Here the name must not appear at all,
  // since a partial listing would look like a finished one.
  const TRunResult Fresh =
      RunExporter({"-f", "tokens", "-o", (Dir / "out/new.tokens").string(), Source.string()}, Limited);
  EXPECT_EQ(Fresh.Exit, 1);
  EXPECT_FALSE(fs::exists(Dir / "out/new.tokens"));
  EXPECT_EQ(FilesBelow(Dir / "out"), std::vector<std::string>{"big.html"});
}

// A document large enough for several threads, whose pieces are copied into
// the output at their places, fails as one thread's does: where its blocks
// cannot be allocated, with the file's name and the reason, the good file
// whole and no temporary left.
TEST(FailedWrite, OfADocumentInPiecesLeavesTheExistingFileIntact) {
  TTempFolder Dir;
  std::string Big;
  while (Big.size() < (std::size_t{5} << 20)) Big += SampleSource;
  const auto Source = Dir.Write("src/big.pas", Big);
  const auto Good = Dir.Write("out/big.html", "<p>the good page</p>");
  TRunOptions Limited;
  // 4 MiB, or 4194304 bytes, against a source of at least 5 MiB. The output has to be larger than
  // the limit and the limit large enough for the work to start; a change to one size needs a look
  // at the other.
  Limited.FileSizeLimit = 4L << 20;
  for (const char* Format : {"html", "rtf", "tokens"}) {
    // All three formats are aimed at the same big.html, whatever its extension, so each turn
    // starts from the good page that the turn before had to leave alone.
    const TRunResult Run = RunExporter({"-q", "-j", "4", "-f", Format, "-o", Good.string(), Source.string()}, Limited);
    EXPECT_EQ(Run.Exit, 1) << Format;
    EXPECT_EQ(Run.Err, std::string("tintwell-export: ").append(Good.string()).append(": File too large\n"));
    EXPECT_EQ(ReadBytes(Good), "<p>the good page</p>");
    EXPECT_EQ(FilesBelow(Dir / "out"), std::vector<std::string>{"big.html"});
  }
}

} // namespace
