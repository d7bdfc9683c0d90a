// Batches: folders searched and mirrored under -d, conflicts refused before
// anything is written, and the same bytes and messages whatever -j is.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/cli_test_support.h"

namespace fs = std::filesystem;

namespace {

TEST(FolderBatch, MirrorsTheTreeWithOnlyPascalSources) {
  TTempFolder Dir;
  // The extension counts in any letter case (UPPER.PAS, Inc.Inc), and a folder whose name begins
  // with a dot is searched like the others.
  const std::vector<std::string> Sources = {
      "src/Main.dpr",   "src/Unit1.pas",      "src/UPPER.PAS",     "src/lib/deep/Inc.Inc",
      "src/lib/p.pp",   "src/lib/Proj.lpr",   "src/lib/Pkg.dpk",   "src/.hidden/h.pas"};
  // Near misses: old.pas.bak has .pas only in the middle, and lib/pas is named like an extension
  // but has no dot. Unit1.html would also take the same output name as Unit1.pas if it were picked
  // up.
  const std::vector<std::string> Others = {"src/readme.txt", "src/lib/old.pas.bak", "src/Unit1.html",
                                           "src/noext", "src/lib/pas"};
  for (const std::string& Rel : Sources) Dir.Write(Rel, "unit " + fs::path(Rel).stem().string() + ";\n");
  for (const std::string& Rel : Others) Dir.Write(Rel, "not a source\n");
  // FilesBelow lists regular files only, so this folder cannot show in the list; it checks that a
  // folder with nothing in it causes no message and no failure.
  fs::create_directories(Dir / "src/empty");
  const auto Single = Dir.Write("single/Extra.pas", "begin end.\n");

  const TRunResult Run =
      RunExporter({"-q", "-d", (Dir / "out").string(), (Dir / "src").string(), Single.string()});
  EXPECT_EQ(Run.Exit, 0) << Run.Err;
  EXPECT_EQ(Run.Err, "");
  // The list is sorted by character code, not by alphabet: "." comes before the capitals and the
  // capitals before the small letters, hence lib/Pkg, lib/Proj, lib/deep, lib/p. A new entry has
  // to be put in that order.
  EXPECT_EQ(FilesBelow(Dir / "out"),
            (std::vector<std::string>{".hidden/h.html", "Extra.html", "Main.html", "UPPER.html",
                                      "Unit1.html", "lib/Pkg.html", "lib/Proj.html",
                                      "lib/deep/Inc.html", "lib/p.html"}));
  // The page's title is the source's full name with its own extension and letter case, though the
  // output's name has lost that extension.
  EXPECT_EQ(ReadBytes(Dir / "out/lib/deep/Inc.html"),
            ExpectedHtml(Dir / "src/lib/deep/Inc.Inc", "Inc.Inc", DefaultStyles()));
  EXPECT_EQ(ReadBytes(Dir / "out/Extra.html"), ExpectedHtml(Single, "Extra.pas", DefaultStyles()));
}

TEST(FolderBatch, FollowsLinksToFilesButNotToFolders) {
  TTempFolder Dir;
  const auto Real = Dir.Write("elsewhere/Real.pas", "unit Real;");
  Dir.Write("src/a.pas", "a");
  // The output's name and the page's title come from the link (Linked), the content from the file
  // it points to (Real.pas).
  fs::create_symlink(Real, Dir / "src/Linked.pas");
  fs::create_directory_symlink(Dir / "src", Dir / "src/loop");       // would never end
  fs::create_directory_symlink(Dir / "elsewhere", Dir / "src/other");
  // The link has a source's name but no target, so it is reported as an input that cannot be read.
  // That gives exit status 1, yet the other sources are still converted.
  fs::create_symlink(Dir / "gone.pas", Dir / "src/Dangling.pas");

  const TRunResult Run = RunExporter({"-d", (Dir / "out").string(), (Dir / "src").string()});
  EXPECT_EQ(Run.Exit, 1);
  EXPECT_EQ(Run.Err, "tintwell-export: " + (Dir / "src/Dangling.pas").string() +
                         ": No such file or directory\n");
  EXPECT_EQ(FilesBelow(Dir / "out"), (std::vector<std::string>{"Linked.html", "a.html"}));
  EXPECT_EQ(ReadBytes(Dir / "out/Linked.html"), ExpectedHtml(Real, "Linked.pas", DefaultStyles()));
}

TEST(FolderBatch, NamesTheOutputsByFormat) {
  TTempFolder Dir;
  Dir.Write("src/a.pas", "a");
  Dir.Write("src/b/c.pas", "c");
  // Only the last dot of the file's own name starts its extension.
  Dir.Write("src/v1.2/d.e.pas", "d");
  for (const auto& [Format, Extension] :
       std::vector<std::pair<std::string, std::string>>{{"rtf", ".rtf"}, {"tokens", ".tokens"}}) {
    const fs::path Out = Dir / ("out-" + Format);
    // The folder named with a "/" at its end gives the same names.
    const TRunResult Run = RunExporter({"-f", Format, "-d", Out.string() + "/", (Dir / "src").string() + "/"});
    EXPECT_EQ(Run.Exit, 0) << Run.Err;
    EXPECT_EQ(FilesBelow(Out),
              (std::vector<std::string>{"a" + Extension, "b/c" + Extension, "v1.2/d.e" + Extension}));
  }
  // Each token line holds the line, the position in it, the kind and the text, with tabs between.
  // Lines count from 0 and positions from 1: the file "c" gives its identifier at 0, 1 and the end
  // of line at 0, 2.
  EXPECT_EQ(ReadBytes(Dir / "out-tokens/b/c.tokens"), "0\t1\ttkIdentifier\tc\n0\t2\ttkEndOfLine\t\n");
}

// Forms come with their units, read as forms and named with their own
// extension kept, since each shares its unit's name; a binary form is
// named and the rest written. Tags and outline read declarations, which a
// form has none of.
TEST(FolderBatch, TakesFormsBesideTheirUnits) {
  TTempFolder Dir;
  Dir.Write("src/Unit1.pas", "unit Unit1;\n{$R *.dfm}\nend.\n");
  const auto Form = Dir.Write("src/Unit1.dfm", "object Form1: TForm1\n  Data = {\n    0A0B}\nend\n");
  Dir.Write("src/lib/Main.LFM", "object F: TF\nend\n");
  Dir.Write("src/Frame.fmx", "inline Frame: TFrame\nend\n");
  // The length is given because the text ends in zero bytes, where a plain C string would stop: 4
  // for TPF0, 1 for the byte 6, 6 for TForm1 and 2 zeros make 13. The \x06 escape ends by itself,
  // since T is no hex digit.
  Dir.Write("src/Old.dfm", std::string("TPF0\x06TForm1\0\0", 13));
  Dir.Write("src/Unit1.dfm.bak", "object X: TX\nend\n");

  const TRunResult Run = RunExporter({"-q", "-d", (Dir / "out").string(), (Dir / "src").string()});
  EXPECT_EQ(Run.Exit, 1);
  EXPECT_EQ(Run.Err, "tintwell-export: " + (Dir / "src/Old.dfm").string() +
                         ": A binary form (TPF0); convert it to text first\n");
  // Unit1.pas and Unit1.dfm share a stem but do not conflict, because the form's output keeps
  // .dfm. Old.dfm has no output, and Unit1.dfm.bak is no form by its last extension.
  EXPECT_EQ(FilesBelow(Dir / "out"), (std::vector<std::string>{"Frame.fmx.html", "Unit1.dfm.html", "Unit1.html",
                                                                "lib/Main.LFM.html"}));
  const std::string Html = ReadBytes(Dir / "out/Unit1.dfm.html");
  EXPECT_EQ(Html, ExpectedHtml(Form, "Unit1.dfm", DefaultStyles()));
  EXPECT_NE(Html.find("<span class=\"reserved\">object</span>"), std::string::npos) << Html;

  const TRunResult Tokens = RunExporter({"-f", "tokens", "-o", "-", Form.string()});
  EXPECT_EQ(Tokens.Exit, 0) << Tokens.Err;
  // The binary block opens on the line before, so its second line is still a tkComment that starts
  // at position 1 with the leading blanks included.
  EXPECT_NE(Tokens.Out.find("2\t1\ttkComment\t    0A0B}\n"), std::string::npos) << Tokens.Out;
  // An excerpt from inside the binary block is read from the form's start.
  const TRunResult Excerpt = RunExporter({"-f", "tokens", "--lines", "3:3", Form.string()});
  EXPECT_EQ(Excerpt.Exit, 0) << Excerpt.Err;
  EXPECT_EQ(Excerpt.Out, "2\t1\ttkComment\t    0A0B}\n2\t10\ttkEndOfLine\t\n");

  // The folder is the one that failed above, but here the exit status is 0: the forms are left
  // out, so the binary one is not reported either.
  const TRunResult Tags = RunExporter({"-f", "tags", "-d", (Dir / "tags").string(), (Dir / "src").string()});
  EXPECT_EQ(Tags.Exit, 0) << Tags.Err;
  EXPECT_EQ(FilesBelow(Dir / "tags"), std::vector<std::string>{"Unit1.tags"});
}

// --keep-extension: every output is the input's whole name with the
// format's extension added, so sources that differ only in their extension
// no longer meet.
TEST(KeepExtension, AddsTheFormatsExtensionToTheWholeName) {
  TTempFolder Dir;
  Dir.Write("src/x.pas", "unit X;");
  const auto Include = Dir.Write("src/x.inc", "{ include }");
  Dir.Write("src/sub/y.Dpr", "program Y;");
  // With no extension to keep, the name simply gains the format's: README.html. In v1.2/z below,
  // the dot belongs to the folder and plays no part.
  const auto NoExtension = Dir.Write("README", "begin end.");
  const auto Dotted = Dir.Write("v1.2/z", "z");
  for (const auto& [Format, Extension] :
       std::vector<std::pair<std::string, std::string>>{{"html", ".html"}, {"rtf", ".rtf"}}) {
    const fs::path Out = Dir / ("out-" + Format);
    const TRunResult Run = RunExporter({"-q", "--keep-extension", "-f", Format, "-d", Out.string(),
                                        (Dir / "src").string(), NoExtension.string(), Dotted.string()});
    EXPECT_EQ(Run.Exit, 0) << Run.Err;
    EXPECT_EQ(FilesBelow(Out), (std::vector<std::string>{"README" + Extension, "sub/y.Dpr" + Extension,
                                                         "x.inc" + Extension, "x.pas" + Extension,
                                                         "z" + Extension}));
  }
  EXPECT_EQ(ReadBytes(Dir / "out-html/x.inc.html"), ExpectedHtml(Include, "x.inc", DefaultStyles()));
}

// Each row: the inputs (relative to the scratch folder) and the format; two
// of them map to one output, so nothing at all may be written.
struct TConflictCase {
  const char* Name;
  // Paths relative to the scratch folder; an entry that starts with "-" is an option and is passed
  // on as it stands.
  std::vector<std::string> Inputs;
  std::string Format;
  // A part of the expected message, in which "@" stands for the scratch folder, whose path is
  // known only when the test runs. A row that expects the --keep-extension hint must include it
  // here, since the test takes a row without it to mean that the hint must not appear.
  std::string ErrorPart;
};

// Carries only the row; each test makes its own scratch folder, so the rows share no files.
class OutputConflict : public ::testing::TestWithParam<TConflictCase> {};

TEST_P(OutputConflict, IsAUsageErrorBeforeAnythingIsWritten) {
  const TConflictCase& Case = GetParam();
  TTempFolder Dir;
  Dir.Write("src/Unit1.pas", "unit Unit1;");
  Dir.Write("src/Unit1.inc", "{ include }");
  Dir.Write("src/first.pas", "a");
  Dir.Write("other/Unit1.pas", "unit Other;");
  // An older page beside the sources, which must come through the refused run unchanged. It is no
  // source, so it does not take part in the conflict.
  Dir.Write("src/Unit1.html", "<p>keep me</p>");
  std::vector<std::string> Args = {"-f", Case.Format, "-d", (Dir / "out").string()};
  for (const std::string& Input : Case.Inputs) Args.push_back(Input.starts_with('-') ? Input : (Dir / Input).string());
  std::string ErrorPart = Case.ErrorPart;
  // Replaces one "@" at a time until none is left, so the folder's own path must not contain that
  // character.
  for (std::size_t At; (At = ErrorPart.find('@')) != std::string::npos;) ErrorPart.replace(At, 1, Dir.Path().string());

  const TRunResult Run = RunExporter(Args);
  // Status 2 is for a command refused as a whole; a batch in which single files fail ends with 1.
  EXPECT_EQ(Run.Exit, 2);
  EXPECT_NE(Run.Err.find(ErrorPart), std::string::npos) << Run.Err;
  // The option is suggested only where it would tell the two apart.
  const std::string Suggestion = "--keep-extension names them";
  // Checked both ways: the hint must appear where the row has it and be absent elsewhere. For
  // first.pas given twice it would be no help, as both would become first.pas.html.
  EXPECT_EQ(Run.Err.find(Suggestion) != std::string::npos, ErrorPart.find(Suggestion) != std::string::npos)
      << Run.Err;
  EXPECT_NE(Run.Err.find("Try 'tintwell-export --help'"), std::string::npos) << Run.Err;
  // Not even the output folder may be made, which shows that the names are compared before the
  // first write.
  EXPECT_FALSE(fs::exists(Dir / "out"));
  EXPECT_EQ(ReadBytes(Dir / "src/Unit1.html"), "<p>keep me</p>");
}

// The message names the two inputs in the order they were met: by name inside a folder (Unit1.inc,
// then Unit1.pas), as given on the command line otherwise. Files given by themselves lose their
// folder, so src/Unit1.pas and other/Unit1.pas meet in one name, as do a folder's file and the
// same file given again.
INSTANTIATE_TEST_SUITE_P(
    Batches, OutputConflict,
    ::testing::Values(
        TConflictCase{"SameStemInOneFolder", {"src"}, "html",
                      "Unit1.inc and @/src/Unit1.pas would both be written to @/out/Unit1.html; "
                      "--keep-extension names them Unit1.inc.html and Unit1.pas.html\n"},
        TConflictCase{"SameStemGivenAsFiles", {"src/Unit1.pas", "src/Unit1.inc"}, "tokens",
                      "--keep-extension names them Unit1.pas.tokens and Unit1.inc.tokens\n"},
        TConflictCase{"SameFileTwiceKeepingExtensions", {"--keep-extension", "src/Unit1.pas", "src/Unit1.pas"},
                      "html", "would both be written to @/out/Unit1.pas.html\n"},
        TConflictCase{"SameNameFromTwoFolders", {"src/first.pas", "src/Unit1.pas", "other/Unit1.pas"},
                      "rtf", "would both be written to"},
        TConflictCase{"SameFileTwice", {"src/first.pas", "src/first.pas"}, "html",
                      "would both be written to"},
        TConflictCase{"FolderAndFileInIt", {"other", "other/Unit1.pas"}, "tokens",
                      "would both be written to"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(OutputIsInput, IsRefusedAndTheInputKept) {
  TTempFolder Dir;
  const auto Source = Dir.Write("src/Unit1.pas", "unit Unit1;");
  const auto Page = Dir.Write("src/Page.html", "<p>a page given as input</p>");
  fs::create_symlink(Source, Dir / "link.out");

  struct TCase {
    std::vector<std::string> Args;
  };
  // The first three name one file in different ways: the same path, a path with ".." in it, and a
  // symbolic link. Comparing the paths as text would catch only the first.
  const std::vector<TCase> Cases = {
      {{"-o", Source.string(), Source.string()}},
      {{"-o", (Dir / "src/../src/Unit1.pas").string(), Source.string()}},
      {{"-o", (Dir / "link.out").string(), Source.string()}},
      // A page given as input, converted into its own folder, is its own output.
      {{"-d", (Dir / "src").string(), Page.string()}},
  };
  for (const TCase& Case : Cases) {
    const TRunResult Run = RunExporter(Case.Args);
    EXPECT_EQ(Run.Exit, 2) << Case.Args.front() << " " << Case.Args[1];
    EXPECT_NE(Run.Err.find("refusing to overwrite"), std::string::npos) << Run.Err;
  }
  // Read after all the runs, so a single one that wrote to its input would show here.
  EXPECT_EQ(ReadBytes(Source), "unit Unit1;");
  EXPECT_EQ(ReadBytes(Page), "<p>a page given as input</p>");
}

// About 50 files of different sizes and content, some failing, converted
// with one thread and with eight: the same files, bytes and messages.
TEST(ParallelBatch, OneJobAndEightJobsGiveTheSameResult) {
  TTempFolder Dir;
  std::vector<std::string> Args;
  for (int i = 0; i < 50; ++i) {
    std::string Text = "unit U" + std::to_string(i) + ";\r\n";
    // The sizes jump about instead of growing: file 10 gets 370 lines and file 11 only 7 (407 %
    // 400). With eight threads, short files can then finish before longer ones that were started
    // earlier.
    for (int Line = 0; Line < (i * 37) % 400; ++Line)
      Text += "  X" + std::to_string(Line) + " := $" + std::to_string(Line * i) +
              " + 'str' ; { c" + std::to_string(i) + " }\r\n";
    // Every seventh file ends inside a comment that is never closed. That is no failure: only the
    // two missing inputs are reported.
    if (i % 7 == 0) Text += "(* open comment\r\nto the end";
    Dir.Write("corpus/d" + std::to_string(i % 5) + "/u" + std::to_string(i) + ".pas", Text);
  }
  const std::vector<std::string> Missing = {(Dir / "gone1.pas").string(), (Dir / "gone2.pas").string()};

  for (const std::string Format : {"html", "rtf", "tokens"}) {
    std::vector<TRunResult> Runs;
    for (const std::string Jobs : {"1", "8"}) {
      // One missing input stands before the folder and one after it, so the messages must keep the
      // order of the command line even if the threads finish in another.
      Runs.push_back(RunExporter({"-f", Format, "-j", Jobs, "-d", (Dir / ("out" + Jobs)).string(),
                                  Missing[0], (Dir / "corpus").string(), Missing[1]}));
    }
    EXPECT_EQ(Runs[0].Exit, 1) << Format;
    EXPECT_EQ(Runs[1].Exit, 1) << Format;
    EXPECT_EQ(Runs[0].Err, "tintwell-export: " + Missing[0] + ": No such file or directory\n"
                           "tintwell-export: " + Missing[1] + ": No such file or directory\n");
    EXPECT_EQ(Runs[1].Err, Runs[0].Err);

    const std::vector<std::string> Files = FilesBelow(Dir / "out1");
    // Stops here on a wrong count, as the comparison below would pass for two empty folders.
    ASSERT_EQ(Files.size(), 50u) << Format;
    EXPECT_EQ(FilesBelow(Dir / "out8"), Files);
    for (const std::string& File : Files)
      EXPECT_EQ(ReadBytes(Dir / "out8" / File), ReadBytes(Dir / "out1" / File)) << File;
    // Each format needs empty folders: with the 50 .html files left in place, the rtf run would be
    // counted as 100.
    fs::remove_all(Dir / "out1");
    fs::remove_all(Dir / "out8");
  }
}

// The folders are read by several threads with -j 8; the sources must still
// come in the order of a walk by one thread, depth first and by name, which
// the failures of dangling links at every depth show in their messages.
TEST(ParallelBatch, DeepTreeIsWalkedInNameOrderWhateverTheJobs) {
  TTempFolder Dir;
  std::vector<std::string> Expected;
  // Makes a dangling link and notes the message it will cause. The calls below must therefore be
  // made in the order of the walk, as Expected is not sorted afterwards.
  const auto Link = [&](const std::string& Rel) {
    fs::create_directories((Dir / Rel).parent_path());
    fs::create_symlink(Dir / "nowhere", Dir / Rel);
    Expected.push_back((Dir / Rel).string());
  };
  for (int A = 0; A < 4; ++A) {
    const std::string Top = "tree/a" + std::to_string(A);
    Link(Top + "/aa.pas");
    for (int B = 0; B < 6; ++B) {
      const std::string Folder = Top + "/b" + std::to_string(B);
      // The only sources that can be read: 4 times 6 gives the 24 outputs counted at the end. The
      // links add 11 messages for each top folder: aa, zz, six m.pas and three n.pas.
      Dir.Write(Folder + "/x.pas", "begin end.\n");
      // "c" sorts before "m.pas".
      if (B % 2 == 0) Link(Folder + "/c/d/n.pas");
      Link(Folder + "/m.pas");
    }
    Link(Top + "/zz.pas");
  }
  std::string Want;
  for (const std::string& Path : Expected) Want += "tintwell-export: " + Path + ": No such file or directory\n";
  std::vector<TRunResult> Runs;
  for (const std::string Jobs : {"1", "8"})
    Runs.push_back(RunExporter({"-q", "-j", Jobs, "-d", (Dir / ("out" + Jobs)).string(), (Dir / "tree").string()}));
  EXPECT_EQ(Runs[0].Err, Want);
  EXPECT_EQ(Runs[1].Err, Want);
  EXPECT_EQ(FilesBelow(Dir / "out1").size(), 24u);
  EXPECT_EQ(FilesBelow(Dir / "out8"), FilesBelow(Dir / "out1"));
}

// One file large enough to be written in pieces by several threads: the
// same bytes as one thread, with comments and asm blocks open across the
// places where it is cut.
TEST(ParallelBatch, OneLargeFileInPiecesGivesTheBytesOfOneThread) {
  TTempFolder Dir;
  std::string Text;
  for (int Block = 0; Block < 11000; ++Block) {
    Text += "procedure P" + std::to_string(Block) + "; begin X := 'a<b' + #13; end;\r\n";
    // Two blocks in three get a comment over two lines, the third an asm block. Neither "(* *)"
    // inside the braces nor the label @@end: closes what is open, so a piece that begins on a
    // later line depends on the state before it.
    Text += Block % 3 ? "{ a comment\r\nover lines (* *) }\r\n" : "asm\r\n  mov eax, 1\r\n  @@end:\r\nend;\r\n";
    // The padding makes up most of the size, and its bare "\n" mixes a second kind of line end
    // with the "\r\n" of the other lines.
    Text += std::string(400, ' ') + "// pad\n";
  }
  // A block is about 407 + 48 + 34 bytes, and 11000 of them make some 5.4 million, just above 5 <<
  // 20 = 5242880. Shorter text or fewer blocks would need this sum done again.
  ASSERT_GT(Text.size(), 5u << 20);
  const fs::path Input = Dir.Write("big.pas", Text);
  for (const std::vector<std::string>& Options : {std::vector<std::string>{"-f", "html", "-n"},
                                                 std::vector<std::string>{"-f", "rtf"},
                                                 std::vector<std::string>{"-f", "tokens"}}) {
    std::vector<std::string> Outputs;
    for (const std::string Jobs : {"1", "4"}) {
      const fs::path Output = Dir / ("out" + Jobs);
      std::vector<std::string> Args = Options;
      Args.insert(Args.end(), {"-q", "-j", Jobs, "-o", Output.string(), Input.string()});
      const TRunResult Run = RunExporter(Args);
      ASSERT_EQ(Run.Exit, 0) << Run.Err;
      // Read at once, because the next format writes to the same two output names.
      Outputs.push_back(ReadBytes(Output));
    }
    // Compared with == inside EXPECT_TRUE, so that a failure prints the two sizes and not
    // megabytes of output. Options[1] is the format's name, so "-f" and its value must stay first
    // in each list.
    EXPECT_TRUE(Outputs[0] == Outputs[1]) << Options[1] << ": " << Outputs[0].size() << " and " << Outputs[1].size()
                                          << " bytes";
  }
}

TEST(ProgressLine, ShowsOnATerminalUnlessQuiet) {
  TTempFolder Dir;
  for (int i = 0; i < 3; ++i) Dir.Write("src/u" + std::to_string(i) + ".pas", "begin end.");
  TRunOptions OnTerminal;
  OnTerminal.StderrIsTerminal = true;

  const TRunResult Shown = RunExporter({"-d", (Dir / "a").string(), (Dir / "src").string()}, OnTerminal);
  EXPECT_EQ(Shown.Exit, 0);
  // The carriage return moves back to the start of the line, so each count overwrites the one
  // before; the text looked for is the final count.
  EXPECT_NE(Shown.Err.find("\r3 of 3 files, "), std::string::npos) << Shown.Err;
  EXPECT_NE(Shown.Err.find(" MB/s"), std::string::npos) << Shown.Err;

  const TRunResult Quiet =
      RunExporter({"-q", "-d", (Dir / "b").string(), (Dir / "src").string()}, OnTerminal);
  EXPECT_EQ(Quiet.Exit, 0);
  EXPECT_EQ(Quiet.Err, "");

  // A single input has nothing to count; a pipe is no terminal.
  const TRunResult One = RunExporter({"-d", (Dir / "c").string(), (Dir / "src/u0.pas").string()}, OnTerminal);
  EXPECT_EQ(One.Err, "");
  const TRunResult Piped = RunExporter({"-d", (Dir / "e").string(), (Dir / "src").string()});
  EXPECT_EQ(Piped.Err, "");
  // The silent run still converted all three files, so the missing progress line does not come
  // from a run that did nothing.
  EXPECT_EQ(FilesBelow(Dir / "e").size(), 3u);
}

} // namespace
