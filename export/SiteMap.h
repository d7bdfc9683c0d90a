#pragma once
// The files of a browsable site of sources, and how its pages name each
// other: which file a unit or include name stands for, and the relative
// address from one page to another.
//
// A site path names a file below the site's top folder: parts separated by
// "/", none of them empty, "." or "..". The page of a source is its path with
// ".html" added ("rtl/objpas/sysutils.pp.html"), so sources that differ only
// in their extension get different pages; every folder has "index.html".

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tokenizer/SourceReferences.h"

class TSiteMap {
public:
  static constexpr std::size_t NoFile = static_cast<std::size_t>(-1);

  // Paths: distinct site paths of the sources, in any order; index i of the
  // map is Paths[i].
  explicit TSiteMap(std::vector<std::string> Paths);

  std::size_t Size() const { return FPaths.size(); }
  const std::string& Path(std::size_t Index) const { return FPaths[Index]; }

  // The file that Reference, made in file From, names; NoFile when the site
  // holds none. Letter case is ignored throughout.
  //
  // Candidates: for a unit, the .pas and .pp files whose name without its
  // extension is the unit's name, dots included ("System.SysUtils" is
  // System.SysUtils.pas); for a package, the .dpk files of its name; for an
  // include, the files of the name's last part, extension included when it
  // has one, else of any extension, forms (files/Names.h) excepted. An
  // include whose folder part, taken from From's folder ("../inc/x.inc",
  // "\" read as "/"), leads to a site file names that file alone. A
  // resource is found by the same rules, forms included; one with "*" in
  // its name, each "*" being From's file name without its extension, is
  // the file of that name beside From alone ("*.dfm" from a/Unit1.pas is
  // a/Unit1.dfm); one without an extension is a compiled resource, never a
  // page.
  //
  // Among several candidates of a unit, one in a folder of the unit path
  // (SetUnitPath) wins first, the earliest folder's; else, and for the
  // other kinds, the nearest wins, by these rules in turn:
  //   1. one in From's own folder;
  //   2. the one whose folder shares the most leading folders with From's;
  //   3. the one in the fewest folders;
  //   4. the first by site path in byte order.
  // So the choice depends only on the paths, never on the order of a walk.
  std::size_t Resolve(TReferenceKind Kind, std::string_view Name, std::size_t From) const;
  // Every candidate of the rules above, in no particular order; the one
  // file of a folder part that leads to a site file. Where several files
  // answer to an include's name, a compiler's include path picks one per
  // target, so each of them may be the one included.
  std::vector<std::size_t> Candidates(TReferenceKind Kind, std::string_view Name, std::size_t From) const;

  // The nearest of Candidates to From by the rules above (the unit path
  // left out); NoFile for none.
  std::size_t Nearest(const std::vector<std::size_t>& Candidates, std::size_t From) const;

  // Folders: site folders ("" for the top), in the order they are searched,
  // as a compiler's unit path is: a unit in one of them is the one meant,
  // not one in a folder below it.
  void SetUnitPath(std::vector<std::string> Folders);

private:
  // An include's candidates.
  std::vector<std::size_t> FileCandidates(std::string_view Name, std::size_t From) const;
  // The file at Name taken from From's folder, or NoFile.
  std::size_t AtPath(std::size_t From, std::string_view Name) const;

  std::vector<std::string> FUnitPath;

  std::vector<std::string> FPaths;
  std::unordered_map<std::string, std::size_t> FByPath;                // lower-case path
  std::unordered_map<std::string, std::vector<std::size_t>> FByName;  // lower-case file name
  std::unordered_map<std::string, std::vector<std::size_t>> FByStem;  // lower-case name without extension
};

// The folder part of a site path: "a/b" for "a/b/x.pas", "" for "x.pas".
std::string_view SiteFolder(std::string_view Path);

// The last part of a site path: "x.pas" for "a/b/x.pas".
std::string_view SiteFileName(std::string_view Path);
// The parts of a site path, in order; none for "".
std::vector<std::string_view> SitePathParts(std::string_view Path);

// The page of a source: Path + ".html".
std::string PagePath(std::string_view SourcePath);
// The index page of a folder ("" is the top): "a/b/index.html", "index.html".
std::string IndexPath(std::string_view Folder);

// The address of the site file To (a page, an index, the style sheet) as
// written in the page at site path From: relative, each part
// percent-encoded except for letters, digits and "-._~", so that it holds
// no byte an HTML attribute or a URL would read otherwise.
std::string RelativeHref(std::string_view From, std::string_view To);

// Text appended to Out with each byte that Safe refuses written as Mark and
// two upper-case hexadecimal digits: "%2B" in an address, "~2B" in an
// anchor of a declared name.
template <class TSafe>
void AppendHexEscaped(std::string& Out, std::string_view Text, char Mark, TSafe Safe) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  for (const char C : Text) {
    const auto Byte = static_cast<unsigned char>(C);
    if (Safe(Byte)) {
      Out += C;
    } else {
      Out += Mark;
      Out += Hex[Byte >> 4];
      Out += Hex[Byte & 15];
    }
  }
}
