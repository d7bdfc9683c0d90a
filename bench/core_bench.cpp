// Throughput of the core on real Pascal: the tokenizer alone, each writer
// over text already in memory, and whole exports (read the file, tokenize,
// write), all over one TSourceText buffer per file and TTokenView. Every
// figure is bytes of source per second.
//
// The corpus is a file or folder given as the first argument or in
// TINTWELL_BENCH_CORPUS (for example /usr/share/fpcsrc from Debian's
// fpc-source package); folders are searched for Pascal sources (files/Names.h).
// The figures quoted in the commits are of pas20.pas of bench/make_corpus.sh.
// Without one, the sources of tests/data and examples are repeated into
// eight files of about 4 MB in a temporary folder, so the benchmark runs
// anywhere.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <stdexcept>
#include <vector>

#include <stdlib.h>

#include "export/AnsiExport.h"
#include "export/ByteSink.h"
#include "export/HtmlExport.h"
#include "files/Names.h"
#include "export/LatexExport.h"
#include "export/RtfExport.h"
#include "export/TokenList.h"
#include "tokenizer/Tokenizer.h"
#include "tokenizer/SourceEncoding.h"
#include "tokenizer/LoadSource.h"
#include "tokenizer/SourceReferences.h"
#include "tokenizer/UnitStructure.h"

namespace fs = std::filesystem;

namespace {

struct TCorpus {
  std::vector<std::string> Paths; // the files, for the benchmarks that read them
  std::vector<TSourceText> Sources; // their text, for those that start from memory
  std::int64_t Bytes = 0;         // source bytes of one pass, line breaks included
  std::string Description;
  std::string TempDir; // holds a generated corpus; removed at exit

