#include "cli/ExportOptions.h"

#include "files/Names.h"

#include <charconv>

#include "cli/LayoutOptions.h"
#include "styles/ColorSchemes.h"

#ifndef TW_VERSION
#define TW_VERSION "unknown"
#endif

namespace {

// Every output format: its -f name and the extension of its files for -d.
struct TFormatInfo {
  TOutputFormat Format;
  std::string_view Name;
  std::string_view Extension;
};

constexpr TFormatInfo Formats[] = {
    {TOutputFormat::Html, "html", ".html"},     {TOutputFormat::Rtf, "rtf", ".rtf"},
    {TOutputFormat::Tokens, "tokens", ".tokens"}, {TOutputFormat::Ansi, "ansi", ".ansi"},
    {TOutputFormat::Ansi256, "ansi256", ".ansi"}, {TOutputFormat::Latex, "latex", ".tex"},
    {TOutputFormat::Tags, "tags", ".tags"},       {TOutputFormat::Outline, "outline", ".outline.json"},
    {TOutputFormat::Pdf, "pdf", ".pdf"},
};

const TFormatInfo& InfoOf(TOutputFormat Format) {
  for (const TFormatInfo& Info : Formats)
    if (Info.Format == Format) return Info;
  return Formats[0];
}

TOutputFormat ParseFormat(std::string_view Value) {
  std::string Names;
  for (const TFormatInfo& Info : Formats) {
    if (Value == Info.Name) return Info.Format;
    Names += Names.empty() ? "" : &Info == &Formats[std::size(Formats) - 1] ? " or " : ", ";
    Names += Info.Name;
  }
  throw EUsageError("unknown format '" + std::string(Value) + "' (use " + Names + ")");
}

TSyntax ParseSyntax(std::string_view Value) {
  if (const std::optional<TSyntax> Syntax = SyntaxFromName(Value)) return *Syntax;
  throw EUsageError("unknown syntax '" + std::string(Value) + "' (use classic or modern)");
}

TDialectChoice ParseDialect(std::string_view Value) {
  if (const std::optional<TDialectChoice> Choice = DialectChoiceFromName(Value)) return *Choice;
  throw EUsageError("unknown dialect '" + std::string(Value) + "' (use auto, delphi or fpc)");
}

const TSourceEncoding* ParseEncoding(std::string_view Value) {
  if (const TSourceEncoding* Encoding = FindSourceEncoding(Value)) return Encoding;
  throw EUsageError("unknown encoding '" + std::string(Value) + "' (use " + SourceEncodingKeys() +
                    "; cpNNN for the Windows and DOS code pages)");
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
enum class TValueOption { Format, Output, Dir, Settings, Scheme, Title, Jobs, Syntax, Dialect, Site, Encoding, UnitPath };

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
    {"--syntax", TValueOption::Syntax},
    {"--dialect", TValueOption::Dialect},
    {"--site", TValueOption::Site},
    {"--encoding", TValueOption::Encoding},
    {"--unit-path", TValueOption::UnitPath},
};

void Store(TExportOptions& Options, TValueOption Option, std::string_view Name,
           std::string_view Value) {
  auto Once = [&](std::optional<std::string>& Slot) {
    if (Slot) throw EUsageError(std::string(Name) + " given twice");
    Slot = std::string(Value);
  };
  const bool IsPath = Option == TValueOption::Output || Option == TValueOption::Dir ||
                      Option == TValueOption::Settings || Option == TValueOption::Site;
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
  case TValueOption::Syntax: Options.Syntax = ParseSyntax(Value); break;
  case TValueOption::Dialect: Options.Dialect = ParseDialect(Value); break;
  case TValueOption::Site: Once(Options.SiteDir); break;
  case TValueOption::Encoding: Options.Encoding = ParseEncoding(Value); break;
  case TValueOption::UnitPath:
    for (std::size_t Begin = 0;;) {
      const std::size_t Colon = Value.find(':', Begin);
      const std::string_view Folder = Value.substr(Begin, Colon == std::string_view::npos ? Colon : Colon - Begin);
      if (Folder.empty()) throw EUsageError("--unit-path needs folders separated by ':', not '" + std::string(Value) + "'");
      Options.UnitPath.emplace_back(Folder);
      if (Colon == std::string_view::npos) break;
      Begin = Colon + 1;
    }
    break;
  }
}

void TakeStandardInputWhenNoPath(TExportOptions& Options, bool InputIsTerminal) {
  if (!Options.Paths.empty()) return;
  if (InputIsTerminal) throw EUsageError("no input files");
  Options.Paths.emplace_back("-");
}

