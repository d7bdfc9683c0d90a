// The line view on a million-line document: filling it through the tokenizer
// and painting one screen at the top, the middle and the end.
//
// The source is real Pascal: every .pas/.pp/.inc file under
// $TINTWELL_BENCH_SOURCE, else /usr/share/fpcsrc (Debian's fpc-source), read
// in name order and repeated until there are a million lines. Without either
// folder the project's own examples/ and tests/data/ serve.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "files/Names.h"
#include "styles/TokenStyles.h"
#include "tokenizer/Tokenizer.h"
#include "tokenizer/LoadSource.h"
#include "view/SourceView.h"
#include "view/Highlight.h"
#include "view/TextSearch.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t DocumentLines = 1000000;
constexpr int ScreenWidth = 1200;
constexpr int ScreenHeight = 900;

std::vector<fs::path> SourceFiles(const fs::path& Root) {
  std::vector<fs::path> Files;
  std::error_code Error;
  for (fs::recursive_directory_iterator It(Root, fs::directory_options::skip_permission_denied, Error),
       End;
       It != End; It.increment(Error)) {
    if (Error) break;
    if (It->is_regular_file(Error) && IsPascalSourceName(It->path().native()))
      Files.push_back(It->path());
  }
  std::sort(Files.begin(), Files.end());
  return Files;
}

// Lines copied from the top to the middle and the end: more than a screen.
constexpr std::size_t Screen = 200;

struct TDocument {
  TStrings Lines;     // assembled line by line, then
  TSourceText Source; // the document as the window holds it
  std::size_t Bytes = 0;
  std::string Origin;
};

const TDocument& Document() {
  static const TDocument Doc = [] {
    TDocument D;
    std::vector<fs::path> Files;
    if (const char* Env = std::getenv("TINTWELL_BENCH_SOURCE"); Env && *Env) {
      Files = SourceFiles(Env);
      D.Origin = Env;
    }
    if (Files.empty() && fs::is_directory("/usr/share/fpcsrc")) {
      Files = SourceFiles("/usr/share/fpcsrc");
      D.Origin = "/usr/share/fpcsrc";
    }
    if (Files.empty()) {
      // The build names sources by absolute path: bench/ sits in the project.
      const fs::path Project = fs::path(__FILE__).parent_path().parent_path();
      for (const char* Folder : {"examples", "tests/data"}) {
        const auto Found = SourceFiles(Project / Folder);
        Files.insert(Files.end(), Found.begin(), Found.end());
      }
      D.Origin = "the project's examples and test data (repeated)";
    }
    for (std::size_t Before = ~std::size_t(0); D.Lines.size() < DocumentLines &&
                                                D.Lines.size() != Before;) {
      Before = D.Lines.size(); // a pass that adds nothing ends the repeats
      for (const fs::path& File : Files) {
        TStrings Lines;
        try {
          Lines = LoadSource(File.string()).ToLines();
        } catch (const EFileError&) {
          continue;
        }
        for (std::string& Line : Lines) {
          if (D.Lines.size() == DocumentLines) break;
          D.Bytes += Line.size();
          D.Lines.push_back(std::move(Line));
        }
        if (D.Lines.size() == DocumentLines) break;
      }
    }
    // The screens measured at the middle and the end hold the same text as
    // the first one, so that only the position differs between them.
    if (D.Lines.size() >= 3 * Screen) {
      for (const std::size_t At : {D.Lines.size() / 2, D.Lines.size() - Screen})
        for (std::size_t Line = 0; Line < Screen; ++Line) {
          D.Bytes += D.Lines[Line].size();
          D.Bytes -= D.Lines[At + Line].size();
          D.Lines[At + Line] = D.Lines[Line];
        }
    }
    D.Source = TSourceText(D.Lines);
    std::fprintf(stderr, "document: %zu lines, %zu bytes, from %s\n", D.Lines.size(), D.Bytes,
                 D.Origin.c_str());
    return D;
  }();
  return Doc;
}

std::unique_ptr<TSourceView> NewView() {
  auto View = std::make_unique<TSourceView>();
  View->setFrameShape(QFrame::NoFrame);
  View->resize(ScreenWidth, ScreenHeight);
  View->SetShowLineNums(true);
  View->show();
  QApplication::processEvents();
  return View;
}

void BM_Fill(benchmark::State& State) {
  const TDocument& Doc = Document();
  const TStyleTable Styles = DefaultStyles();
  auto View = NewView();
  for (auto _ : State) HighlightLines(*View, Doc.Source, Styles);
  State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations() * Doc.Bytes));
  State.counters["lines"] = static_cast<double>(View->GetLineCount());
  State.counters["runs"] = static_cast<double>(View->BlockCount());
  State.counters["source_bytes"] = static_cast<double>(Doc.Bytes);
  State.counters["store_bytes"] = static_cast<double>(View->MemoryBytes());
  State.counters["store_per_source"] =
      static_cast<double>(View->MemoryBytes()) / static_cast<double>(Doc.Bytes);
}
BENCHMARK(BM_Fill)->Unit(benchmark::kMillisecond)->Iterations(3);