  ~TCorpus() {
    if (!TempDir.empty()) fs::remove_all(TempDir);
  }
};

TCorpus Corpus;

// Accepts every byte and remembers only how many: the writers' cost without
// the cost of storing their output.
class TCountingSink : public TByteSink {
public:
  std::int64_t Count = 0;

protected:
  void Deliver(std::string_view Bytes) override { Count += static_cast<std::int64_t>(Bytes.size()); }
};

std::vector<std::string> FindSources(const fs::path& Root) {
  std::vector<std::string> Paths;
  if (fs::is_regular_file(Root)) return {Root.string()};
  for (auto It = fs::recursive_directory_iterator(Root, fs::directory_options::skip_permission_denied);
       It != fs::recursive_directory_iterator(); ++It)
    if (It->is_regular_file() && IsPascalSourceName(It->path().native())) Paths.push_back(It->path().string());
  std::sort(Paths.begin(), Paths.end());
  return Paths;
}

std::int64_t SizeOf(const TSourceText& Source) {
  return static_cast<std::int64_t>(Source.TextBytes() + Source.LineCount());
}

void LoadCorpus(const std::string& Given) {
  if (!Given.empty()) {
    Corpus.Paths = FindSources(Given);
    for (const auto& Path : Corpus.Paths) {
      try {
        Corpus.Sources.push_back(LoadSource(Path));
      } catch (const EFileError& Error) {
        std::fprintf(stderr, "%s\n", Error.what());
        Corpus.Sources.emplace_back();
      }
      Corpus.Bytes += SizeOf(Corpus.Sources.back());
    }
    Corpus.Description = Given + ": " + std::to_string(Corpus.Paths.size()) + " files";
  } else {
    const fs::path Root = fs::path(__FILE__).parent_path().parent_path();
    std::vector<std::string> Seeds = FindSources(Root / "tests" / "data");
    for (const auto& Path : FindSources(Root / "examples")) Seeds.push_back(Path);
    std::string Seed;
    for (const auto& Path : Seeds) {
      const TSourceText Source = LoadSource(Path);
      for (std::size_t Line = 0; Line < Source.LineCount(); ++Line) Seed.append(Source.Line(Line)).push_back('\n');
    }
    if (Seed.empty()) throw std::runtime_error("no sources found under " + Root.string());
    // Eight files of about 4 MB each, written to a temporary folder so that
    // the whole-export benchmarks read real files of a realistic size.
    char Template[] = "/tmp/tintwell_bench_XXXXXX";
    if (!mkdtemp(Template)) throw std::runtime_error("cannot create a temporary folder");
    Corpus.TempDir = Template;
    for (int File = 0; File < 8; ++File) {
      std::string Text;
      while (Text.size() < (4u << 20)) Text += Seed;
      const std::string Path = Corpus.TempDir + "/corpus" + std::to_string(File) + ".pas";
      std::ofstream(Path, std::ios::binary) << Text;
      Corpus.Paths.push_back(Path);
      Corpus.Sources.push_back(TSourceText::FromText(Text));
      Corpus.Bytes += SizeOf(Corpus.Sources.back());
    }
    Corpus.Description = "generated from " + std::to_string(Seeds.size()) + " files in tests/data and examples";
  }
  std::fprintf(stderr, "corpus: %s, %.1f MB\n", Corpus.Description.c_str(), Corpus.Bytes / 1e6);
}

void BM_Tokenize(benchmark::State& State) {
  std::int64_t Tokens = 0;
  for (auto _ : State) {
    for (const TSourceText& Text : Corpus.Sources) {
      TTokenizer Parser(Text);
      TTokenView Token;
      do {
        Parser.NextToken(Token);
        ++Tokens;
      } while (!Parser.Eof());
      benchmark::DoNotOptimize(Token.Kind);
    }
  }
  State.SetBytesProcessed(State.iterations() * Corpus.Bytes);
  State.counters["tokens/s"] = benchmark::Counter(static_cast<double>(Tokens), benchmark::Counter::kIsRate);
}

// The stream in batches, as the writers read it. The modern syntax's
// figure includes its UTF-8 check of each whole text.
// ByName: the modern syntax in the dialect each file's name gives it, as
// the exporter reads it (Free Pascal's nesting comments in .pp files).
void BM_TokenizeBatch(benchmark::State& State, TSyntax Syntax, bool ByName) {
  std::int64_t Tokens = 0;
  TTokenView Batch[64];
  std::vector<TSourceText> Sources;
  for (std::size_t I = 0; I < Corpus.Sources.size(); ++I)
    Sources.push_back(Corpus.Sources[I].WithSyntax(Syntax).WithDialect(
        ByName ? DialectForPath(Corpus.Paths[I], TDialectChoice::Auto) : TDialectState{}));
  for (auto _ : State) {
    for (const TSourceText& Source : Sources) {
      TTokenizer Parser(Source);
      while (const std::size_t Count = Parser.NextTokens(Batch, std::size(Batch))) {
        Tokens += static_cast<std::int64_t>(Count);
        benchmark::DoNotOptimize(Batch[Count - 1].Kind);
      }
    }
  }
  State.SetBytesProcessed(State.iterations() * Corpus.Bytes);
  State.counters["tokens/s"] = benchmark::Counter(static_cast<double>(Tokens), benchmark::Counter::kIsRate);
}

void BM_Load(benchmark::State& State) {
  std::int64_t Bytes = 0;
  for (auto _ : State)
    for (const auto& Path : Corpus.Paths) Bytes += SizeOf(LoadSource(Path));
  State.SetBytesProcessed(Bytes);
}

// The structure scanner alone, over token streams read beforehand (a
// corpus of up to 64 MB, whose streams fit in memory); bytes are the
// sources'.
void BM_StructureScan(benchmark::State& State) {
  if (Corpus.Bytes > 64'000'000) {
    State.SkipWithError("the corpus is over 64 MB; Structure/Source measures it with the tokenizer");
    return;
  }
  std::vector<std::vector<TTokenView>> Streams(Corpus.Sources.size());
  for (std::size_t I = 0; I < Corpus.Sources.size(); ++I) ReadAllTokens(Corpus.Sources[I], Streams[I]);
  std::int64_t Items = 0;
  for (auto _ : State) {
    for (const std::vector<TTokenView>& Tokens : Streams) {
      const TUnitStructure Structure = ScanStructure(Tokens);
      Items += static_cast<std::int64_t>(Structure.Items().size());
    }
  }
  State.SetBytesProcessed(State.iterations() * Corpus.Bytes);
  State.counters["items/s"] = benchmark::Counter(static_cast<double>(Items), benchmark::Counter::kIsRate);
}

// Tokenizing and scanning, from text in memory: what the viewer and the
// tags writer pay (set against Tokenize/Batch for the scan's share).
void BM_StructureSource(benchmark::State& State) {
  std::int64_t Items = 0;
  for (auto _ : State)
    for (const TSourceText& Source : Corpus.Sources) Items += static_cast<std::int64_t>(ScanStructure(Source).Items().size());
  State.SetBytesProcessed(State.iterations() * Corpus.Bytes);
  State.counters["items/s"] = benchmark::Counter(static_cast<double>(Items), benchmark::Counter::kIsRate);
}

// Decoding a whole text at load, from memory: the corpus as UTF-16 LE with
// its byte order mark (each byte taken as the character of that number),
// and as it stands under Windows-1251. Bytes of source per second, as the
// 8-bit text counts them. Threads: how many decode parts of a large text.
void BM_Decode(benchmark::State& State, bool Utf16, unsigned Threads) {
  std::vector<std::string> Inputs;
  for (const TSourceText& Source : Corpus.Sources) {
    const std::string_view Text(Source.Data(), Source.Size());
    if (!Utf16) {
      Inputs.emplace_back(Text);
      continue;
    }
    std::string Wide = "\xFF\xFE";
    for (const char Byte : Text) {
      Wide += Byte;
      Wide += '\0';
    }
    Inputs.push_back(std::move(Wide));
  }
  const TSourceEncoding* Named = Utf16 ? nullptr : FindSourceEncoding("windows-1251");
  for (auto _ : State)
    for (const std::string& Input : Inputs)
      benchmark::DoNotOptimize(DecodeSource(Input, Named, TSourceText::Padding, Threads).Size);
  State.SetBytesProcessed(State.iterations() * Corpus.Bytes);
}

// The formats the exporter writes; HtmlNumbered is -n --anchors, the page
// with the most markup per line.
enum class TFormat { Html, Rtf, HtmlNumbered, Ansi, Ansi256, Latex, Tokens };

template <TFormat Format>
void WriteOne(const TSourceText& Text, TByteSink& Out) {
  if constexpr (Format == TFormat::Html) {
    WriteHtml(Text, Out, "bench.pas", DefaultStyles());
  } else if constexpr (Format == TFormat::Rtf) {
    WriteRtf(Text, Out, DefaultStyles());
  } else if constexpr (Format == TFormat::HtmlNumbered) {
    TDocumentOptions Options;
    Options.LineNumbers = true;
    WriteHtml(Text, Out, "bench.pas", DefaultStyles(), Options);
  } else if constexpr (Format == TFormat::Ansi) {
    WriteAnsi(Text, Out, DefaultStyles(), TAnsiColors::TrueColor);
  } else if constexpr (Format == TFormat::Ansi256) {
    WriteAnsi(Text, Out, DefaultStyles(), TAnsiColors::Xterm256);
  } else if constexpr (Format == TFormat::Latex) {
    WriteLatex(Text, Out, DefaultStyles());
  } else {
    WriteTokenList(Text, Out);
  }
}

// Tokenize and write, from text already in memory.
template <TFormat Format>
void BM_Write(benchmark::State& State) {
  TCountingSink Sink;
  for (auto _ : State)
    for (const TSourceText& Text : Corpus.Sources) WriteOne<Format>(Text, Sink);
  State.SetBytesProcessed(State.iterations() * Corpus.Bytes);
  State.counters["out/in"] = static_cast<double>(Sink.Count) / static_cast<double>(State.iterations() * Corpus.Bytes);
}

// Read each file, tokenize and write: a whole export on one core.
template <TFormat Format>
void BM_Export(benchmark::State& State) {
  TCountingSink Sink;
  std::int64_t Bytes = 0;
  for (auto _ : State) {
    for (const auto& Path : Corpus.Paths) {
      const TSourceText Text = LoadSource(Path);
      Bytes += SizeOf(Text);
      WriteOne<Format>(Text, Sink);
    }
  }
  State.SetBytesProcessed(Bytes);
}

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::string Given;
  if (argc > 1) Given = argv[1];
  else if (const char* Env = std::getenv("TINTWELL_BENCH_CORPUS")) Given = Env;
  try {
    LoadCorpus(Given);
  } catch (const std::exception& Error) {
    std::fprintf(stderr, "core_bench: %s\n", Error.what());
    return 1;
  }
  const auto Ms = benchmark::kMillisecond;
  benchmark::RegisterBenchmark("Tokenize/Source", BM_Tokenize)->Unit(Ms);
  benchmark::RegisterBenchmark("Tokenize/Batch", BM_TokenizeBatch, TSyntax::Classic, false)->Unit(Ms);
  benchmark::RegisterBenchmark("Tokenize/BatchModern", BM_TokenizeBatch, TSyntax::Modern, false)->Unit(Ms);
  benchmark::RegisterBenchmark("Tokenize/BatchModernByName", BM_TokenizeBatch, TSyntax::Modern, true)->Unit(Ms);
  benchmark::RegisterBenchmark("Load/Source", BM_Load)->Unit(Ms);
  benchmark::RegisterBenchmark("Structure/Scan", BM_StructureScan)->Unit(Ms);
  benchmark::RegisterBenchmark("Structure/Source", BM_StructureSource)->Unit(Ms);
  benchmark::RegisterBenchmark("Decode/Utf16", BM_Decode, true, 1)->Unit(Ms);
  benchmark::RegisterBenchmark("Decode/Utf16Parallel", BM_Decode, true, 8)->Unit(Ms)->UseRealTime();
  benchmark::RegisterBenchmark("Decode/Cp1251", BM_Decode, false, 1)->Unit(Ms);
  benchmark::RegisterBenchmark("WriteHtml/Source", BM_Write<TFormat::Html>)->Unit(Ms);
  benchmark::RegisterBenchmark("WriteRtf/Source", BM_Write<TFormat::Rtf>)->Unit(Ms);
  benchmark::RegisterBenchmark("WriteHtmlNumbered/Source", BM_Write<TFormat::HtmlNumbered>)->Unit(Ms);
  benchmark::RegisterBenchmark("WriteAnsi/Source", BM_Write<TFormat::Ansi>)->Unit(Ms);
  benchmark::RegisterBenchmark("WriteAnsi256/Source", BM_Write<TFormat::Ansi256>)->Unit(Ms);
  benchmark::RegisterBenchmark("WriteLatex/Source", BM_Write<TFormat::Latex>)->Unit(Ms);
  benchmark::RegisterBenchmark("WriteTokens/Source", BM_Write<TFormat::Tokens>)->Unit(Ms);
  benchmark::RegisterBenchmark("ExportHtml/Source", BM_Export<TFormat::Html>)->Unit(Ms);
  benchmark::RegisterBenchmark("ExportRtf/Source", BM_Export<TFormat::Rtf>)->Unit(Ms);
  benchmark::RegisterBenchmark("ExportTokens/Source", BM_Export<TFormat::Tokens>)->Unit(Ms);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
