/*
 * Turns the arguments of the command line into a TExportOptions, or throws EUsageError with the
 * text to show, and builds the help and version texts. ParseCommandLine goes through the arguments
 * once, from left to right: plain flags are set on the spot, and options with a value are found in
 * two tables and handed to Store, which converts the value and refuses a bad one at once. What
 * depends on several options together waits until the loop is done: first standard input is filled
 * in for a missing PATH, then the combination is checked, then the layout options. The help text
 * takes its formats, extensions and color schemes from the same lists the program works with,
 * while the options themselves are described by hand.
 */
#include "cli/ExportOptions.h"

#include "files/Names.h"

#include <algorithm>
#include <charconv>

#include "cli/LayoutOptions.h"
#include "styles/ColorSchemes.h"

#ifndef TW_VERSION
// Has to be a string literal, since VersionText joins it to its neighbors by writing them side by
// side.
#define TW_VERSION "unknown"
#endif

namespace {

// "a, b or c".
std::string ListWithOr(const std::vector<std::string_view>& Items) {
  // Three items a, b, c give "a, b or c" and two give "a or b". The test for the first item comes
  // before the one for the last, so a single item stands alone without an "or"; no items give an
  // empty string.
  std::string List;
  for (std::size_t i = 0; i < Items.size(); ++i) {
    List += i == 0 ? "" : i + 1 == Items.size() ? " or " : ", ";
    List += Items[i];
  }
  return List;
}

// Gives a pointer to the format itself and not null: an unknown name throws. CheckCombination
// later compares this pointer with the address of the default format, so which object is returned
// matters, not just its name.
const TOutputFormat* ParseFormat(std::string_view Value) {
  if (const TOutputFormat* Format = FindOutputFormat(Value)) return Format;
  std::vector<std::string_view> Names;
  for (const TOutputFormat& Format : OutputFormats()) Names.push_back(Format.Name);
  throw EUsageError("unknown format '" + std::string(Value) + "' (use " + ListWithOr(Names) + ")");
}

// The names in the message are written out by hand, unlike those of ParseFormat, so a syntax added
// to SyntaxFromName has to be added here as well. The same goes for ParseDialect below.
TSyntax ParseSyntax(std::string_view Value) {
  if (const std::optional<TSyntax> Syntax = SyntaxFromName(Value)) return *Syntax;
  throw EUsageError("unknown syntax '" + std::string(Value) + "' (use classic or modern)");
}

TDialectChoice ParseDialect(std::string_view Value) {
  if (const std::optional<TDialectChoice> Choice = DialectChoiceFromName(Value)) return *Choice;
  throw EUsageError("unknown dialect '" + std::string(Value) + "' (use auto, delphi or fpc)");
}

// An unknown name must throw rather than yield null, because a null encoding in a job means that
// none was named, and the mistake would pass unnoticed.
const TSourceEncoding* ParseEncoding(std::string_view Value) {
  if (const TSourceEncoding* Encoding = FindSourceEncoding(Value)) return Encoding;
  throw EUsageError("unknown encoding '" + std::string(Value) + "' (use " + SourceEncodingKeys() +
                    "; cpNNN for the Windows and DOS code pages)");
}

// Reads the whole value as a decimal number. from_chars takes neither leading blanks nor a sign
// for an unsigned number, so " 8", "+8" and "-8" are refused along with the empty value.
unsigned ParseJobs(std::string_view Value) {
  unsigned Jobs = 0;
  const char* End = Value.data() + Value.size();
  auto [Ptr, Ec] = std::from_chars(Value.data(), End, Jobs);
  // Ec catches a value without digits and one too large for unsigned; Ptr != End catches trailing
  // text, as in "8x", where reading stops at the x with Jobs already 8. Zero is a number to
  // from_chars and needs its own test.
  if (Ec != std::errc() || Ptr != End || Jobs == 0 || Jobs > 1024)
    throw EUsageError("-j needs a number of jobs from 1 to 1024, not '" + std::string(Value) + "'");
  return Jobs;
}

// Options that take a value, in every spelling the command line accepts.
enum class TValueOption { Format, Output, Dir, Settings, Scheme, Title, Jobs, Syntax, Dialect, Site, Encoding, UnitPath };

// One spelling of an option and what it stands for. The name is also what error messages show, so
// "-j0" is reported as a problem of -j.
struct TOptionName {
  std::string_view Name;
  TValueOption Option;
};

// These names must be exactly two characters long: ParseCommandLine compares them with the first
// two characters of an argument and takes the rest as the value.
constexpr TOptionName ShortValueOptions[] = {
    {"-f", TValueOption::Format}, {"-o", TValueOption::Output},
    {"-d", TValueOption::Dir},    {"-j", TValueOption::Jobs},
};
// Written without the "=", which ParseCommandLine looks for itself right after the name. A new
// entry also needs a TValueOption, a case in Store and its lines in HelpText.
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

// Converts Value and puts it into the field that belongs to Option. Name is the spelling from the
// table and serves the messages alone. A throw leaves ParseCommandLine altogether, so half-filled
// options do not reach its caller.
void Store(TExportOptions& Options, TValueOption Option, std::string_view Name,
           std::string_view Value) {
  // For options where a second value would silently replace the first. It tests whether the slot
  // is set, not whether its text is empty, so an empty title counts as given. Format, jobs,
  // syntax, dialect and encoding do not go through it: there the last one on the command line
  // wins.
  auto Once = [&](std::optional<std::string>& Slot) {
    if (Slot) throw EUsageError(std::string(Name) + " given twice");
    Slot = std::string(Value);
  };
  // An empty path can come from "--site=" or a quoted empty argument. For -o it would be
  // misleading later, because PlanBatch uses an empty output name to mean standard output. The
  // unit path is not listed here, as its case below checks each of its folders.
  const bool IsPath = Option == TValueOption::Output || Option == TValueOption::Dir ||
                      Option == TValueOption::Settings || Option == TValueOption::Site;
  if (IsPath && Value.empty()) throw EUsageError(std::string(Name) + " needs a non-empty path");
  switch (Option) {
  case TValueOption::Format: Options.Format = ParseFormat(Value); break;
  case TValueOption::Output: Once(Options.OutputFile); break;
  case TValueOption::Dir: Once(Options.OutputDir); break;
  case TValueOption::Settings: Once(Options.SettingsFile); break;
  case TValueOption::Scheme:
    // The scheme is looked up here just to refuse an unknown name early; what is stored is the
    // name as typed.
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
    // With "a:b" the first round takes "a" and moves Begin to 2, the second finds no colon, takes
    // "b" and stops. With "a:" Begin becomes 2, the length of the value, where substr still gives
    // an empty view, so the trailing colon is reported like a leading or doubled one.
    for (std::size_t Begin = 0;;) {
      const std::size_t Colon = Value.find(':', Begin);
      const std::string_view Folder = Value.substr(Begin, Colon == std::string_view::npos ? Colon : Colon - Begin);
      if (Folder.empty()) throw EUsageError("--unit-path needs folders separated by ':', not '" + std::string(Value) + "'");
      // Folders are appended, so a repeated --unit-path continues the list of the earlier one, and
      // the order, which decides between files of one unit name, is that of the command line.
      Options.UnitPath.emplace_back(Folder);
      if (Colon == std::string_view::npos) break;
      Begin = Colon + 1;
    }
    break;
  }
}

// Does nothing once a PATH is there. With none, "-" is added as if it had been typed, so the later
// steps need no case of their own for it. A terminal is refused instead, since reading it would
// wait for someone to type a source.
void TakeStandardInputWhenNoPath(TExportOptions& Options, bool InputIsTerminal) {
  if (!Options.Paths.empty()) return;
  if (InputIsTerminal) throw EUsageError("no input files");
  Options.Paths.emplace_back("-");
}

// Stops at the first conflict it finds, so a command line with several shows one message at a
// time. It looks at the options alone and not at the disk; conflicts that depend on files and
// folders are left to PlanBatch.
void CheckCombination(const TExportOptions& Options) {
  // Reached with no PATH when --site is given, for which ParseCommandLine does not fill in
  // standard input.
  if (Options.Paths.empty()) throw EUsageError("no input files");
  if (Options.SiteDir) {
    for (const std::string& Path : Options.Paths)
      if (Path == "-") throw EUsageError("--site reads files and folders; standard input cannot be one of its PATHs");
    if (Options.OutputFile || Options.OutputDir) throw EUsageError("--site cannot be used with -o or -d");
    // Compares which format is chosen, not whether -f was given, so an -f that yields the default
    // format itself is accepted.
    if (Options.Format != &DefaultOutputFormat()) throw EUsageError("--site writes HTML pages; -f cannot choose another format");
    if (Options.Title) throw EUsageError("--site titles each page with its path; --title cannot be used with it");
    if (Options.LayoutGiven != 0)
      throw EUsageError("--site pages have line numbers and anchors of their own; layout options cannot be used with it");
    return;
  }
  // From here on --site is known to be absent, as its branch above has returned; that is why the
  // two options belonging to it can be refused without another test.
  if (Options.FollowLinks)
    throw EUsageError("--follow-links is for --site; -d and -o always follow links to files");
  if (!Options.UnitPath.empty()) throw EUsageError("--unit-path is for --site, where it decides which file a unit's link leads to");
  // PlanBatch decides by the output folder alone, so without this test a file named with -o would
  // be ignored.
  if (Options.OutputFile && Options.OutputDir) throw EUsageError("-o and -d cannot be used together");
  if (Options.Scheme && Options.SettingsFile)
    throw EUsageError("--scheme and --settings cannot be used together");
  // Tags and outlines gather every input into one output.
  const bool OneOutput = Options.Format->Structure != nullptr;
  // Counts PATHs, not files: a single folder passes here although it may hold many sources, and
  // PlanBatch refuses it when -d is missing. Formats with a Structure are exempt because they
  // write one output for all inputs.
  if (Options.Paths.size() > 1 && !Options.OutputDir && !OneOutput)
    throw EUsageError("several inputs need -d DIR for their outputs");
  if (OneOutput && Options.Title) throw EUsageError("--title gives a page its title; -f " +
                                                    std::string(Options.Format->Name) + " has none");
}

} // namespace

