// Output formats of tintwell-export: the HTML and RTF pages are exactly the
// core writers' bytes wherever they are written to; the tokens listing
// follows the tokenizer and escapes every byte that is not plain text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/cli_test_support.h"
#include "tokenizer/LoadSource.h"

namespace {

// Runs the exporter on small sources in a scratch folder and compares exit code, standard output,
// standard error and written files with what is expected. Whole HTML and RTF pages are compared
// with ExpectedHtml or ExpectedRtf for the same source, styles and syntax, while token listings
// are compared with rows written out here. A row holds a zero-based line, a one-based column, a
// token kind and the escaped text, parted by tabs. Parameterized tests read a case struct through
// GetParam, and its Name becomes part of the test name. The last test turns a listing back into
// lines with Unescape.
struct TDestinationCase {
  const char* Name;
  std::vector<std::string> Format;  // the -f words, empty for the default
  // Picks the expected writer and the file extension; it must agree with Format, as nothing
  // derives one from the other.
  bool Html;
};

class ExportFormat : public ::testing::TestWithParam<TDestinationCase> {};

// Builds one expected page, then sends the same source to four destinations: plain standard
// output, "-o -", a named file and a folder. Each command starts from the case's format words, so
// an empty list tests the default format everywhere.
TEST_P(ExportFormat, StdoutFileAndFolderAllHoldTheCoreWritersBytes) {
  const TDestinationCase& Case = GetParam();
  TTempFolder Dir;
  const auto Source = Dir.Write("src/Unit1.pas", SampleSource);
  const std::string Expected = Case.Html ? ExpectedHtml(Source, "Unit1.pas", DefaultStyles())
                                         : ExpectedRtf(Source, DefaultStyles());
  // With an empty expectation, a run that wrote nothing would pass the output comparisons below,
  // so the test stops here instead.
  ASSERT_FALSE(Expected.empty());

  std::vector<std::string> ToStdout = Case.Format;
  ToStdout.push_back(Source.string());
  const TRunResult Out = RunExporter(ToStdout);
  EXPECT_EQ(Out.Exit, 0) << Out.Err;
  EXPECT_EQ(Out.Err, "");
  EXPECT_EQ(Out.Out, Expected);

  std::vector<std::string> ToDash = Case.Format;
  ToDash.insert(ToDash.end(), {"-o", "-", Source.string()});
  EXPECT_EQ(RunExporter(ToDash).Out, Expected);

  const std::string OutFile = (Dir / "page.out").string();
  std::vector<std::string> ToFile = Case.Format;
  ToFile.insert(ToFile.end(), {"-o", OutFile, Source.string()});
  const TRunResult File = RunExporter(ToFile);
  EXPECT_EQ(File.Exit, 0) << File.Err;
  EXPECT_EQ(File.Out, "");
  EXPECT_EQ(ReadBytes(OutFile), Expected);

  std::vector<std::string> ToFolder = Case.Format;
  ToFolder.insert(ToFolder.end(), {"-d", (Dir / "out").string(), Source.string()});
  const TRunResult Folder = RunExporter(ToFolder);
  EXPECT_EQ(Folder.Exit, 0) << Folder.Err;
  const std::string Name = Case.Html ? "Unit1.html" : "Unit1.rtf";
  EXPECT_EQ(FilesBelow(Dir / "out"), std::vector<std::string>{Name});
  EXPECT_EQ(ReadBytes(Dir / "out" / Name), Expected);
}

INSTANTIATE_TEST_SUITE_P(Formats, ExportFormat,
                         ::testing::Values(TDestinationCase{"DefaultIsHtml", {}, true},
                                           TDestinationCase{"Html", {"-f", "html"}, true},
                                           TDestinationCase{"Rtf", {"-f", "rtf"}, false},
                                           TDestinationCase{"RtfAttached", {"-frtf"}, false}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A character a format cannot hold is replaced, and said so on standard
// error with the file and the line; the conversion still succeeds. Formats
// that hold every character say nothing.
TEST(ExportReplacedCharacters, WarnNamingTheFileAndTheLine) {
  TTempFolder Dir;
  const std::string A = Dir.Write("src/a.pas", "x;\n{ \xE4\xB8\xAD }\n").string();
  const std::string B = Dir.Write("src/b.pas", "{ caf\xC3\xA9 }\n").string();
  const std::string C = Dir.Write("src/c.pas", "s := '\xE4\xB8\xAD\xE4\xB8\xAD';\n").string();
  const std::string Prefix = "tintwell-export: ";
  const std::string Latex = "cannot be set in LaTeX; written as ?";

  const TRunResult One = RunExporter({"-f", "latex", "-o", (Dir / "a.tex").string(), A});
  EXPECT_EQ(One.Exit, 0);
  EXPECT_EQ(One.Err, Prefix + A + ":2: U+4E2D " + Latex + "\n");
  EXPECT_NE(ReadBytes(Dir / "a.tex").find("\\{ ? \\}"), std::string::npos);

  // A batch reports each file's warnings in the order of the files.
  const TRunResult Batch = RunExporter({"-q", "-j", "3", "-f", "latex", "-d", (Dir / "out").string(), A, B, C});
  EXPECT_EQ(Batch.Exit, 0);
  // b.pas adds nothing between the two messages. c.pas holds the same character twice on one line,
  // so its message names U+4E2D once, counts the second occurrence as 1 more and says "each
  // written as ?".
  EXPECT_EQ(Batch.Err, Prefix + A + ":2: U+4E2D " + Latex + "\n" + Prefix + C +
                           ":1: U+4E2D and 1 more character cannot be set in LaTeX; each written as ?\n");
  EXPECT_TRUE(std::filesystem::exists(Dir / "out" / "c.tex"));

  for (const char* Format : {"html", "rtf", "ansi", "ansi256", "tokens"}) {
    const TRunResult Run = RunExporter({"-f", Format, A});
    EXPECT_EQ(Run.Exit, 0) << Format;
    EXPECT_EQ(Run.Err, "") << Format;
  }

  // The PDF's font lacks the character: its box is drawn instead.
  const TRunResult Pdf = RunExporter({"-f", "pdf", "-o", (Dir / "a.pdf").string(), A});
  // Only the failure that names the missing font package skips the test; another failure goes on
  // to the checks and is reported. GTEST_SKIP returns from the test body, so b.pas is not tried
  // either.
  if (Pdf.Exit != 0 && Pdf.Err.find("install fonts-liberation") != std::string::npos)
    GTEST_SKIP() << "no monospace TrueType font for the PDF (setup.sh installs fonts-liberation)";
  EXPECT_EQ(Pdf.Exit, 0) << Pdf.Err;
  EXPECT_EQ(Pdf.Err.rfind(Prefix + A + ":2: U+4E2D is not in the font ", 0), 0u) << Pdf.Err;
  EXPECT_NE(Pdf.Err.find("; shown as its missing-glyph box\n"), std::string::npos) << Pdf.Err;
  const TRunResult PdfOfB = RunExporter({"-f", "pdf", "-o", (Dir / "b.pdf").string(), B});
  EXPECT_EQ(PdfOfB.Exit, 0);
  EXPECT_EQ(PdfOfB.Err, "");
}

TEST(ExportTitle, IsTheBaseNameEscapedOrTheGivenTitle) {
  TTempFolder Dir;
  const auto Source = Dir.Write("a&b<c>.pas", "x := 1;\n");

  const TRunResult Default = RunExporter({Source.string()});
  EXPECT_EQ(Default.Out, ExpectedHtml(Source, "a&b<c>.pas", DefaultStyles()));
  EXPECT_NE(Default.Out.find("<title>a&amp;b&lt;c&gt;.pas</title>\r\n"), std::string::npos);

  const TRunResult Given = RunExporter({"--title", "My \"Unit\"", Source.string()});
  EXPECT_EQ(Given.Out, ExpectedHtml(Source, "My \"Unit\"", DefaultStyles()));
  const TRunResult Joined = RunExporter({"--title=Other", Source.string()});
  EXPECT_NE(Joined.Out.find("<title>Other</title>"), std::string::npos);
}

TEST(ExportEmptyFile, GivesTheWritersEmptyDocumentsAndNoTokens) {
  TTempFolder Dir;
  const auto Source = Dir.Write("empty.pas", "");
  EXPECT_EQ(RunExporter({Source.string()}).Out, ExpectedHtml(Source, "empty.pas", DefaultStyles()));
  EXPECT_EQ(RunExporter({"-f", "rtf", Source.string()}).Out, ExpectedRtf(Source, DefaultStyles()));
  const TRunResult Tokens = RunExporter({"-f", "tokens", Source.string()});
  // An empty listing could also come from a failed run, so the exit code is checked too. The file
  // has no lines and so no end-of-line token, whereas text without a final line feed still gets
  // one.
  EXPECT_EQ(Tokens.Exit, 0);
  EXPECT_EQ(Tokens.Out, "");
}

// The syntax option reaches every format: the listing shows the modern
// tokens, and the pages are the core writers' pages of the modern stream,
// which differ from the classic ones for this source.
TEST(ExportSyntax, ModernReachesEveryFormatAndClassicIsTheDefault) {
  TTempFolder Dir;
  const auto Source = Dir.Write("m.pas", "x:=&17+1e3;\ns := '''\n  {x}\n  ''';\n");
  // Columns count bytes: &17 starts at 4 and takes three, so + stands at 7 and 1e3 at 8. The
  // triple-quoted string gives one tkString per line, with end-of-line tokens between and the
  // indentation kept; {x} is string text there, not a comment.
  const std::string Listing =
      "0\t1\ttkIdentifier\tx\n0\t2\ttkSymbol\t:\n0\t3\ttkSymbol\t=\n0\t4\ttkNumber\t&17\n"
      "0\t7\ttkSymbol\t+\n0\t8\ttkNumber\t1e3\n0\t11\ttkSymbol\t;\n0\t12\ttkEndOfLine\t\n"
      "1\t1\ttkIdentifier\ts\n1\t2\ttkSpace\t \n1\t3\ttkSymbol\t:\n1\t4\ttkSymbol\t=\n"
      "1\t5\ttkSpace\t \n1\t6\ttkString\t'''\n1\t9\ttkEndOfLine\t\n2\t1\ttkString\t  {x}\n"
      "2\t6\ttkEndOfLine\t\n3\t1\ttkString\t  '''\n3\t6\ttkSymbol\t;\n3\t7\ttkEndOfLine\t\n";
  EXPECT_EQ(RunExporter({"--syntax", "modern", "-f", "tokens", Source.string()}).Out, Listing);

  const std::string ModernHtml = ExpectedHtml(Source, "m.pas", DefaultStyles(), TSyntax::Modern);
  const std::string ClassicHtml = ExpectedHtml(Source, "m.pas", DefaultStyles());
  // If both syntaxes gave the same page, the checks below could not tell whether the option had
  // any effect.
  ASSERT_NE(ModernHtml, ClassicHtml);
  EXPECT_EQ(RunExporter({"--syntax=modern", Source.string()}).Out, ModernHtml);
  EXPECT_EQ(RunExporter({"--syntax", "classic", Source.string()}).Out, ClassicHtml);
  EXPECT_EQ(RunExporter({Source.string()}).Out, ClassicHtml);

  const std::string ModernRtf = ExpectedRtf(Source, DefaultStyles(), TSyntax::Modern);
  ASSERT_NE(ModernRtf, ExpectedRtf(Source, DefaultStyles()));
  EXPECT_EQ(RunExporter({"-f", "rtf", "--syntax", "modern", Source.string()}).Out, ModernRtf);
  // Each file of a batch is read by the same rules.
  const TRunResult Batch =
      RunExporter({"-q", "-j", "2", "--syntax", "modern", "-d", (Dir / "out").string(), Source.string(),
                   Dir.Write("n.pas", "&begin").string()});
  EXPECT_EQ(Batch.Exit, 0) << Batch.Err;
  EXPECT_EQ(ReadBytes(Dir / "out/m.html"), ModernHtml);
  EXPECT_NE(ReadBytes(Dir / "out/n.html").find(">\r\n&amp;begin\r\n</pre>"), std::string::npos) << ReadBytes(Dir / "out/n.html");
}

// Without {$mode}, .pp and .lpr files are read as Free Pascal, the rest as
// Delphi, unless --dialect says otherwise; a {$mode} wins over both.
TEST(ExportDialect, ByExtensionUnlessChosenAndModeWinsOverBoth) {
  TTempFolder Dir;
  const std::string Text = "{ a { b } c } x := generic;\n";
  const std::string Pp = Dir.Write("u.pp", Text).string();
  const std::string Pas = Dir.Write("u.pas", Text).string();
  const std::string Mode = Dir.Write("m.pas", "{$mode objfpc}" + Text).string();
  // Reduces a listing to the kind and text of each token, joined by bars, without blanks, line
  // ends and positions. Kind points at the tab before "tk", so Kind + 3 skips three characters and
  // tkIdentifier becomes Identifier. Each row must end in a line feed, since the next is taken to
  // begin at End + 1.
  const auto Kinds = [](const std::string& Listing) {
    std::string Out;
    std::size_t Pos = 0;
    while (Pos < Listing.size()) {
      const std::size_t End = Listing.find('\n', Pos);
      const std::string Line = Listing.substr(Pos, End - Pos);
      Pos = End + 1;
      const std::size_t Kind = Line.find("\ttk");
      if (Line.find("tkSpace") == std::string::npos && Line.find("tkEndOfLine") == std::string::npos)
        Out += Line.substr(Kind + 3) + "|";
    }
    return Out;
  };
  // The same text splits in two ways. With nested comments the first closing brace ends only the
  // inner comment, and generic is a reserved word. Without them the whole comment ends there,
  // which leaves c and a lone closing brace as tokens, and generic is an identifier.
  const std::string Fpc = "Comment\t{ a { b } c }|Identifier\tx|Symbol\t:|Symbol\t=|Reserved\tgeneric|Symbol\t;|";
  const std::string Delphi =
      "Comment\t{ a { b }|Identifier\tc|Symbol\t}|Identifier\tx|Symbol\t:|Symbol\t=|Identifier\tgeneric|Symbol\t;|";
  struct TCase {
    std::vector<std::string> Args;
    std::string Path;
    std::string Want;
  };
  // u.pp and u.pas hold the same text, so the first two cases differ in the extension alone. The
  // last asks for delphi but expects Free Pascal tokens, with the mode directive itself listed
  // first.
  const TCase Cases[] = {
      {{}, Pp, Fpc},
      {{}, Pas, Delphi},
      {{"--dialect", "auto"}, Pp, Fpc},
      {{"--dialect", "delphi"}, Pp, Delphi},
      {{"--dialect=fpc"}, Pas, Fpc},
      {{"--dialect", "delphi"}, Mode, "Preprocessor\t{$mode objfpc}|" + Fpc},
  };
  for (const TCase& Case : Cases) {
    std::vector<std::string> Args = {"--syntax", "modern", "-f", "tokens"};
    Args.insert(Args.end(), Case.Args.begin(), Case.Args.end());
    Args.push_back(Case.Path);
    EXPECT_EQ(Kinds(RunExporter(Args).Out), Case.Want) << Case.Path;
  }
  // The classic syntax knows no dialect.
  EXPECT_EQ(RunExporter({"-f", "tokens", Pp}).Out, RunExporter({"-f", "tokens", "--dialect", "fpc", Pas}).Out);
}

// Source is a std::string so that it can carry a NUL byte. The case that does so passes the length
// 3, as construction without a length would stop at the NUL.
struct TTokensCase {
  const char* Name;
  std::string Source;
  std::string Expected;
};

class TokensListing : public ::testing::TestWithParam<TTokensCase> {};

TEST_P(TokensListing, ListsEveryTokenWithItsTextEscaped) {
  TTempFolder Dir;
  const auto Source = Dir.Write("t.pas", GetParam().Source);
  const TRunResult Run = RunExporter({"-f", "tokens", Source.string()});
  EXPECT_EQ(Run.Exit, 0) << Run.Err;
  EXPECT_EQ(Run.Out, GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Escapes, TokensListing,
    ::testing::Values(
        TTokensCase{"PlainLine", "x:=1;",
                    "0\t1\ttkIdentifier\tx\n0\t2\ttkSymbol\t:\n0\t3\ttkSymbol\t=\n"
                    "0\t4\ttkNumber\t1\n0\t5\ttkSymbol\t;\n0\t6\ttkEndOfLine\t\n"},
        TTokensCase{"TabAndBlank", "\t a",
                    "0\t1\ttkSpace\t\\t \n0\t3\ttkIdentifier\ta\n0\t4\ttkEndOfLine\t\n"},
        TTokensCase{"Backslash", "'a\\b'",
                    "0\t1\ttkString\t'a\\\\b'\n0\t6\ttkEndOfLine\t\n"},
        TTokensCase{"ControlBytesAndDel", std::string("\x01\x1f\x7f", 3),
                    "0\t1\ttkSpace\t\\x01\\x1f\n0\t3\ttkSymbol\t\\x7f\n0\t4\ttkEndOfLine\t\n"},
        TTokensCase{"NulIsKept", std::string("a\0b", 3),
                    "0\t1\ttkIdentifier\ta\n0\t2\ttkSpace\t\\x00\n0\t3\ttkIdentifier\tb\n"
                    "0\t4\ttkEndOfLine\t\n"},
        TTokensCase{"HighBytesLowercaseHex", "'\x80\xe9\xff'",
                    "0\t1\ttkString\t'\\x80\\xe9\\xff'\n0\t6\ttkEndOfLine\t\n"},
        TTokensCase{"SymbolAbove127", "\xc3\xa9",
                    "0\t1\ttkSymbol\t\\xc3\n0\t2\ttkSymbol\t\\xa9\n0\t3\ttkEndOfLine\t\n"},
        // CR and LF end lines before the tokenizer sees them; an empty line
        // is one end-of-line token; a comment runs on over the break.
        TTokensCase{"LineBreaksAndOpenComment", "{ a\r\n\rb }\n",
                    "0\t1\ttkComment\t{ a\n0\t4\ttkEndOfLine\t\n1\t1\ttkEndOfLine\t\n"
                    "2\t1\ttkComment\tb }\n2\t4\ttkEndOfLine\t\n"},
        TTokensCase{"AsmBlock", "asm @@end: end",
                    "0\t1\ttkReserved\tasm\n0\t4\ttkSpace\t \n0\t5\ttkAssembler\t@\n"
                    "0\t6\ttkAssembler\t@\n0\t7\ttkAssembler\tend\n0\t10\ttkAssembler\t:\n"
                    "0\t11\ttkSpace\t \n0\t12\ttkReserved\tend\n0\t15\ttkEndOfLine\t\n"},
        TTokensCase{"DirectiveAndString", "{$R+}'it''s'#13",
                    "0\t1\ttkPreprocessor\t{$R+}\n0\t6\ttkString\t'it''s'\n"
                    "0\t13\ttkString\t#13\n0\t16\ttkEndOfLine\t\n"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Reading the listing back: unescaping each text and joining the texts of a
// line must give the line itself, for every line of a real unit.
std::string Unescape(const std::string& Text) {
  std::string Out;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] != '\\') {
      Out.push_back(Text[i]);
      continue;
    }
    // Steps to the character after the backslash. If the text ends in a lone backslash, at throws
    // std::out_of_range, which fails the test.
    const char C = Text.at(++i);
    if (C == '\\') Out.push_back('\\');
    else if (C == 't') Out.push_back('\t');
    else if (C == 'r') Out.push_back('\r');
    else if (C == 'n') Out.push_back('\n');
    else if (C == 'x') {
      // Exactly two digits belong to the escape, so a digit after them is ordinary text: \x017 is
      // byte 1 and then 7. After the jump i stands on the last digit, and the loop's own step
      // leaves it.
      Out.push_back(static_cast<char>(std::stoi(Text.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      ADD_FAILURE() << "unknown escape \\" << C;
    }
  }
  return Out;
}

TEST(TokensListing, ReadsBackToTheLinesOfTheFile) {
  TTempFolder Dir;
  std::string Source = SampleSource;
  // Adds 254 of the 256 byte values, among them NUL, tab, backslash and those above 127. CR and LF
  // are left out because they would end the line.
  for (int B = 0; B < 256; ++B)
    if (B != '\r' && B != '\n') Source.push_back(static_cast<char>(B));
  const auto Path = Dir.Write("all.pas", Source);
  const TStrings Lines = LoadSource(Path.string()).ToLines();

  const TRunResult Run = RunExporter({"-f", "tokens", Path.string()});
  ASSERT_EQ(Run.Exit, 0) << Run.Err;
  // Starts with one open, empty line. Each end-of-line token opens another, so one entry too many
  // is left after the last row, which pop_back removes: two lines give three entries, then two.
  std::vector<std::string> Rebuilt(1);
  std::size_t Pos = 0;
  while (Pos < Run.Out.size()) {
    const std::size_t End = Run.Out.find('\n', Pos);
    ASSERT_NE(End, std::string::npos) << "listing does not end in a line feed";
    const std::string Row = Run.Out.substr(Pos, End - Pos);
    Pos = End + 1;
    const std::size_t T1 = Row.find('\t'), T2 = Row.find('\t', T1 + 1), T3 = Row.find('\t', T2 + 1);
    ASSERT_NE(T3, std::string::npos) << Row;
    const std::size_t Line = std::stoul(Row.substr(0, T1));
    const int Column = std::stoi(Row.substr(T1 + 1, T2 - T1 - 1));
    const std::string Kind = Row.substr(T2 + 1, T3 - T2 - 1);
    const std::string Text = Unescape(Row.substr(T3 + 1));
    ASSERT_EQ(Line, Rebuilt.size() - 1) << Row;
    // The column is the number of bytes rebuilt so far plus one. In x:=1; the token 1 follows
    // three bytes and must say 4, so a lost or doubled byte shows up at the next token.
    EXPECT_EQ(Column, static_cast<int>(Rebuilt.back().size()) + 1) << Row;
    if (Kind == "tkEndOfLine") {
      EXPECT_EQ(Text, "");
      Rebuilt.emplace_back();
    } else {
      EXPECT_FALSE(Text.empty()) << Row;
      Rebuilt.back() += Text;
    }
  }
  Rebuilt.pop_back();
  EXPECT_EQ(Rebuilt, Lines);
}

} // namespace
