#pragma once
// Running the real tintwell-export binary from the tests, in scratch folders.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "export/DocumentOptions.h"
#include "styles/TokenStyles.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"
#include "tokenizer/Tokenizer.h"

struct TRunResult {
  int Exit = -1;        // exit status; 128 + signal number when killed
  std::string Out;      // standard output
  std::string Err;      // standard error
};

// What the program finds as its standard input.
enum class TStdin {
  Null,      // /dev/null
  Bytes,     // a pipe fed with TRunOptions::StdinBytes, then closed
  Terminal,  // a pseudo-terminal
  Closed,    // no descriptor 0 at all
};

struct TRunOptions {
  // Added to (or replacing in) the environment. TINTWELL_SETTINGS is pointed
  // at a file that does not exist unless a test sets it, so that no settings
  // file of the machine leaks into the results.
  std::map<std::string, std::string> Env;
  std::vector<std::string> Unset;          // removed from the environment
  std::optional<std::filesystem::path> WorkDir;
  std::optional<long> FileSizeLimit;       // RLIMIT_FSIZE, with SIGXFSZ ignored
  std::optional<long> AddressSpaceLimit;   // RLIMIT_AS in bytes, as ulimit -v sets it
  bool StderrIsTerminal = false;           // a pseudo-terminal as standard error
  std::optional<std::string> StdoutFile;   // standard output opened on this file
  std::optional<std::string> Program;      // another copy of the exporter
  TStdin Stdin = TStdin::Null;
  std::string StdinBytes;
};

// Runs TW_EXPORTER (or Options.Program) with Args and waits for it.
TRunResult RunExporter(const std::vector<std::string>& Args, const TRunOptions& Options = {});

// Every regular file below Root, as paths relative to it, sorted.
std::vector<std::string> FilesBelow(const std::filesystem::path& Root);

// What the core writers produce for the file at Path, computed in-process,
// in the dialect its name gives it.
std::string ExpectedHtml(const std::filesystem::path& Path, const std::string& Title,
                         const TStyleTable& Styles, const TDocumentOptions& Options = {},
                         TSyntax Syntax = TSyntax::Classic);
std::string ExpectedHtml(const std::filesystem::path& Path, const std::string& Title,
                         const TStyleTable& Styles, TSyntax Syntax);
std::string ExpectedRtf(const std::filesystem::path& Path, const TStyleTable& Styles,
                        TSyntax Syntax = TSyntax::Classic);

// A unit that holds every kind of token, an asm block, a comment over
// several lines, tabs and bytes above 127.
extern const char* const SampleSource;
