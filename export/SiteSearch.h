#pragma once
// The search of a browsable site: a box on every page, which leads to the
// search page "search.html" at the top, and the index that page reads.
//
// The search page itself is written with the site's other pages
// (WriteSearchPage in export/SitePages.h). The index is a set of script files below "search/" (their format is
// described at the top of export/site/search.js, the page's own script):
// a browser runs a script file from the disk, where it refuses to fetch a
// JSON file, so the site searches from file:// without a server. Only the
// search page loads them; every other page carries a plain form, so a
// source page loads no script for its box.
//
// Everything from file names and sources reaches the scripts as JavaScript
// string literals in ASCII, every other character escaped ("<" too, so no
// text can end a script element), text that is not UTF-8 read as
// Windows-1252; the page's script puts it into the page as text, never as
// markup.

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "export/ByteSink.h"
#include "export/SiteNames.h"

inline constexpr std::string_view SearchPagePath = "search.html";
inline constexpr std::string_view SearchScriptPath = "search/search.js";

// One source of the site as the index sees it.
struct TSearchFile {
  std::string_view Path;             // site path
  std::span<const TSiteName> Names;  // what it declares, in any order
  // The same as a site keeps them while its pages are written, compact (as
  // well as Names or instead); null for none.
  const TDeclaredNames* Declared = nullptr;
};

// Takes one script file of the index, complete: its site path and its text
// in pieces, to be written one after the other.
using TSearchScriptOut = std::function<void(const std::string& Path, std::span<const std::string_view> Text)>;

// A shard of names holds about this many bytes of names and places, so that
// no one script is large for a browser to take in at once.
inline constexpr std::size_t SearchShardBytes = 512 * 1024;

// Gives Out the index's scripts one by one, each as soon as it is complete
// (so that only one is held at a time), and returns their paths in order:
// "search/files.js" with every file's path, then "search/names-1.js", ...
// with the names, split after about ShardBytes each. The files in byte
// order of their paths. A name is listed by its declared part (the last
// of a qualified name, "Sort" of "TStringList.Sort"), the rest shown as
// its scope; the names in order of their lower-case text (ASCII letters
// lowered), then of the text itself, each with its places ordered by kind
// (types, then methods and properties, routines, the rest), file and line. A name that is
// empty or holds a control character is left out (no scanner declares
// one); an anchor that holds anything but ASCII letters, digits and "_.-~"
// is left out, and its place is reached by its line; a scope with a blank
// or a "," is not shown. Sorts on up to Threads threads; the scripts are
// the same for any number. Throws what Out throws, and std::bad_alloc.
std::vector<std::string> WriteSearchIndex(std::span<const TSearchFile> Files, const TSearchScriptOut& Out,
                                          unsigned Threads = 1, std::size_t ShardBytes = SearchShardBytes);

// The page's own script, export/site/search.js as built into the program.
std::string_view SearchPageScript();

// The box on the page at site path Page: a form whose query goes to the
// search page, which takes it from its address.
void AppendSearchBox(TByteSink& Sink, std::string_view Page);

// The look of the box and the search page, for the site's style sheet.
void AppendSearchStyles(TByteSink& Sink);

// Whether the site's search may write a file at SitePath: the search page,
// or a script directly below "search/".
bool IsSearchFile(std::string_view SitePath);
