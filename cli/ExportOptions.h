#pragma once
// The command line of tintwell-export, parsed into plain values. Parsing only
// looks at the words; whether the named files exist is found out later.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

enum class TOutputFormat { Html, Rtf, Tokens };

// A command line that cannot be carried out as given; exit status 2.
class EUsageError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct TExportOptions {
  TOutputFormat Format = TOutputFormat::Html;
  std::optional<std::string> OutputFile;  // "-o"; "-" is standard output
  std::optional<std::string> OutputDir;   // "-d"
  std::optional<std::string> SettingsFile;
  std::optional<std::string> Scheme;      // "--scheme": a known scheme's key
  std::optional<std::string> Title;
  unsigned Jobs = 0;                      // 0: one per core
  bool Quiet = false;
  bool ShowHelp = false;
  bool ShowVersion = false;
  std::vector<std::string> Paths;
};

// Args excludes the program name. Throws EUsageError for unknown options,
// missing or malformed values, and combinations that make no sense
// (-o with -d, --scheme with --settings, several inputs without -d, no
// input at all) and for a scheme name no scheme has. With --help or
// --version nothing else is checked.
TExportOptions ParseCommandLine(const std::vector<std::string_view>& Args);

// Extension of the output files for -d: ".html", ".rtf" or ".tokens".
std::string_view OutputExtension(TOutputFormat Format);

std::string HelpText();
std::string VersionText();
