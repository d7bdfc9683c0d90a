#pragma once
// The file that a unit of a uses clause or the name of an include directive
// stands for, seen from the document that names it; the viewer opens it on
// Ctrl+click. The rules are the site's (export/SiteMap.h), so a reader finds
// in the window the file that the site links to:
//   1. an include whose name, taken from the document's folder, is a file
//      is that file (the compiler looks there first too);
//   2. the files below Tree, by the site's nearest rule (the document's own
//      folder first, then the folder sharing the most leading folders, ...);
//   3. the folders of SearchPath in their order, each on its own, without
//      its subfolders, as a compiler's unit path is read.
// Letter case is ignored in names, as Pascal and the site ignore it. Hidden
// folders (".git") are not searched. Nothing here uses Qt.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tokenizer/SourceReferences.h"

struct TSourceSearch {
  // The folder searched by the nearest rule. When it is empty or the
  // document does not lie below it: the nearest folder above the document
  // that holds a version-control folder (".git", ".hg", ".svn"), which is
  // where a project's tree begins, else the document's own folder.
  std::string Tree;
  // Folders searched after the tree, in order.
  std::vector<std::string> SearchPath;
  // Files below Tree looked at, at most: a reader's click must not walk a
  // whole disk. Beyond it the tree is searched as far as it was read.
  std::size_t MaxTreeFiles = 200000;
};

// The path of the file Name (as a reference gives it) of Kind names, seen
// from the file Document; empty when there is none.
std::string FindReferencedFile(TReferenceKind Kind, std::string_view Name, const std::string& Document,
                               const TSourceSearch& Search);

// The folders of a SearchPath setting: its entries separated by ";" (as
// Delphi writes them) or ":" (as Free Pascal's configuration and the
// exporter's options do), blanks at their ends dropped, empty ones left out.
std::vector<std::string> SplitSearchPath(std::string_view Setting);
