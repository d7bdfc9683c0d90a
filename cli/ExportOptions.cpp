#include "cli/ExportOptions.h"

#include <charconv>

#include "styles/ColorSchemes.h"
#include "tokenizer/PascalFiles.h"

#ifndef TW_VERSION
#define TW_VERSION "unknown"
#endif

namespace {

TOutputFormat ParseFormat(std::string_view Value) {
  if (Value == "html") return TOutputFormat::Html;
  if (Value == "rtf") return TOutputFormat::Rtf;
  if (Value == "tokens") return TOutputFormat::Tokens;
  throw EUsageError("unknown format '" + std::string(Value) + "' (use html, rtf or tokens)");
}

unsigned ParseJobs(std::string_view Value) {
  unsigned Jobs = 0;
  const char* End = Value.data() + Value.size();
  auto [Ptr, Ec] = std::from_chars(Value.data(), End, Jobs);
  if (Ec != std::errc() || Ptr != End || Jobs == 0 || Jobs > 1024)
    throw EUsageError("-j needs a number of jobs from 1 to 1024, not '" + std::string(Value) + "'");
  return Jobs;
}

// Options that take a value, in every spelling the command line accepts.
enum class TValueOption { Format, Output, Dir, Settings, Scheme, Title, Jobs };

struct TOptionName {
  std::string_view Name;
  TValueOption Option;
};

constexpr TOptionName ShortValueOptions[] = {
    {"-f", TValueOption::Format}, {"-o", TValueOption::Output},
    {"-d", TValueOption::Dir},    {"-j", TValueOption::Jobs},
};
constexpr TOptionName LongValueOptions[] = {
    {"--settings", TValueOption::Settings},
    {"--scheme", TValueOption::Scheme},
    {"--title", TValueOption::Title},
};

void Store(TExportOptions& Options, TValueOption Option, std::string_view Name,
           std::string_view Value) {
  auto Once = [&](std::optional<std::string>& Slot) {
    if (Slot) throw EUsageError(std::string(Name) + " given twice");
    Slot = std::string(Value);
  };
  const bool IsPath = Option == TValueOption::Output || Option == TValueOption::Dir ||
                      Option == TValueOption::Settings;
  if (IsPath && Value.empty()) throw EUsageError(std::string(Name) + " needs a non-empty path");
  switch (Option) {
  case TValueOption::Format: Options.Format = ParseFormat(Value); break;
  case TValueOption::Output: Once(Options.OutputFile); break;
  case TValueOption::Dir: Once(Options.OutputDir); break;
  case TValueOption::Settings: Once(Options.SettingsFile); break;
  case TValueOption::Scheme:
    if (!FindColorScheme(Value))
      throw EUsageError("unknown scheme '" + std::string(Value) + "' (use " + ColorSchemeKeys() + ")");
    Once(Options.Scheme);
    break;
  case TValueOption::Title: Once(Options.Title); break;
  case TValueOption::Jobs: Options.Jobs = ParseJobs(Value); break;
  }
}

void CheckCombination(const TExportOptions& Options) {
  if (Options.Paths.empty()) throw EUsageError("no input files");
  if (Options.OutputFile && Options.OutputDir) throw EUsageError("-o and -d cannot be used together");
  if (Options.Scheme && Options.SettingsFile)
    throw EUsageError("--scheme and --settings cannot be used together");
  if (Options.Paths.size() > 1 && !Options.OutputDir)
    throw EUsageError("several inputs need -d DIR for their outputs");
}

} // namespace

