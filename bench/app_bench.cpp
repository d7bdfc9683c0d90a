// Opening a 40 MB source in the main window: loading, highlighting the
// first screen and painting it, as the user waits for it after choosing the
// file (the rest is highlighted from the event loop, which these rounds do
// not run; open_bench times that too). The source is the project's
// examples/ and tests/data/ Pascal files repeated to 40 MB.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QFont>
#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "bench/SilentDialogs.h"
#include "styles/TokenStyles.h"
#include "tokenizer/LoadSource.h"
#include "view/SourceView.h"
#include "view/Highlight.h"
#include "view/TextSearch.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t TargetBytes = 40u << 20;

std::string Corpus() {
  std::string Text;
  std::vector<fs::path> Files;
  for (const char* Folder : {TW_SOURCE_DIR "/examples", TW_SOURCE_DIR "/tests/data"}) {
    std::error_code Error;
    for (const auto& Entry : fs::directory_iterator(Folder, Error))
      if (Entry.path().extension() == ".pas") Files.push_back(Entry.path());
  }
  std::sort(Files.begin(), Files.end());
  for (const fs::path& File : Files) {
    std::ifstream In(File, std::ios::binary);
    std::ostringstream S;
    S << In.rdbuf();
    Text += S.str();
  }
  return Text.empty() ? std::string("begin\r\n  x := 1; { note }\r\nend.\r\n") : Text;
}

const std::string& BigFile() {
  static const std::string Path = [] {
    const std::string Piece = Corpus();
    const std::string Name = (fs::temp_directory_path() / "tw_app_bench_40mb.pas").string();
    std::ofstream Out(Name, std::ios::binary);
    for (std::size_t Written = 0; Written < TargetBytes; Written += Piece.size()) Out << Piece;
    return Name;
  }();
  return Path;
}


void OpenFortyMegabytes(benchmark::State& State) {
  const std::string& File = BigFile();
  TSilentDialogs Dialogs;
  TMainForm Window(Dialogs, {});
  Window.resize(1200, 900);
  for (auto _ : State) {
    Window.OpenFile(File);
    const QImage FirstScreen = Window.View()->viewport()->grab().toImage();
    benchmark::DoNotOptimize(FirstScreen.constBits());
  }
  State.counters["MB"] = static_cast<double>(fs::file_size(File)) / (1 << 20);
  State.counters["lines"] = Window.View()->GetLineCount();
  State.counters["view_MB"] = static_cast<double>(Window.View()->MemoryBytes()) / (1 << 20);
}
BENCHMARK(OpenFortyMegabytes)->Unit(benchmark::kMillisecond)->Iterations(5);

// Saving the 40 MB document through the two File menu commands, the save
// dialog answered at once.
class TAnsweringDialogs : public TSilentDialogs {
public:
  explicit TAnsweringDialogs(QString Output) : FOutput(std::move(Output)) {}
  std::optional<QString> GetSaveFileName(QWidget*, const TFileRequest&) override { return FOutput; }

private:
  QString FOutput;
};

void SaveFortyMegabytes(benchmark::State& State) {
  const bool AsHtml = State.range(0) == 0;
  const std::string Output =
      (fs::temp_directory_path() / (AsHtml ? "tw_app_bench.html" : "tw_app_bench.rtf")).string();
  TAnsweringDialogs Dialogs(QString::fromStdString(Output));
  TMainForm Window(Dialogs, {QString::fromStdString(BigFile())});
  for (auto _ : State) (AsHtml ? Window.SaveAsHtmlAction : Window.SaveAsRtfAction)->trigger();
  State.SetLabel(AsHtml ? "html" : "rtf");
  State.counters["out_MB"] = static_cast<double>(fs::file_size(Output)) / (1 << 20);
  fs::remove(Output);
}
BENCHMARK(SaveFortyMegabytes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// The two halves of the wait on their own: reading the file, and filling
// the view through the tokenizer.
void LoadFortyMegabytes(benchmark::State& State) {
  for (auto _ : State) benchmark::DoNotOptimize(LoadSource(BigFile()).LineCount());
}
BENCHMARK(LoadFortyMegabytes)->Unit(benchmark::kMillisecond)->Iterations(5);

void HighlightFortyMegabytes(benchmark::State& State) {
  const TSourceText Source = LoadSource(BigFile());
  TSourceView View;
  View.resize(1200, 900);
  for (auto _ : State) HighlightLines(View, Source, TokenStyles);
}
BENCHMARK(HighlightFortyMegabytes)->Unit(benchmark::kMillisecond)->Iterations(5);

// Copying the whole 40 MB document: Select All, then Copy, which puts the
// plain text, the HTML fragment and the RTF document on the clipboard.
void CopyAllFortyMegabytes(benchmark::State& State) {
  TSilentDialogs Dialogs;
  TMainForm Window(Dialogs, {QString::fromStdString(BigFile())});
  Window.SelectAllAction->trigger();
  for (auto _ : State) {
    Window.CopyAction->trigger();
    QApplication::clipboard()->clear();
  }
  State.counters["lines"] = Window.View()->GetLineCount();
}
BENCHMARK(CopyAllFortyMegabytes)->Unit(benchmark::kMillisecond)->Iterations(3);

// What a paste of each form costs: Copy only takes the selection, and each
// form is made when a program asks for it.
void PasteFormsFortyMegabytes(benchmark::State& State) {
  TSilentDialogs Dialogs;
  TMainForm Window(Dialogs, {QString::fromStdString(BigFile())});
  Window.SelectAllAction->trigger();
  const QString Format = State.range(0) == 0   ? QStringLiteral("text/plain")
                         : State.range(0) == 1 ? QStringLiteral("text/html")
                                               : QStringLiteral("text/rtf");
  qsizetype Bytes = 0;
  for (auto _ : State) {
    Window.CopyAction->trigger();
    Bytes = QApplication::clipboard()->mimeData()->data(Format).size();
    benchmark::DoNotOptimize(Bytes);
  }
  State.SetLabel(Format.toStdString());
  State.counters["out_MB"] = static_cast<double>(Bytes) / (1 << 20);
}
BENCHMARK(PasteFormsFortyMegabytes)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

// Counting every "begin" of the 40 MB document as the find bar does.
void CountMatchesFortyMegabytes(benchmark::State& State) {
  TSilentDialogs Dialogs;
  TMainForm Window(Dialogs, {QString::fromStdString(BigFile())});
  const TSourceView& View = *Window.View();
  std::size_t Count = 0;
  for (auto _ : State) {
    Count = FindAll(View.Text(), View.LineOffsets(), {"begin", false, false, View.IsUtf8()}).size();
    benchmark::DoNotOptimize(Count);
  }
  State.counters["matches"] = static_cast<double>(Count);
}
BENCHMARK(CountMatchesFortyMegabytes)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int Argc, char** Argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The window reads and writes its settings file; keep the bench's own.
  const std::string Settings = (fs::temp_directory_path() / "tw_app_bench.ini").string();
  ::setenv("TINTWELL_SETTINGS", Settings.c_str(), 1);
  QApplication App(Argc, Argv);
  benchmark::Initialize(&Argc, Argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove(BigFile());
  fs::remove(Settings);
  return 0;
}