// Args must not contain the program's name, as the loop starts at index 0 and would take it for a
// PATH. The first bad argument throws, even when --help stands elsewhere on the line. The result
// holds its own copies of paths and other texts, so it does not depend on Args afterwards.
TExportOptions ParseCommandLine(const std::vector<std::string_view>& Args, bool InputIsTerminal) {
  TExportOptions Options;
  bool OptionsEnded = false;
  for (std::size_t i = 0; i < Args.size(); ++i) {
    const std::string_view Arg = Args[i];
    // The length test lets a lone "-", which names standard input, through as a PATH, and also
    // keeps Arg[0] from being read in an empty argument. After "--" a name such as "-x.pas" is a
    // PATH too.
    if (OptionsEnded || Arg.size() < 2 || Arg[0] != '-') {
      Options.Paths.emplace_back(Arg);
      continue;
    }
    // Only the first "--" ends the options; a second one is caught by the test above and becomes a
    // PATH.
    if (Arg == "--") { OptionsEnded = true; continue; }
    if (Arg == "--help" || Arg == "-h") { Options.ShowHelp = true; continue; }
    if (Arg == "--version") { Options.ShowVersion = true; continue; }
    if (Arg == "-q") { Options.Quiet = true; continue; }
    if (Arg == "--keep-extension") { Options.KeepExtension = true; continue; }
    if (Arg == "--follow-links") { Options.FollowLinks = true; continue; }
    // Asked before the tables, so an option it accepts does not get as far as the search below.
    if (ParseLayoutOption(Args, i, Options)) continue;

    // Moves i onto the value, and the loop's own increment then steps past it. The value is taken
    // whatever it looks like: "-o -q" writes to a file named "-q", and "-o -" means standard
    // output.
    auto NextValue = [&](std::string_view Name) -> std::string_view {
      if (i + 1 >= Args.size()) throw EUsageError(std::string(Name) + " needs a value");
      return Args[++i];
    };
    bool Known = false;
    for (const TOptionName& Short : ShortValueOptions) {
      // A long option begins with "--", which equals no short name, so it falls through to the
      // second table.
      if (Arg.substr(0, 2) != Short.Name) continue;
      // "-j8" as well as "-j 8".
      std::string_view Value = Arg.size() > 2 ? Arg.substr(2) : NextValue(Short.Name);
      // An attached value is everything after the second character, an equals sign included: "-j8"
      // passes "8", while "-j=8" passes "=8", which ParseJobs refuses.
      Store(Options, Short.Option, Short.Name, Value);
      Known = true;
      break;
    }
    for (const TOptionName& Long : LongValueOptions) {
      if (Known) break;
      // Accepts "--site out" and "--site=out". In the second, the name is 6 characters long, the
      // "=" is at index 6 and the value starts at 7. Asking for the "=" right after the name keeps
      // "--sites" from passing as --site, and the length is tested first so that the index exists.
      // "--title=" gives an empty value, which is allowed for a title.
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
  // Must come before the checks: "--help" alone has no PATH and would otherwise be refused or wait
  // on standard input. The fields are then unchecked, so a caller has to look at these two flags
  // first.
  if (Options.ShowHelp || Options.ShowVersion) return Options;
  // Has to run before CheckCombination, which refuses an empty list of PATHs. --print-style needs
  // no input and skips both, but its layout options are still checked below.
  if (!Options.PrintStyle && !Options.SiteDir) TakeStandardInputWhenNoPath(Options, InputIsTerminal);
  if (!Options.PrintStyle) CheckCombination(Options);
  CheckLayoutOptions(Options);
  return Options;
}

namespace {

// ".pas .pp .inc ...": the names a folder walk takes.
std::string ExtensionList(std::span<const std::string_view> Extensions) {
  std::string List;
  for (const std::string_view Extension : Extensions) {
    if (!List.empty()) List += ' ';
    List += Extension;
  }
  return List;
}

// The formats in the order --help lists them.
std::vector<const TOutputFormat*> FormatsInHelpOrder() {
  // Holds pointers so that sorting leaves the table of formats itself in its own order, which
  // ParseFormat's message follows.
  std::vector<const TOutputFormat*> Listed;
  for (const TOutputFormat& Format : OutputFormats()) Listed.push_back(&Format);
  // The sort is stable, so formats with the same HelpOrder stay in the order of the table.
  std::stable_sort(Listed.begin(), Listed.end(),
                   [](const TOutputFormat* A, const TOutputFormat* B) { return A->HelpOrder < B->HelpOrder; });
  return Listed;
}

// The lines of -f's list: each name in a column of its own.
std::string FormatLines() {
  // The descriptions start at column 33: 24 blanks, then the name filled up to 9. A name of 4
  // letters gets 5 blanks; one of 9 or more gets a single blank, so that it does not run into its
  // text. A line break inside a description is followed by 33 blanks to return to the same column.
  std::string Lines;
  for (const TOutputFormat* Format : FormatsInHelpOrder()) {
    Lines += std::string(24, ' ');
    Lines += Format->Name;
    Lines += std::string(Format->Name.size() < 9 ? 9 - Format->Name.size() : 1, ' ');
    for (const char C : Format->Description) Lines += C == '\n' ? "\n" + std::string(33, ' ') : std::string(1, C);
    Lines += '\n';
  }
  return Lines;
}

// ".html, .rtf, ... or .pdf": the extensions of -d's outputs.
std::string OutputExtensionList() {
  // An extension shared by several formats is listed once, at the place of the first of them in
  // help order.
  std::vector<std::string_view> Extensions;
  for (const TOutputFormat* Format : FormatsInHelpOrder())
    if (std::find(Extensions.begin(), Extensions.end(), Format->Extension) == Extensions.end())
      Extensions.push_back(Format->Extension);
  return ListWithOr(Extensions);
}

// Text wrapped into help's second column, its lines as long as fit in 79
// columns; the first goes after the option's name, the rest are indented.
std::string HelpColumn(std::string_view Text) {
  // Indent is the width of the option column in HelpText, whose -d line is already filled up to it
  // when this text is added. The two have to change together.
  constexpr std::size_t Indent = 22, Width = 79;
  std::string Lines;
  // Counts the characters on the current line, beginning with those the caller has written. It
  // adds up bytes, so the width holds for ASCII text.
  std::size_t Column = Indent;
  while (!Text.empty()) {
    const std::size_t Blank = Text.find(' ');
    const std::string_view Word = Text.substr(0, Blank);
    // After the last word Blank is npos, and npos + 1 would wrap to 0, removing nothing and
    // repeating the word without end; the whole rest is removed instead.
    Text.remove_prefix(Blank == std::string_view::npos ? Text.size() : Blank + 1);
    // The 1 is the blank before the word. At column 70 a word of 8 still fits, 70 + 1 + 8 being
    // 79, and one of 9 goes to the next line. At the start of a line the test is skipped, so a
    // word wider than the column is written there as it is rather than after an empty line.
    if (Column > Indent && Column + 1 + Word.size() > Width) {
      Lines += '\n' + std::string(Indent, ' ');
      Column = Indent;
    } else if (Column > Indent) {
      Lines += ' ';
      ++Column;
    }
    Lines += Word;
    Column += Word.size();
  }
  return Lines;
}

} // namespace

// Neighboring literals merge into one before any + is applied, so a + is needed only around the
// parts computed at run time, and one operand of it must be a std::string. Option names, limits
// and the list of encodings are plain text here and have to be kept in step with the parser by
// hand, with lines broken by hand as well.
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
         "                       [--class-prefix P]\n"
         "Converts Delphi (Object Pascal) sources into highlighted HTML pages, RTF\n"
         "documents, terminal text, LaTeX or PDF, or lists their tokens. A PATH of - is\n"
         "standard input, which is also read when no PATH is given and it is not a\n"
         "terminal.\n"
         "\n"
         "  -f FORMAT           output format (default: " + std::string(DefaultOutputFormat().Name) + "):\n" +
         FormatLines() +
         "  -o FILE             write the one input's output to FILE (- for standard\n"
         "                      output, the default for a single input); for tags and\n"
         "                      outline, all the PATHs (folders searched) go into FILE,\n"
         "                      which names them relative to its own folder\n"
         "  -d DIR              " +
         HelpColumn("write one output per input into DIR, named like the input with the extension " +
                    OutputExtensionList() + "; a folder among the PATHs is searched for " +
                    ExtensionList(PascalSourceExtensions()) + " files and " + ExtensionList(FormExtensions()) +
                    " forms (any letter case), and its tree is mirrored in DIR; a form keeps its extension "
                    "(Unit1.dfm.html beside Unit1.html)") +
         "\n"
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
         "                      uses clause and every include file a link to its page,\n"
         "                      every declared name an anchor (x.pas.html#TFoo.Bar) and\n"
         "                      every name a link to its declaration, found by name;\n"
         "                      each page lists who uses or includes it; an index.html\n"
         "                      per folder, one style.css, and search.html, which\n"
         "                      finds files and declared names\n"
         "  --follow-links      also publish the files that links in the trees lead to\n"
         "                      outside all the trees given (listed as skipped without)\n"
         "  --unit-path DIR[:DIR...]\n"
         "                      folders of the trees that decide, in this order, which\n"
         "                      of several files of one unit name a link leads to\n"
         "                      (before the nearest file): folders inside the trees,\n"
         "                      as paths or relative to a tree's top (rtl/unix)\n"
         "\n"
         "Layout options (each names the formats it applies to):\n"
         "  -n, --line-numbers  number the lines (html, rtf, pdf)\n"
         "  --line-start N      the first line's number, also for anchors (html, rtf;\n"
         "                      default 1)\n"
         "  --anchors           an id L<number> on every line, for links to page.html#L12\n"
         "                      (html; on with -n)\n"
         "  --fragment          only the <pre> block (html) or the Verbatim environment\n"
         "                      (latex), to paste into a document of one's own\n"
         "  --inline-styles     style attributes instead of classes and a style sheet\n"
         "                      (html, for mail and pasting)\n"
         "  --class-prefix P    class names P-comment, P-string ... instead of comment,\n"
         "                      string ..., in the page, the fragment and the style\n"
         "                      sheet, so that blocks of two styles can share a page;\n"
         "                      P: ASCII letters, digits, - and _, not starting with a\n"
         "                      digit (html)\n"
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
         "  --lines FIRST:LAST  write only these lines of the file (from 1; FIRST: to the\n"
         "                      end, :LAST from the start, or one line), read from the\n"
         "                      file's start so that they keep their colors and, with\n"
         "                      -n, their numbers; several are taken in the file's\n"
         "                      order, joined where they overlap, with nothing between\n"
         "                      them; a range ends at the last line at the latest, and\n"
         "                      one that begins past it is an error (every format but\n"
         "                      tags and outline)\n"
         "  --mark-lines LIST   draw the lines of LIST (such as 3,10-12) on a mark\n"
         "                      background made from the default one (html, rtf, ansi,\n"
         "                      ansi256, latex, pdf)\n"
         "\n"
         "Exit status: 0 when every file was converted, 1 when any file failed,\n"
         "2 for a command line that cannot be carried out. Warnings leave it as it is:\n"
         "a character that latex cannot set or the pdf font lacks is written as ? or\n"
         "as the font's missing-glyph box, and standard error names FILE:LINE for the\n"
         "first three lines that hold one and counts the rest.\n";
}

// Ends with a line break, like HelpText, so it can be written out as it is.
std::string VersionText() { return "tintwell-export (Tintwell) " TW_VERSION "\n"; }
