// A document written by several threads in pieces is the document one
// thread writes, byte for byte, in every format, wherever the cuts fall:
// inside comments, directives, asm blocks and multi-line strings whose state
// the guess of a piece gets wrong, between the two bytes of nothing (a CR LF
// is never cut), and at the very start and end.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "export/AnsiExport.h"
#include "export/FileSink.h"
#include "export/HtmlExport.h"
#include "export/LatexExport.h"
#include "export/PieceExport.h"
#include "export/RtfExport.h"
#include "export/StreamError.h"
#include "export/PlacedOutput.h"
#include "export/TokenList.h"
#include "files/AddressSanitizer.h"
#include "files/ReplaceFile.h"
#include "styles/TokenStyles.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"
#include "tokenizer_support.h"

namespace {

using TMake = std::function<std::unique_ptr<TDocumentWriter>(const TSourceText&)>;

struct TFormat {
  std::string Name;
  TDocumentOptions Options;
  bool NeedsLineTable = false;
};

const TStyleTable& Styles() {
  static const TStyleTable Table = [] {
    TStyleTable Made = DefaultStyles();
    // Backgrounds of their own, so that the RTF and LaTeX markup has more
    // to switch.
    Made[siCom].BkColor = 0x00E0FFFF;
    Made[siRes].Italic = true;
    return Made;
  }();
  return Table;
}

std::vector<TFormat> Formats() {
  std::vector<TFormat> Made;
  const auto Add = [&](std::string Name, auto Set, bool Table = false) {
    TDocumentOptions Options;
    Set(Options);
    Made.push_back({std::move(Name), Options, Table});
  };
  const auto None = [](TDocumentOptions&) {};
  for (const char* Name : {"html", "rtf", "tokens", "ansi", "ansi256", "latex"}) Add(Name, None);
  Add("html", [](TDocumentOptions& O) { O.LineNumbers = true; O.LineStart = 7; }, true);
  Add("html", [](TDocumentOptions& O) { O.LineNumbers = true; O.InlineStyles = true; }, true);
  Add("html", [](TDocumentOptions& O) { O.Anchors = true; O.Fragment = true; O.TabWidth = 4; });
  Add("rtf", [](TDocumentOptions& O) { O.LineNumbers = true; O.Backgrounds = true; }, true);
  Add("rtf", [](TDocumentOptions& O) { O.TabWidth = 3; });
  Add("latex", [](TDocumentOptions& O) { O.Fragment = true; O.TabWidth = 2; });
  return Made;
}

std::unique_ptr<TDocumentWriter> Make(const TFormat& Format, const TSourceText& Source) {
  if (Format.Name == "html") return HtmlDocument(Source, "a <title>", Styles(), Format.Options);
  if (Format.Name == "rtf") return RtfDocument(Source, Styles(), Format.Options);
  if (Format.Name == "tokens") return TokenListDocument(Source);
  if (Format.Name == "ansi") return AnsiDocument(Source, Styles(), TAnsiColors::TrueColor, Format.Options);
  if (Format.Name == "ansi256") return AnsiDocument(Source, Styles(), TAnsiColors::Xterm256, Format.Options);
  return LatexDocument(Source, Styles(), Format.Options);
}

std::string Whole(const TDocumentWriter& Document) {
  TMemorySink Sink;
  WriteWhole(Document, Sink);
  return Sink.Bytes();
}

std::string InPieces(const TDocumentWriter& Document, unsigned Threads, std::size_t PieceBytes) {
  TMemorySink Sink;
  WriteInPieces(Document, Sink, Threads, PieceBytes);
  return Sink.Bytes();
}

// Text in every format, with and without a line table where the format
// allows, cut into pieces of every size up to the text's, on 1 to 3 threads.
void ExpectSameInPieces(const std::string& Text, TSyntax Syntax, const std::string& What,
                        TDialectState Dialect = {}) {
  const TSourceText Split = TSourceText::FromText(Text).WithSyntax(Syntax).WithDialect(Dialect);
  const TSourceText Unsplit = WithoutLineTable(Text).WithSyntax(Syntax).WithDialect(Dialect);
  for (const TFormat& Format : Formats()) {
    for (const TSourceText* Source : {&Split, &Unsplit}) {
      if (Format.NeedsLineTable && !Source->HasLineTable()) continue;
      const std::unique_ptr<TDocumentWriter> Document = Make(Format, *Source);
      const std::string Want = Whole(*Document);
      for (std::size_t PieceBytes = 1; PieceBytes <= Text.size() + 1; ++PieceBytes) {
        const unsigned Threads = 1 + static_cast<unsigned>(PieceBytes % 3);
        ASSERT_EQ(InPieces(*Document, Threads, PieceBytes), Want)
            << What << ", " << Format.Name << (Source->HasLineTable() ? "" : " without a line table")
            << ", pieces of " << PieceBytes << " bytes on " << Threads << " threads";
      }
    }
  }
}

TEST(PieceExport, CutsInsideEveryStateThatCarriesOverLines) {
  struct TCase {
    const char* What;
    const char* Text;
    TSyntax Syntax;
  };
  const TCase Cases[] = {
      {"empty", "", TSyntax::Classic},
      {"one line, no break", "x := 1;", TSyntax::Classic},
      {"breaks only", "\r\n\r\n\n\r\r", TSyntax::Classic},
      {"brace comment", "a { one\r\ntwo\r\n\r\nthree } b\r\nc\r\n", TSyntax::Classic},
      {"paren comment", "(* one\n*\n)\n*) x (*\n\n*)\ny", TSyntax::Classic},
      {"directive", "{$IFDEF X\r\n  Y}\r\nbegin end.\r\n", TSyntax::Classic},
      {"modern directive", "(*$R+\n  *) {$I\n} x\n", TSyntax::Modern},
      {"asm", "asm\n  mov eax, 1\n  @\nend\n  @@end:\nend;\nx\n", TSyntax::Classic},
      {"asm with comments", "asm { a\n} mov (* b\n*) @\n{ c }\n end\nend.\n", TSyntax::Classic},
      {"multi-line string", "s := '''\n  a\n  b\n  ''';\nt := '''''\n'''\n  '''''\nu\n", TSyntax::Modern},
      {"CR alone and CR LF", "a\rb\r\nc\n\rd\r\r\ne", TSyntax::Classic},
      {"escaped bytes", "'<&>' {\\\n\"}\n#9\t'\x01\xE9'\n", TSyntax::Classic},
      {"UTF-8", "\xC3\xA4 := '\xE2\x82\xAC';\n{ \xC3\xB6\n}\n", TSyntax::Modern},
  };
  for (const TCase& Case : Cases) ExpectSameInPieces(Case.Text, Case.Syntax, Case.What);
}

// Pieces start from a guess that a class body, a property, a routine's
// directives, a nesting comment or another dialect proves wrong; those
// whose first lines settle it stand, the rest are written again.
TEST(PieceExport, CutsInsideThePlaceRulesAndDialects) {
  const TDialectState Fpc = DialectDefaults(TDialect::FreePascal);
  struct TCase {
    const char* What;
    const char* Text;
    TDialectState Dialect;
  };
  const TCase Cases[] = {
      {"class body", "type\n TA = class\n private\n  property Read: Integer\n   read FRead;\n default;\n"
                     " strict\n protected\n end;\nprivate := 1;\n", {}},
      {"directives", "function F: Integer;\n stdcall;\n external\n 'lib'\n name\n 'f';\nName := 1;\n", {}},
      {"nesting comment", "{ a {\n b { c }\n } d\n} x\n(* (*\n*) *) y\n", Fpc},
      {"modes", "{ { } }\n{$mode objfpc}\n{ { }\n}\n{$mode delphi}\n{ { }\n} generic\n{$mode fpc} z\n", {}},
      {"settles at once", "procedure A;\nprocedure B;\nbegin\nend;\nprocedure C;\n", {}},
  };
  for (const TCase& Case : Cases) ExpectSameInPieces(Case.Text, TSyntax::Modern, Case.What, Case.Dialect);
}

TEST(PieceExport, RealFilesCutAtRandom) {
  std::mt19937 Random(1214);
  const std::vector<TFormat> All = Formats();
  for (const std::string& Path : RealSourceFiles()) {
    const std::string Text = ReadBytes(Path);
    for (const TSyntax Syntax : {TSyntax::Classic, TSyntax::Modern}) {
      const TSourceText Split = TSourceText::FromText(Text).WithSyntax(Syntax);
      const TSourceText Unsplit = WithoutLineTable(Text).WithSyntax(Syntax);
      for (const TFormat& Format : All) {
        const TSourceText& Source = Format.NeedsLineTable || Random() % 2 ? Split : Unsplit;
        const std::unique_ptr<TDocumentWriter> Document = Make(Format, Source);
        const std::string Want = Whole(*Document);
        for (int Round = 0; Round < 6; ++Round) {
          const std::size_t Pieces = 1 + Random() % 60;
          const std::size_t PieceBytes = std::max<std::size_t>(1, Text.size() / Pieces + Random() % 64);
          const unsigned Threads = 1 + Random() % 8;
          ASSERT_EQ(InPieces(*Document, Threads, PieceBytes), Want)
              << Path << ", " << Format.Name << ", pieces of " << PieceBytes << " bytes on " << Threads << " threads";
        }
      }
    }
  }
}

TEST(PieceExport, RandomTextsInEveryFormat) {
  std::mt19937 Random(1215);
  const char* const Breaks[] = {"\n", "\r\n", "\r"};
  const std::vector<TFormat> All = Formats();
  for (int Round = 0; Round < 300 && !HasFailure(); ++Round) {
    std::string Text;
    for (const std::string& Line : RandomLines(Random)) Text += Line + Breaks[Random() % 3];
    const TSyntax Syntax = Round % 2 ? TSyntax::Modern : TSyntax::Classic;
    const TSourceText Source = TSourceText::FromText(Text).WithSyntax(Syntax);
    const TFormat& Format = All[Random() % All.size()];
    const std::unique_ptr<TDocumentWriter> Document = Make(Format, Source);
    const std::size_t PieceBytes = 1 + Random() % (Text.size() + 1);
    ASSERT_EQ(InPieces(*Document, 1 + Random() % 4, PieceBytes), Whole(*Document))
        << "round " << Round << ", " << Format.Name << ", pieces of " << PieceBytes << " bytes";
  }
}

// Pieces whose output outgrows the blocks of one slab of memory, held at
// once: one piece ahead of the sink keeps all of its blocks, so blocks cut
// from overlapping places would show as bytes of one in another.
TEST(PieceExport, OutputLargerThanMemorySlabsKeepsEveryByte) {
  std::string Text;
  for (int Line = 0; Text.size() < (std::size_t{3} << 20); ++Line)
    Text += "procedure P" + std::to_string(Line) + "; begin X := 'a<b' + #" + std::to_string(Line % 256) +
            "; { note } end;\n";
  const TSourceText Source = TSourceText::FromText(Text);
  const std::unique_ptr<TDocumentWriter> Document = TokenListDocument(Source);
  const std::string Want = Whole(*Document);
  ASSERT_GT(Want.size(), std::size_t{12} << 20);
  for (const unsigned Threads : {1u, 3u})
    EXPECT_TRUE(InPieces(*Document, Threads, Text.size() / 2) == Want) << Threads << " threads";
}

// Before a slow destination (a pipe to a slow reader) the pieces pile up;
// in a format that writes many times its text, counting them alone let
// their output grow to many times the text. The output written and not yet
// taken stays within the bound of the pieces ahead and one piece a thread.
TEST(PieceExport, PiecesAheadOfASlowSinkHoldBoundedOutput) {
  // Counts what it takes, slowly.
  struct TSlowSink final : TByteSink {
    std::atomic<std::uint64_t> Taken{0};
    void Deliver(std::string_view Bytes) override {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      Taken += Bytes.size();
    }
  };
  // A token listing whose every byte is written four times over, 28 times
  // the text; it counts the output of the pieces written.
  struct TSwollen final : TDocumentWriter {
    explicit TSwollen(const TSourceText& Source) : TDocumentWriter(Source), Inner(TokenListDocument(Source)) {}
    void Head(TByteSink& Sink) const override { Inner->Head(Sink); }
    void Tail(TByteSink& Sink) const override { Inner->Tail(Sink); }
    void Body(TByteSink& Sink, TDocumentPiece& Piece) const override {
      struct TFourfold final : TByteSink {
        explicit TFourfold(TByteSink& To) : To(To) {}
        TByteSink& To;
        std::uint64_t Bytes = 0;
        void Deliver(std::string_view Part) override {
          for (int Copy = 0; Copy < 4; ++Copy) To.Append(Part);
          Bytes += 4 * Part.size();
        }
      } Out(Sink);
      Inner->Body(Out, Piece);
      Out.Flush();
      const std::lock_guard Guard(Lock);
      Written += Out.Bytes;
      LargestPiece = std::max(LargestPiece, Out.Bytes);
      MostAhead = std::max(MostAhead, Written - std::min(Written, Slow->Taken.load()));
    }
    std::unique_ptr<TDocumentWriter> Inner;
    TSlowSink* Slow = nullptr;
    mutable std::mutex Lock;
    mutable std::uint64_t Written = 0, LargestPiece = 0, MostAhead = 0;
  };
  // No state carries over a line, so that no piece is written twice.
  std::string Text;
  for (int Line = 0; Text.size() < (std::size_t{1} << 20); ++Line)
    Text += "X" + std::to_string(Line) + " := Y + 1;\n";
  const TSourceText Source = TSourceText::FromText(Text);
  constexpr unsigned Threads = 4;
  constexpr std::size_t PieceBytes = 32 << 10;
  TSwollen Document(Source);
  TSlowSink Sink;
  Document.Slow = &Sink;
  WriteInPieces(Document, Sink, Threads, PieceBytes);
  TMemorySink Ends;
  Document.Head(Ends);
  Document.Tail(Ends);
  EXPECT_EQ(Sink.Taken.load(), Document.Written + Ends.Bytes().size()) << "every piece written once and taken";
  EXPECT_GT(Document.LargestPiece, 16 * PieceBytes) << "far more output than text";
  EXPECT_LE(Document.MostAhead, PiecesAheadBytes(Threads, PieceBytes) + Threads * Document.LargestPiece);
}

// A destination that fails part way stops the threads; what it took is a
// prefix of the document, and the error is the sink's.
TEST(PieceExport, FailingSinkStopsTheThreads) {
  std::string Text;
  for (int Line = 0; Line < 20000; ++Line) Text += "procedure P; begin { comment } Writeln('line'); end;\r\n";
  const TSourceText Source = TSourceText::FromText(Text);
  const std::unique_ptr<TDocumentWriter> Document = HtmlDocument(Source, "t", Styles(), {});
  const std::string Want = Whole(*Document);
  for (const std::size_t Capacity : {std::size_t{10}, std::size_t{200000}, Want.size() - 1}) {
    TLimitedSink Sink(Capacity);
    EXPECT_THROW(WriteInPieces(*Document, Sink, 4, 4096), EStreamError) << Capacity;
    EXPECT_EQ(Sink.Stored(), Want.substr(0, Capacity));
  }
}

// Texts whose pieces end inside every state that carries over a line.
const char* const CarriedStates[] = {
    "a { one\r\ntwo\r\n\r\nthree } b\r\nc\r\n",
    "{$IFDEF X\r\n  Y}\r\nbegin end.\r\n(* one\n*\n)\n*) x\n",
    "asm { a\n} mov (* b\n*) @\n{ c }\n end\nend.\nx := '<&>';\n",
};

// The ways a file sink's descriptor may be open: only the temporary of a
// replaced file takes placed bytes; the others go in order, with the same bytes.
struct TOpenCase {
  const char* What;
  bool Placed;
};
const TOpenCase OpenCases[] = {
    {"the temporary of a replaced file", true},
    {"a file open for writing only", false},
    {"a file open for appending", false},
};

// Writes Document in pieces through a file sink opened as Case says and
// returns the file's bytes.
std::string ThroughFile(const TTempFolder& Folder, const TOpenCase& Case, const TDocumentWriter& Document,
                        std::size_t PieceBytes) {
  const std::string Path = Folder.File("out");
  const auto Write = [&](int Fd) {
    TFileSink Sink(Fd, Path, true);
    EXPECT_EQ(Sink.Placement() != nullptr, Case.Placed) << Case.What;
    WriteInPieces(Document, Sink, 3, PieceBytes);
  };
  if (Case.Placed) {
    TReplaceFile Out(Path);
    Write(Out.Fd());
    Out.Commit();
  } else {
    const int Flags = std::string_view(Case.What).ends_with("appending") ? O_RDWR | O_APPEND : O_WRONLY;
    const int Fd = ::open(Path.c_str(), Flags | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    EXPECT_GE(Fd, 0);
    Write(Fd);
    ::close(Fd);
  }
  return ReadBytes(Path);
}

TEST(PlacedPieces, AFileGetsTheBytesOfOneThreadWhateverTheRoute) {
  TTempFolder Folder;
  for (const TOpenCase& Case : OpenCases) {
    for (const char* Text : CarriedStates) {
      const TSourceText Source = TSourceText::FromText(Text);
      for (const TFormat& Format : Formats()) {
        const std::unique_ptr<TDocumentWriter> Document = Make(Format, Source);
        const std::string Want = Whole(*Document);
        for (const std::size_t PieceBytes : {1, 5, 16, 1000})
          ASSERT_EQ(ThroughFile(Folder, Case, *Document, PieceBytes), Want)
              << Case.What << ", " << Format.Name << ", pieces of " << PieceBytes << " bytes of " << Text;
      }
    }
  }
}

// A real file's pieces land far apart: many pages, huge ones among them.
TEST(PlacedPieces, ALargeDocumentInPiecesOfItsRealSize) {
  std::string Text;
  while (Text.size() < (std::size_t{6} << 20)) {
    for (const char* State : CarriedStates) Text += State;
    Text += "procedure P; begin Writeln('line', 1.5e3, #13); end;\r\n";
  }
  const TSourceText Source = TSourceText::FromText(Text);
  const std::unique_ptr<TDocumentWriter> Document = HtmlDocument(Source, "t", Styles(), {});
  TTempFolder Folder;
  EXPECT_EQ(ThroughFile(Folder, OpenCases[0], *Document, std::size_t{256} << 10), Whole(*Document));
}

// Memory that takes placed bytes and fails at a chosen call, as a file does
// when its disk is full or a page cannot be read.
class TFailingPlacement final : public TMemorySink, public TPlaceable, private TPlacedOutput {
public:
  enum class TCall { Reserve, Place, Finish };
  TFailingPlacement(TCall Call, int Count) : FFailCall(Call), FFailCount(Count) {}
  TPlacedOutput* Placement() override { return this; }

private:
  void Reserve(std::uint64_t, std::uint64_t) override { Count(TCall::Reserve); }
  void Place(std::uint64_t, std::span<const std::string_view>) override { Count(TCall::Place); }
  void Finish(std::uint64_t) override { Count(TCall::Finish); }
  void Count(TCall Call) {
    const std::lock_guard Guard(FLock);
    if (Call == FFailCall && FCalls++ == FFailCount) throw EStreamError("placed.html", "Input/output error");
  }
  std::mutex FLock;
  TCall FFailCall;
  int FFailCount;
  int FCalls = 0;
};

TEST(PlacedPieces, AFailingPlacementStopsTheThreadsWithItsError) {
  std::string Text;
  for (int Line = 0; Line < 5000; ++Line) Text += "procedure P; begin { comment } Writeln('line'); end;\r\n";
  const std::unique_ptr<TDocumentWriter> Document = HtmlDocument(TSourceText::FromText(Text), "t", Styles(), {});
  using TCall = TFailingPlacement::TCall;
  const std::pair<TCall, int> Failures[] = {
      {TCall::Reserve, 0}, {TCall::Reserve, 20}, {TCall::Place, 0}, {TCall::Place, 30}, {TCall::Finish, 0}};
  for (const auto& [Call, Count] : Failures) {
    TFailingPlacement Sink(Call, Count);
    try {
      WriteInPieces(*Document, Sink, 4, 4096);
      ADD_FAILURE() << "no error at call " << Count;
    } catch (const EStreamError& E) {
      EXPECT_STREQ(E.what(), "Cannot write file \"placed.html\". Input/output error");
    }
  }
}

// A file system that fills up: an ext4 of 8 MiB of our own, which only root
// may mount.
class FullFileSystem : public testing::Test {
protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "cannot mount a small file system here (needs root)";
    const std::string Image = FScratch.File("ext4.img");
    const std::string Make = "truncate -s 8M '" + Image + "' && mkfs.ext4 -q -F '" + Image + "' 2>/dev/null";
    FMount = "mount -o loop '" + Image + "' '" + FFolder.Path().string() + "' 2>/dev/null";
    if (std::system(Make.c_str()) != 0 || std::system(FMount.c_str()) != 0)
      GTEST_SKIP() << "cannot make and mount a small ext4 here (mkfs.ext4, a loop device)";
    FMounted = true;
  }
  // What the disk holds rather than the page cache: pages copied through
  // a mapping reach it only by writeback.
  void Remount() {
    ASSERT_EQ(::umount(FFolder.Path().c_str()), 0);
    FMounted = false;
    ASSERT_EQ(std::system(FMount.c_str()), 0);
    FMounted = true;
  }
  void TearDown() override {
    if (FMounted) ::umount(FFolder.Path().c_str());
  }
  // Writes Document in pieces to Name in the small file system.
  void Export(const TDocumentWriter& Document, const std::string& Name) {
    TReplaceFile Out(FFolder.File(Name));
    TFileSink Sink(Out.Fd(), Name, true);
    ASSERT_NE(Sink.Placement(), nullptr);
    WriteInPieces(Document, Sink, 4, 16384);
    Out.Commit();
  }
  TTempFolder FScratch;
  TTempFolder FFolder;
  std::string FMount;
  bool FMounted = false;
};

TEST_F(FullFileSystem, APlacedDocumentFailsWholeOrFitsExactly) {
  FFolder.Write("old.html", "<p>the good page</p>");
  std::string Line = "procedure P; begin Writeln('line'); end;\n";
  std::string Small, Large;
  while (Small.size() < 300000) Small += Line;
  while (Large.size() < 3000000) Large += Line;
  const std::unique_ptr<TDocumentWriter> Fits = HtmlDocument(TSourceText::FromText(Small), "t", Styles(), {});
  const std::unique_ptr<TDocumentWriter> TooLarge = HtmlDocument(TSourceText::FromText(Large), "t", Styles(), {});
  ASSERT_GT(Whole(*TooLarge).size(), std::size_t{8} << 20);

  // Far less room than the allocation ahead asks for, enough for the bytes.
  Export(*Fits, "new.html");
  Remount();
  EXPECT_EQ(ReadBytes(FFolder.File("new.html")), Whole(*Fits));
  for (const char* Name : {"old.html", "other.html"}) {
    try {
      Export(*TooLarge, Name);
      ADD_FAILURE() << Name << " was written";
    } catch (const EFileError& E) {
      EXPECT_EQ(E.FileName(), Name);
      EXPECT_EQ(E.Reason(), "No space left on device");
    }
  }
  Remount();
  EXPECT_EQ(ReadBytes(FFolder.File("old.html")), "<p>the good page</p>");
  EXPECT_EQ(FFolder.Names(), (std::vector<std::string>{"lost+found", "new.html", "old.html"}));
}

// A file size limit far below the allocation ahead: the bytes that fit are
// written, with SIGXFSZ left to stop the program, as it would a write past
// the limit.
// Where not one thread can be had (the address space allowed has no room
// for a thread's stack), the document is written whole, with the same bytes.
TEST(PieceExportDeathTest, WithoutThreadsTheDocumentIsWrittenWhole) {
  if (BuiltWithAddressSanitizer)
    GTEST_SKIP() << "the address sanitizer's shadow memory does not fit under a limit on the address space";
  std::string Text;
  while (Text.size() < 100000) Text += "procedure P; begin { comment } Writeln('line'); end;\n";
  const std::unique_ptr<TDocumentWriter> Document = HtmlDocument(TSourceText::FromText(Text), "t", Styles(), {});
  const std::string Want = Whole(*Document);
  const auto WriteUnderLimit = [&] {
    // What the process has mapped now, and 4 MiB more: less than a stack.
    unsigned long Pages = 0;
    if (FILE* Statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(Statm, "%lu", &Pages) != 1) Pages = 0;
      std::fclose(Statm);
    }
    if (Pages == 0) std::_Exit(3);
    const rlim_t Bytes = Pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (rlim_t{4} << 20);
    const rlimit Limit{Bytes, Bytes};
    ::setrlimit(RLIMIT_AS, &Limit);
    bool Refused = false;
    try {
      std::thread Probe([] {});
      Probe.join();
    } catch (const std::system_error&) {
      Refused = true;
    }
    if (!Refused) std::_Exit(4); // the limit leaves room for a thread: no test
    std::_Exit(InPieces(*Document, 4, 4096) == Want ? 0 : 2);
  };
  EXPECT_EXIT(WriteUnderLimit(), testing::ExitedWithCode(0), "");
}

TEST(PlacedPiecesDeathTest, AFileSizeLimitBelowTheStepAheadStillFits) {
  std::string Text;
  while (Text.size() < (std::size_t{1} << 20)) Text += "procedure P; begin Writeln('line'); end;\n";
  const std::unique_ptr<TDocumentWriter> Document = HtmlDocument(TSourceText::FromText(Text), "t", Styles(), {});
  const std::string Want = Whole(*Document);
  TTempFolder Folder;
  const std::string Path = Folder.File("limited.html");
  const auto WriteUnderLimit = [&] {
    std::signal(SIGXFSZ, SIG_DFL);
    const rlimit Limit{Want.size() + 4096, Want.size() + 4096};
    ::setrlimit(RLIMIT_FSIZE, &Limit);
    TReplaceFile Out(Path);
    TFileSink Sink(Out.Fd(), Path, true);
    if (!Sink.Placement()) std::_Exit(3);
    WriteInPieces(*Document, Sink, 4, 65536);
    Out.Commit();
    std::_Exit(0);
  };
  EXPECT_EXIT(WriteUnderLimit(), testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadBytes(Path), Want);
}

} // namespace