void CheckCombination(const TExportOptions& Options) {
  if (Options.Paths.empty()) throw EUsageError("no input files");
  if (Options.SiteDir) {
    for (const std::string& Path : Options.Paths)
      if (Path == "-") throw EUsageError("--site reads files and folders; standard input cannot be one of its PATHs");
    if (Options.OutputFile || Options.OutputDir) throw EUsageError("--site cannot be used with -o or -d");
    if (Options.Format != TOutputFormat::Html) throw EUsageError("--site writes HTML pages; -f cannot choose another format");
    if (Options.Title) throw EUsageError("--site titles each page with its path; --title cannot be used with it");
    if (Options.LayoutGiven != 0)
      throw EUsageError("--site pages have line numbers and anchors of their own; layout options cannot be used with it");
    return;
  }
  if (Options.FollowLinks)
    throw EUsageError("--follow-links is for --site; -d and -o always follow links to files");
  if (!Options.UnitPath.empty()) throw EUsageError("--unit-path is for --site, where it decides which file a unit's link leads to");
  if (Options.OutputFile && Options.OutputDir) throw EUsageError("-o and -d cannot be used together");
  if (Options.Scheme && Options.SettingsFile)
    throw EUsageError("--scheme and --settings cannot be used together");
  // Tags and outlines gather every input into one output.
  const bool OneOutput = Options.Format == TOutputFormat::Tags || Options.Format == TOutputFormat::Outline;
  if (Options.Paths.size() > 1 && !Options.OutputDir && !OneOutput)
    throw EUsageError("several inputs need -d DIR for their outputs");
  if (OneOutput && Options.Title) throw EUsageError("--title gives a page its title; -f " +
                                                    std::string(FormatName(Options.Format)) + " has none");
}

} // namespace

TExportOptions ParseCommandLine(const std::vector<std::string_view>& Args, bool InputIsTerminal) {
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
    if (Arg == "--keep-extension") { Options.KeepExtension = true; continue; }
    if (Arg == "--follow-links") { Options.FollowLinks = true; continue; }
    if (ParseLayoutOption(Args, i, Options)) continue;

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
  if (!Options.PrintStyle && !Options.SiteDir) TakeStandardInputWhenNoPath(Options, InputIsTerminal);
  if (!Options.PrintStyle) CheckCombination(Options);
  CheckLayoutOptions(Options);
  return Options;
}

std::string_view OutputExtension(TOutputFormat Format) { return InfoOf(Format).Extension; }

std::string_view FormatName(TOutputFormat Format) { return InfoOf(Format).Name; }

namespace {

// ".pas .pp .inc ...": the names a folder walk takes.
std::string ExtensionList() {
  std::string List;
  for (const std::string_view Extension : PascalSourceExtensions()) {
    if (!List.empty()) List += ' ';
    List += Extension;
  }
  return List;
}

} // namespace

