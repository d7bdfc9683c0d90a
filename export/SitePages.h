#pragma once
// The pages of a browsable site of sources (see export/SiteMap.h for its
// paths): one HTML5 page per source with numbered, linkable lines, a page
// for a source that could not be read, an index per folder, and the one
// style sheet "style.css" at the top that every page shares. Every page
// begins with a search box (export/SiteSearch.h) and its path as
// breadcrumbs, each folder a link to its index.
// Lines end with CR LF, as in the single-page export.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "export/ByteSink.h"
#include "export/HtmlExport.h"
#include "export/SiteNames.h"
#include "export/SiteSearch.h"
#include "styles/TokenStyles.h"
#include "tokenizer/Tokenizer.h"

inline constexpr std::string_view SiteStyleSheet = "style.css";
// The script of the source pages: marks of lines and ranges (export/site.js).
inline constexpr std::string_view SiteScript = "site.js";

// Where a page of the site stands and what its crumbs begin with.
struct TSitePlace {
  std::string_view SitePath;  // the source's site path, or the folder's ("" for the top)
  std::string_view TopName;   // the first crumb's text, the top folder's link
};

// The page of one source, its block as WriteHtmlBlock writes it with line
// numbers in the site's names (Tokens: Source's whole stream): every line
// opens with its anchor "L<number>" (from 1), whose number the style sheet
// shows in a margin that a reader's selection leaves out and the script
// makes a link to the line. Links: as
// WriteHtmlBlock takes them. Bytes: the file's size. The character set
// declared is utf-8 for ASCII and valid UTF-8, else windows-1252. Names:
// what the page declares, whose types and routines the
// page's outline lists above the block, each a link to its anchor; no
// outline when it has none. Throws what the sink throws; flushes it at the
// end.
// Relations: who uses and includes the file, and which other files answer
// to its unit name, listed above the block as links.
struct TPageRelations {
  std::span<const std::string> UsedBy;      // site paths of the files that use the unit, in byte order
  std::span<const std::string> IncludedBy;  // ... that include the file
  std::span<const std::string> SameName;    // ... of the other files of its unit name
};
void WriteSourcePage(const TSitePlace& Place, const TSourceText& Source, std::span<const TTokenView> Tokens,
                     std::span<const THtmlLink> Links, const TDeclaredNames& Names, std::uint64_t Bytes,
                     TByteSink& Sink, const TStyleTable& Styles, const TPageRelations& Relations = {});

// The page of a source that could not be read, so that links to it still
// lead somewhere: its crumbs and the reason.
void WriteUnreadablePage(const TSitePlace& Place, std::string_view Reason, TByteSink& Sink);

// One source of the site as its folder's index shows it.
struct TSiteFile {
  std::string Path;         // site path
  std::uint64_t Bytes = 0;
  std::uint64_t Lines = 0;
  std::string Problem;      // why it could not be read; empty when it was
  std::uint64_t UsedBy = 0;      // the files that use or include it
};

// Counts over a file or a folder's whole tree.
struct TSiteTotals {
  std::uint64_t Files = 0;
  std::uint64_t Unreadable = 0;
  std::uint64_t Bytes = 0;
  std::uint64_t Lines = 0;
};

struct TIndexEntry {
  std::string Name;         // the file's or the subfolder's own name
  bool Folder = false;
  TSiteTotals Totals;       // a file's own figures, a folder's over its tree
  std::string Problem;      // files only
  std::uint64_t UsedBy = 0; // files only: the files that use or include it
};

struct TFolderIndex {
  std::string Folder;                // site path, "" for the top
  std::vector<TIndexEntry> Entries;  // subfolders first, then files, each in byte order of the name
  TSiteTotals Totals;                // over the folder's whole tree
};

// The indexes of every folder that holds a source somewhere below it, the
// top first, each folder before its subfolders.
std::vector<TFolderIndex> BuildFolderIndexes(std::span<const TSiteFile> Files);

// The index page of one folder. Trees: the paths the site was made of, named
// on the top index only.
void WriteFolderIndex(const TFolderIndex& Index, std::string_view TopName, std::span<const std::string> Trees,
                      TByteSink& Sink);

// The search page (SearchPagePath), which loads the index's scripts (their
// site paths, in order) and then its own (SearchScriptPath); see
// export/SiteSearch.h.
void WriteSearchPage(std::span<const std::string> Index, std::string_view TopName, TByteSink& Sink);

// style.css: the style sheet of the pages' blocks in the current colors
// (WriteHtmlStyleSheet), and the look of the links, crumbs and indexes.
void WriteSiteStyleSheet(TByteSink& Sink, const TStyleTable& Styles);

// site.js, as built into the program. Flushes Sink.
void WriteSiteScript(TByteSink& Sink);