// The tokenizer alone, for comparison: the part of the fill that is not the
// view's.
void BM_TokenizeOnly(benchmark::State& State) {
  const TDocument& Doc = Document();
  std::size_t Tokens = 0;
  for (auto _ : State) {
    TTokenizer Parser(Doc.Source);
    TTokenView Token;
    do {
      Parser.NextToken(Token);
      ++Tokens;
    } while (!Parser.Eof());
  }
  benchmark::DoNotOptimize(Tokens);
  State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations() * Doc.Bytes));
}
BENCHMARK(BM_TokenizeOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

// The store alone: the same runs replayed from a compact list of token
// positions, without the tokenizer.
void BM_FillStoreOnly(benchmark::State& State) {
  const TDocument& Doc = Document();
  const TStyleTable Styles = DefaultStyles();
  struct TPiece {
    std::uint32_t Line;
    std::uint32_t Column;
    std::uint32_t Length;
    std::int32_t Style; // -1: end of line
  };
  std::vector<TPiece> Pieces;
  {
    TTokenizer Parser(Doc.Source);
    TTokenView Token;
    do {
      Parser.NextToken(Token);
      Pieces.push_back({static_cast<std::uint32_t>(Token.Line),
                        static_cast<std::uint32_t>(Token.Column - 1),
                        static_cast<std::uint32_t>(Token.Text.size()),
                        Token.Kind == tkEndOfLine ? -1 : StyleOfKind(Token.Kind)});
    } while (!Parser.Eof());
  }
  auto View = NewView();
  for (auto _ : State) {
    View->Clear();
    View->Reserve(Doc.Bytes, Doc.Lines.size());
    for (const TPiece& P : Pieces) {
      if (P.Style < 0) {
        View->EndLine();
        continue;
      }
      const TTokenStyle& S = Styles[static_cast<std::size_t>(P.Style)];
      View->AddFmtBlock(std::string_view(Doc.Lines[P.Line]).substr(P.Column, P.Length), S.FgColor,
                        S.BkColor, S.Bold, S.Italic);
    }
    View->ResetView();
  }
  State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations() * Doc.Bytes));
}
BENCHMARK(BM_FillStoreOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

// Built once and shared by the paint benchmarks; main drops it before the
// application object goes.
std::unique_ptr<TSourceView> SharedView;
std::unique_ptr<TSourceView> LongLinesView;

TSourceView& FilledView() {
  if (!SharedView) {
    SharedView = NewView();
    HighlightLines(*SharedView, Document().Source, DefaultStyles());
  }
  return *SharedView;
}

// The first line of the screen at the top (0), the middle (50) or the end
// (100): where the copies of the first lines are.
int TopFor(int Lines, std::int64_t Where) {
  if (Where == 0 || Lines < static_cast<int>(3 * Screen)) return 0;
  return Where == 50 ? Lines / 2 : Lines - static_cast<int>(Screen);
}

// The thumb reaches multiples of 2^shift; single lines do the rest.
void ScrollTo(TSourceView& View, int Top) {
  View.ResetView();
  View.VScroll(SB_THUMBTRACK, Top >> View.VertShift());
  while (View.TopLine() < Top && View.VScroll(SB_LINEDOWN)) {
  }
}

// Paints the whole viewport into an image at a fraction of the document.
void BM_PaintScreen(benchmark::State& State) {
  TSourceView& View = FilledView();
  const int Lines = View.GetLineCount();
  ScrollTo(View, TopFor(Lines, State.range(0)));
  QImage Image(View.viewport()->size(), QImage::Format_RGB32);
  for (auto _ : State) {
    View.viewport()->render(&Image);
    benchmark::DoNotOptimize(Image.constBits());
  }
  State.counters["top_line"] = View.TopLine();
  State.counters["visible_lines"] = View.VisibleLines();
}
BENCHMARK(BM_PaintScreen)->Arg(0)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

// The same screens scrolled 20 characters to the right.
void BM_PaintScreenScrolledRight(benchmark::State& State) {
  TSourceView& View = FilledView();
  const int Lines = View.GetLineCount();
  ScrollTo(View, TopFor(Lines, State.range(0)));
  View.HScroll(SB_THUMBTRACK, (20 * View.CharWidth()) >> View.HorzShift());
  QImage Image(View.viewport()->size(), QImage::Format_RGB32);
  for (auto _ : State) {
    View.viewport()->render(&Image);
    benchmark::DoNotOptimize(Image.constBits());
  }
}
BENCHMARK(BM_PaintScreenScrolledRight)->Arg(0)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

// Lines of one huge token each (200 KB comments): a screen at the left and
// at the right end of them costs no more than a screen of short lines.
void BM_PaintLongLines(benchmark::State& State) {
  if (!LongLinesView) {
    LongLinesView = NewView();
    TStrings Lines;
    for (int Line = 0; Line < 100; ++Line)
      Lines.push_back("{ " + std::string(200000, static_cast<char>('a' + Line % 26)) + " } x := 1;");
    HighlightLines(*LongLinesView, TSourceText(Lines), DefaultStyles());
  }
  TSourceView* View = LongLinesView.get();
  View->ResetView();
  if (State.range(0) != 0) View->HScroll(SB_THUMBTRACK, 0x7FFF);
  QImage Image(View->viewport()->size(), QImage::Format_RGB32);
  for (auto _ : State) {
    View->viewport()->render(&Image);
    benchmark::DoNotOptimize(Image.constBits());
  }
  State.counters["horz_offset"] = View->HorzOffset();
}
BENCHMARK(BM_PaintLongLines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A screen with a selection over most of its lines and every "begin" of
// the document given as matches, at the top, the middle and the end.
void BM_PaintScreenSelected(benchmark::State& State) {
  TSourceView& View = FilledView();
  const int Lines = View.GetLineCount();
  ScrollTo(View, TopFor(Lines, State.range(0)));
  const int Top = View.TopLine();
  View.SetSelection({Top + 3, 4}, {Top + View.VisibleLines() - 3, 2});
  View.SetMatches(FindAll(View.Text(), View.LineOffsets(), {"begin", false, false, View.IsUtf8()}), 5);
  QImage Image(View.viewport()->size(), QImage::Format_RGB32);
  for (auto _ : State) {
    View.viewport()->render(&Image);
    benchmark::DoNotOptimize(Image.constBits());
  }
  State.counters["matches"] = static_cast<double>(View.Matches().size());
  View.SetMatches({}, 0);
  View.ClearSelection();
}
BENCHMARK(BM_PaintScreenSelected)->Arg(0)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

// Every match of a common word in the whole document, as the find bar
// counts them: the line starts are gathered too.
void BM_CountMatches(benchmark::State& State) {
  TSourceView& View = FilledView();
  const bool MatchCase = State.range(0) != 0;
  std::size_t Count = 0;
  for (auto _ : State) {
    Count = FindAll(View.Text(), View.LineOffsets(), {"begin", MatchCase, false, View.IsUtf8()}).size();
    benchmark::DoNotOptimize(Count);
  }
  State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations() * View.Text().size()));
  State.SetLabel(MatchCase ? "match case" : "any case");
  State.counters["matches"] = static_cast<double>(Count);
  State.counters["MB"] = static_cast<double>(View.Text().size()) / (1 << 20);
}
BENCHMARK(BM_CountMatches)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A single 100 MB line, plain ASCII (0) or two-byte UTF-8 characters (1),
// with the horizontal thumb dragged to its far end: what one repaint there
// costs. Both should cost about the same.
void BM_DragToTheEndOfAHundredMegabyteLine(benchmark::State& State) {
  const bool Utf8 = State.range(0) != 0;
  auto View = NewView();
  const std::size_t Bytes = std::size_t(100) << 20;
  std::string Line;
  Line.reserve(Bytes);
  while (Line.size() < Bytes) Line += Utf8 ? "\xC3\xA9" : "e";
  View->AddFmtBlock(Line, clBlack, clWhite, false, false);
  View->EndLine();
  View->ResetView();
  QScrollBar* Bar = View->horizontalScrollBar();
  QImage Image(View->viewport()->size(), QImage::Format_RGB32);
  std::int64_t Reached = 0;
  for (auto _ : State) {
    Bar->setSliderDown(true);
    Bar->setSliderPosition(Bar->maximum());
    Bar->setSliderDown(false);
    View->viewport()->render(&Image);
    benchmark::DoNotOptimize(Image.constBits());
    State.PauseTiming();
    Reached = View->HorzOffset();
    View->ResetView();
    State.ResumeTiming();
  }
  State.SetLabel(Utf8 ? "utf-8" : "ascii");
  State.counters["horz_offset"] = static_cast<double>(Reached);
}
BENCHMARK(BM_DragToTheEndOfAHundredMegabyteLine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int Argc, char** Argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(Argc, Argv);
  benchmark::Initialize(&Argc, Argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  SharedView.reset();
  LongLinesView.reset();
  return 0;
}