std::string HelpText() {
  return "Usage: tintwell-export [-f FORMAT] [-o FILE | -d DIR]\n"
         "                       [--settings FILE | --scheme NAME] [--title TEXT]\n"
         "                       [--syntax classic|modern] [--dialect auto|delphi|fpc]\n"
         "                       [--encoding NAME] [--keep-extension] [-j N] [-q]\n"
         "                       [LAYOUT OPTIONS] [PATH...]\n"
         "       tintwell-export --site DIR [--follow-links] [--unit-path DIR[:DIR...]]\n"
         "                       [--settings FILE | --scheme NAME] [--syntax classic|modern]\n"
         "                       [--dialect auto|delphi|fpc] [--encoding NAME] [-j N] [-q]\n"
         "                       PATH...\n"
         "       tintwell-export --print-style [--settings FILE] [-n] [--font NAME]\n"
         "Converts Delphi (Object Pascal) sources into highlighted HTML pages, RTF\n"
         "documents, terminal text, LaTeX or PDF, or lists their tokens. A PATH of - is\n"
         "standard input, which is also read when no PATH is given and it is not a\n"
         "terminal.\n"
         "\n"
         "  -f FORMAT           output format (default: html):\n"
         "                        html     an HTML page\n"
         "                        rtf      an RTF document\n"
         "                        ansi     text with 24-bit color escapes for a terminal\n"
         "                        ansi256  the same with the nearest of 256 xterm colors\n"
         "                        latex    a LaTeX document (fancyvrb and xcolor)\n"
         "                        tokens   one line per token:\n"
         "                                 LINE<TAB>COLUMN<TAB>KIND<TAB>TEXT\n"
         "                        tags     a tags file of the declarations, for\n"
         "                                 editors (Vim's :tag)\n"
         "                        outline  the declarations as a JSON document\n"
         "                        pdf      A4 pages with a header and \"page N of M\",\n"
         "                                 long lines wrapped, the font embedded\n"
         "  -o FILE             write the one input's output to FILE (- for standard\n"
         "                      output, the default for a single input); for tags and\n"
         "                      outline, all the PATHs (folders searched) go into FILE,\n"
         "                      which names them relative to its own folder\n"
         "  -d DIR              write one output per input into DIR, named like the input\n"
         "                      with the extension .html, .rtf, .ansi, .tex, .tokens,\n"
         "                      .tags, .outline.json or .pdf; a folder among the PATHs is\n"
         "                      searched for " + ExtensionList() + " files\n"
         "                      (any letter case) and its tree is mirrored in DIR\n"
         "  --keep-extension    with -d, add the extension to the input's name instead of\n"
         "                      replacing its own (x.pas gives x.pas.html), so that x.pas\n"
         "                      and x.inc do not both want x.html\n"
         "  --settings FILE     take the colors from this settings file instead of the\n"
         "                      viewer's (the built-in colors when the viewer has none)\n"
         "  --scheme NAME       take the colors of a color scheme of the viewer's View\n"
         "                      menu instead: " + ColorSchemeKeys() + "\n"
         "  --title TEXT        HTML page title (default: the input's file name, or\n"
         "                      stdin for standard input)\n"
         "  --syntax classic|modern\n"
         "                      the rules the sources are read by (default: classic);\n"
         "                      modern adds exponents, % & and _ in numbers, #$0D, &name,\n"
         "                      (*$ *) directives, ''' multi-line strings and UTF-8\n"
         "                      letters in identifiers, and reads directives and other\n"
         "                      context words as reserved only where they mean something\n"
         "  --dialect auto|delphi|fpc\n"
         "                      with --syntax modern, the dialect of a source without\n"
         "                      {$mode}: auto (the default) reads .pp and .lpr as Free\n"
         "                      Pascal, where comments nest, and the rest as Delphi\n"
         "  --encoding NAME     what the sources are in when they start with no byte\n"
         "                      order mark (default: UTF-8 when valid, else\n"
         "                      Windows-1252; a UTF-16 mark is always read): utf-8,\n"
         "                      utf-16le, utf-16be, windows-874, windows-1250 to\n"
         "                      windows-1258 (or cp874, cp1250 ...), iso-8859-1 to\n"
         "                      iso-8859-16, koi8-r, koi8-u, cp437, cp850, cp852, cp866,\n"
         "                      shift_jis, gbk, euc-kr, big5. A byte that is not in it\n"
         "                      is shown as U+FFFD, with a warning naming its line\n"
         "  -j N                convert N files at a time, or a file of 4 MiB or more\n"
         "                      in N pieces at a time (default: one per core)\n"
         "  -q                  no progress line\n"
         "  -h, --help          show this help and exit\n"
         "  --version           show the version and exit\n"
         "\n"
         "Site:\n"
         "  --site DIR          write a browsable site of the PATHs into DIR: a page per\n"
         "                      source, its tree mirrored and its extension kept\n"
         "                      (x.pas.html), with numbered lines and every unit of a\n"
         "                      uses clause and every include file a link to its page;\n"
         "                      an index.html per folder and one style.css\n"
         "  --follow-links      also publish the files that links in the trees lead to\n"
         "                      outside all the trees given (listed as skipped without)\n"
         "  --unit-path DIR[:DIR...]\n"
         "                      folders of the trees that decide, in this order, which\n"
         "                      of several files of one unit name a link leads to\n"
         "                      (before the nearest file); a folder below one of the\n"
         "                      trees, or a path below a tree's top\n"
         "\n"
         "Layout options (each names the formats it applies to):\n"
         "  -n, --line-numbers  number the lines (html, rtf)\n"
         "  --line-start N      the first line's number, also for anchors (html, rtf;\n"
         "                      default 1)\n"
         "  --anchors           an id L<number> on every line, for links to page.html#L12\n"
         "                      (html; on with -n)\n"
         "  --fragment          only the <pre> block (html) or the Verbatim environment\n"
         "                      (latex), to paste into a document of one's own\n"
         "  --inline-styles     style attributes instead of classes and a style sheet\n"
         "                      (html, for mail and pasting)\n"
         "  --print-style       write the page's style sheet for the current colors to\n"
         "                      standard output and exit (html)\n"
         "  --font NAME         font family (html, rtf; RTF default: Courier New)\n"
         "  --font-size PT      font size in points, halves allowed (rtf; default 10)\n"
         "  --backgrounds       token backgrounds as well as colors (rtf)\n"
         "  --tab-width N       replace tabs by blanks to the next multiple of N columns\n"
         "                      (every format but tokens; default: tabs kept, latex 8)\n"
         "  --no-hidden-marks   pass bidirectional controls and invisible characters\n"
         "                      (U+202A-U+202E, U+2066-U+2069, U+200B-U+200D, U+2060,\n"
         "                      U+FEFF) of a UTF-8 source through as they are, instead\n"
         "                      of showing each as a mark such as <U+202E> (every\n"
         "                      format but tokens, which always keeps them)\n"
         "\n"
         "Exit status: 0 when every file was converted, 1 when any file failed,\n"
         "2 for a command line that cannot be carried out.\n";
}

std::string VersionText() { return "tintwell-export (Tintwell) " TW_VERSION "\n"; }
