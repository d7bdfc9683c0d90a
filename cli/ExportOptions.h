#pragma once
// The command line of tintwell-export, parsed into plain values. Parsing only
// looks at the words; whether the named files exist is found out later.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/OutputFormats.h"
#include "export/DocumentOptions.h"
#include "tokenizer/Dialect.h"
#include "tokenizer/SourceEncoding.h"
#include "tokenizer/Syntax.h"

// A command line that cannot be carried out as given; exit status 2.
class EUsageError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct TExportOptions {
  const TOutputFormat* Format = &DefaultOutputFormat(); // "-f": a row of cli/OutputFormats.h
  std::optional<std::string> OutputFile;  // "-o"; "-" is standard output
  std::optional<std::string> OutputDir;   // "-d"
  std::optional<std::string> SiteDir;     // "--site": a browsable site of the PATHs (cli/SiteExport.h)
  std::optional<std::string> SettingsFile;
  std::optional<std::string> Scheme;      // "--scheme": a known scheme's key
  std::optional<std::string> Title;
  unsigned Jobs = 0;                      // 0: one per core
  TSyntax Syntax = TSyntax::Classic;      // "--syntax"
  TDialectChoice Dialect = TDialectChoice::Auto; // "--dialect": what modern reads a file without {$mode} as
  // "--encoding": what the inputs without a byte order mark are in; null
  // reads their bytes as UTF-8 when valid, else as Windows-1252.
  const TSourceEncoding* Encoding = nullptr;
  bool KeepExtension = false;             // "--keep-extension": -d names x.pas x.pas.html
  bool FollowLinks = false;               // "--follow-links": --site publishes links that lead out of its trees
  // "--unit-path DIR[:DIR...]" (given again: more folders): folders of the
  // --site trees that decide, in this order, between files of one unit name.
  std::vector<std::string> UnitPath;
  bool Quiet = false;
  bool ShowHelp = false;
  bool ShowVersion = false;
  std::vector<std::string> Paths;         // "-" is standard input

  // Layout of the written document (cli/LayoutOptions.h).
  TDocumentOptions Document;
  bool PrintStyle = false;                // the HTML style sheet alone, no input
  unsigned LayoutGiven = 0;               // bits of TLayoutOption given
};

// The layout options, for telling which were given.
enum TLayoutOption : unsigned {
  loLineNumbers = 1u << 0,
  loLineStart = 1u << 1,
  loAnchors = 1u << 2,
  loFragment = 1u << 3,
  loInlineStyles = 1u << 4,
  loPrintStyle = 1u << 5,
  loFont = 1u << 6,
  loFontSize = 1u << 7,
  loBackgrounds = 1u << 8,
  loTabWidth = 1u << 9,
  loNoHiddenMarks = 1u << 10,
  loClassPrefix = 1u << 11,
  loLines = 1u << 12,
  loMarkLines = 1u << 13,
};

// Args excludes the program name. Throws EUsageError for unknown options,
// missing or malformed values, and combinations that make no sense
// (-o with -d, --scheme with --settings, several inputs without -d except
// for tags and outline, which gather them into one output) and for a
// scheme or encoding name that names none. No PATH at all reads standard
// input when InputIsTerminal is false (Paths becomes {"-"}) and is an error
// when it is true, since a person at a terminal has most likely forgotten
// the file.
// With --help or --version nothing else is checked.
TExportOptions ParseCommandLine(const std::vector<std::string_view>& Args, bool InputIsTerminal = true);

std::string HelpText();
std::string VersionText();
