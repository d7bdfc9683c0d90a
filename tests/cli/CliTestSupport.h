#pragma once
// Running the real tintwell-export binary from the tests, in scratch folders.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "export/DocumentOptions.h"
#include "styles/TokenStyles.h"
#include "tokenizer/DelphiParse.h"

struct TRunResult {
  int Exit = -1;        // exit status; 128 + signal number when killed
  std::string Out;      // standard output
  std::string Err;      // standard error
};

struct TRunOptions {
  // Added to (or replacing in) the environment. TINTWELL_SETTINGS is pointed
  // at a file that does not exist unless a test sets it, so that no settings
  // file of the machine leaks into the results.
  std::map<std::string, std::string> Env;
  std::vector<std::string> Unset;          // removed from the environment
  std::optional<std::filesystem::path> WorkDir;
  std::optional<long> FileSizeLimit;       // RLIMIT_FSIZE, with SIGXFSZ ignored
  bool StderrIsTerminal = false;           // a pseudo-terminal as standard error
  std::optional<std::string> StdoutFile;   // standard output opened on this file
  std::optional<std::string> Program;      // another copy of the exporter
};

// Runs TW_EXPORTER (or Options.Program) with Args and waits for it.
TRunResult RunExporter(const std::vector<std::string>& Args, const TRunOptions& Options = {});

// A fresh folder, removed with everything in it when the object goes.
class TTempDir {
public:
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  const std::filesystem::path& Path() const { return FPath; }
  std::filesystem::path operator/(const std::string& Rel) const { return FPath / Rel; }
  // Creates missing folders; returns the full path.
  std::filesystem::path Write(const std::string& Rel, const std::string& Bytes) const;

private:
  std::filesystem::path FPath;
};

std::string ReadBytes(const std::filesystem::path& Path);
// Every regular file below Root, as paths relative to it, sorted.
std::vector<std::string> FilesBelow(const std::filesystem::path& Root);

// What the core writers produce for the file at Path, computed in-process.
std::string ExpectedHtml(const std::filesystem::path& Path, const std::string& Title,
                         const TStyleTable& Styles, const TDocumentOptions& Options = {});
std::string ExpectedRtf(const std::filesystem::path& Path, const TStyleTable& Styles);

// A unit that holds every kind of token, an asm block, a comment over
// several lines, tabs and bytes above 127.
extern const char* const SampleSource;