TExportOptions ParseCommandLine(const std::vector<std::string_view>& Args) {
  TExportOptions Options;
  bool OptionsEnded = false;
  for (std::size_t i = 0; i < Args.size(); ++i) {
    const std::string_view Arg = Args[i];
    if (OptionsEnded || Arg.size() < 2 || Arg[0] != '-') {
      Options.Paths.emplace_back(Arg);
      continue;
    }
    if (Arg == "--") { OptionsEnded = true; continue; }
    if (Arg == "--help" || Arg == "-h") { Options.ShowHelp = true; continue; }
    if (Arg == "--version") { Options.ShowVersion = true; continue; }
    if (Arg == "-q") { Options.Quiet = true; continue; }

    auto NextValue = [&](std::string_view Name) -> std::string_view {
      if (i + 1 >= Args.size()) throw EUsageError(std::string(Name) + " needs a value");
      return Args[++i];
    };
    bool Known = false;
    for (const TOptionName& Short : ShortValueOptions) {
      if (Arg.substr(0, 2) != Short.Name) continue;
      // "-j8" as well as "-j 8".
      std::string_view Value = Arg.size() > 2 ? Arg.substr(2) : NextValue(Short.Name);
      Store(Options, Short.Option, Short.Name, Value);
      Known = true;
      break;
    }
    for (const TOptionName& Long : LongValueOptions) {
      if (Known) break;
      if (Arg == Long.Name) {
        Store(Options, Long.Option, Long.Name, NextValue(Long.Name));
        Known = true;
      } else if (Arg.size() > Long.Name.size() && Arg.substr(0, Long.Name.size()) == Long.Name &&
                 Arg[Long.Name.size()] == '=') {
        Store(Options, Long.Option, Long.Name, Arg.substr(Long.Name.size() + 1));
        Known = true;
      }
    }
    if (!Known) throw EUsageError("unknown option '" + std::string(Arg) + "'");
  }
  if (Options.ShowHelp || Options.ShowVersion) return Options;
  CheckCombination(Options);
  return Options;
}

std::string_view OutputExtension(TOutputFormat Format) {
  switch (Format) {
  case TOutputFormat::Html: return ".html";
  case TOutputFormat::Rtf: return ".rtf";
  case TOutputFormat::Tokens: return ".tokens";
  }
  return ".html";
}

namespace {

// ".pas .pp .inc ...": the names a folder walk takes.
std::string ExtensionList() {
  std::string List;
  for (const std::string_view Extension : PascalExtensions) {
    if (!List.empty()) List += ' ';
    List += Extension;
  }
  return List;
}

} // namespace

std::string HelpText() {
  return "Usage: tintwell-export [-f html|rtf|tokens] [-o FILE | -d DIR]\n"
         "                       [--settings FILE | --scheme NAME] [--title TEXT] [-j N] [-q]\n"
         "                       PATH...\n"
         "Converts Delphi (Object Pascal) sources into highlighted HTML pages or RTF\n"
         "documents, or lists their tokens.\n"
         "\n"
         "  -f html|rtf|tokens  output format (default: html); tokens writes one line\n"
         "                      per token: LINE<TAB>COLUMN<TAB>KIND<TAB>TEXT\n"
         "  -o FILE             write the one input's output to FILE (- for standard\n"
         "                      output, the default for a single input)\n"
         "  -d DIR              write one output per input into DIR, named like the input\n"
         "                      with the extension .html, .rtf or .tokens; a folder among\n"
         "                      the PATHs is searched for " + ExtensionList() + "\n"
         "                      files (any letter case) and its tree is mirrored in DIR\n"
         "  --settings FILE     take the colors from this settings file instead of the\n"
         "                      viewer's (the built-in colors when the viewer has none)\n"
         "  --scheme NAME       take the colors of a color scheme of the viewer's View\n"
         "                      menu instead: " + ColorSchemeKeys() + "\n"
         "  --title TEXT        HTML page title (default: the input's file name)\n"
         "  -j N                convert N files at a time (default: one per core)\n"
         "  -q                  no progress line\n"
         "  -h, --help          show this help and exit\n"
         "  --version           show the version and exit\n"
         "\n"
         "Exit status: 0 when every file was converted, 1 when any file failed,\n"
         "2 for a command line that cannot be carried out.\n";
}

std::string VersionText() { return "tintwell-export (Tintwell) " TW_VERSION "\n"; }
