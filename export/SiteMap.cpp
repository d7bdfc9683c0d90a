/*
 * Turns the names that sources use for each other into indexes of site paths, and site paths into
 * page addresses. The constructor files each path under lower-case keys; Candidates looks a name
 * up through them, Nearest ranks what was found, and Resolve lets the unit path narrow a unit's
 * candidates before that ranking. The maps hold indexes into FPaths, so they stay right only while
 * FPaths keeps its order. SetUnitPath affects only the Resolve calls made after it. The free
 * functions at the end work on the text of paths alone.
 */
#include "export/SiteMap.h"

#include <algorithm>
#include <optional>
#include <tuple>

#include "files/Names.h"

namespace {

// "x" for "x.pas" and for "x"; "System.SysUtils" for "System.SysUtils.pas";
// ".hidden" stays whole.
std::string_view StemOf(std::string_view FileName) {
  const std::size_t Dot = FileName.rfind('.');
  return Dot == std::string_view::npos || Dot == 0 ? FileName : FileName.substr(0, Dot);
}

// The file name of a reference's name, "/" and "\\" both separating folders.
std::string_view LastPart(std::string_view Name) {
  const std::size_t LastSlash = Name.find_last_of("/\\");
  return LastSlash == std::string_view::npos ? Name : Name.substr(LastSlash + 1);
}

// What StemOf leaves over, dot included: ".pas" for "x.pas", empty for "x" and for ".hidden". A
// dotted name without a real extension still yields one, ".SysUtils" for "System.SysUtils".
std::string_view ExtensionOf(std::string_view FileName) {
  return FileName.substr(StemOf(FileName).size());
}

// Compares whole parts, letter case included, and stops at the first difference: "a/b/c" and
// "a/x/c" share one.
std::size_t CommonLeadingParts(const std::vector<std::string_view>& A, const std::vector<std::string_view>& B) {
  std::size_t N = 0;
  while (N < A.size() && N < B.size() && A[N] == B[N]) ++N;
  return N;
}

// Name (with "\" read as "/") taken from Folder, with "." and ".." applied;
// nothing when it climbs above the top or ends in a folder.
std::optional<std::string> JoinRelative(std::string_view Folder, std::string_view Name) {
  // Parts will hold views into this copy, so it has to live until Joined is built.
  std::string Unified(Name);
  std::replace(Unified.begin(), Unified.end(), '\\', '/');
  std::vector<std::string_view> Parts = SitePathParts(Folder);
  for (const std::string_view Part : SitePathParts(Unified)) {
    // Empty parts come from a leading or doubled separator, so "/x.inc" is taken from Folder too.
    if (Part.empty() || Part == ".") continue;
    if (Part == "..") {
      if (Parts.empty()) return std::nullopt;
      Parts.pop_back();
    } else {
      Parts.push_back(Part);
    }
  }
  // Name must not be empty, since back() needs a character; the callers pass one with a separator
  // or an extension. From "a/b", "..\inc\x.inc" becomes "a/inc/x.inc".
  if (Parts.empty() || Unified.back() == '/') return std::nullopt;
  std::string Joined;
  for (const std::string_view Part : Parts) {
    if (!Joined.empty()) Joined += '/';
    Joined.append(Part);
  }
  return Joined;
}

bool HasExtension(std::string_view Path, std::initializer_list<std::string_view> Extensions) {
  const std::string_view Extension = ExtensionOf(SiteFileName(Path));
  return std::any_of(Extensions.begin(), Extensions.end(),
                     [&](std::string_view Known) { return EqualNoCase(Extension, Known); });
}

bool IsUrlSafe(unsigned char C) {
  return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '-' || C == '.' ||
         C == '_' || C == '~';
}

} // namespace

TSiteMap::TSiteMap(std::vector<std::string> Paths) : FPaths(std::move(Paths)) {
  for (std::size_t i = 0; i < FPaths.size(); ++i) {
    const std::string_view Name = SiteFileName(FPaths[i]);
    // Of two paths that differ only in letter case, emplace keeps the first, whereas the lists by
    // name and by stem keep both.
    FByPath.emplace(LowerAscii(FPaths[i]), i);
    FByName[LowerAscii(Name)].push_back(i);
    FByStem[LowerAscii(StemOf(Name))].push_back(i);
  }
}

std::size_t TSiteMap::Resolve(TReferenceKind Kind, std::string_view Name, std::size_t From) const {
  const std::vector<std::size_t> Found = Candidates(Kind, Name, From);
  // A sole candidate is taken even when it lies outside the unit path.
  if (Kind == TReferenceKind::Unit && Found.size() > 1)
    for (const std::string& Folder : FUnitPath) {
      std::vector<std::size_t> There;
      for (const std::size_t File : Found)
        if (SiteFolder(FPaths[File]) == Folder) There.push_back(File);
      // The first folder that holds a candidate ends the search. Several can share it, as x.pas
      // and x.pp do; they rank equal, and byte order picks x.pas.
      if (!There.empty()) return Nearest(There, From);
    }
  return Nearest(Found, From);
}

void TSiteMap::SetUnitPath(std::vector<std::string> Folders) { FUnitPath = std::move(Folders); }

std::vector<std::size_t> TSiteMap::Candidates(TReferenceKind Kind, std::string_view Name, std::size_t From) const {
  std::vector<std::size_t> Candidates;
  if (Name.empty()) return Candidates;
  auto Take = [&](const std::unordered_map<std::string, std::vector<std::size_t>>& Index, std::string_view Key,
                  auto&& Keep) {
    const auto It = Index.find(LowerAscii(Key));
    if (It == Index.end()) return;
    for (const std::size_t File : It->second)
      if (Keep(FPaths[File])) Candidates.push_back(File);
  };
  switch (Kind) {
  case TReferenceKind::Unit:
    // The stem index mixes all extensions, so x.inc and x.dfm have to be filtered out here.
    Take(FByStem, Name, [](std::string_view Path) { return HasExtension(Path, {".pas", ".pp"}); });
    break;
  case TReferenceKind::Package:
    Take(FByStem, Name, [](std::string_view Path) { return HasExtension(Path, {".dpk"}); });
    break;
  case TReferenceKind::Include: {
    // A form is never Pascal to include: "{$I Unit1}" beside Unit1.dfm
    // means Unit1.inc.
    std::vector<std::size_t> Files = FileCandidates(Name, From);
    // Files is a copy, so the index keeps its forms. A form reached through a folder part is
    // dropped as well, leaving no candidate.
    std::erase_if(Files, [&](std::size_t File) { return IsFormName(FPaths[File]); });
    return Files;
  }
  case TReferenceKind::Resource: {
    // Without an extension it is a compiled resource (".res").
    if (ExtensionOf(LastPart(Name)).empty()) break;
    if (Name.find('*') == std::string_view::npos) return FileCandidates(Name, From);
    // "*" stands for the name of the unit that names the resource, whose
    // own form lies beside it: one of that name elsewhere is another's.
    std::string Named;
    for (const char C : Name) {
      if (C == '*') Named.append(StemOf(SiteFileName(FPaths[From])));
      else Named += C;
    }
    if (const std::size_t File = AtPath(From, Named); File != NoFile) return {File};
    break;
  }
  }
  return Candidates;
}

std::size_t TSiteMap::AtPath(std::size_t From, std::string_view Name) const {
  const auto Joined = JoinRelative(SiteFolder(FPaths[From]), Name);
  if (!Joined) return NoFile;
  const auto It = FByPath.find(LowerAscii(*Joined));
  return It == FByPath.end() ? NoFile : It->second;
}

std::vector<std::size_t> TSiteMap::FileCandidates(std::string_view Name, std::size_t From) const {
  // A folder part that leads to no site file is not final: the search goes on with the last part
  // alone, across the whole site.
  if (Name.find_first_of("/\\") != std::string_view::npos)
    if (const std::size_t File = AtPath(From, Name); File != NoFile) return {File};
  const std::string_view Last = LastPart(Name);
  // "defs" finds defs.inc and defs.pas by stem, while "defs.inc" finds only files of that full
  // name.
  const auto& Index = ExtensionOf(Last).empty() ? FByStem : FByName;
  const auto It = Index.find(LowerAscii(Last));
  return It == Index.end() ? std::vector<std::size_t>() : It->second;
}

std::size_t TSiteMap::Nearest(const std::vector<std::size_t>& Candidates, std::size_t From) const {
  if (Candidates.empty()) return NoFile;
  const std::string_view FromFolder = SiteFolder(FPaths[From]);
  const std::vector<std::string_view> FromParts = SitePathParts(FromFolder);
  // Larger is nearer; the path comparison is reversed so that the first
  // path in byte order is the largest.
  auto Rank = [&](std::size_t File) {
    const std::string_view Folder = SiteFolder(FPaths[File]);
    const std::vector<std::string_view> Parts = SitePathParts(Folder);
    // Tuples compare from left to right. The count is made signed before it is negated, so fewer
    // folders rank higher. From a/b/x.pas, a/y.inc gives (false, 1, -1) and beats a/c/d/y.inc with
    // (false, 1, -3) and z/y.inc with (false, 0, -1).
    return std::make_tuple(Folder == FromFolder, CommonLeadingParts(FromParts, Parts), -static_cast<long>(Parts.size()));
  };
  std::size_t Best = Candidates.front();
  auto BestRank = Rank(Best);
  for (std::size_t i = 1; i < Candidates.size(); ++i) {
    const std::size_t File = Candidates[i];
    const auto FileRank = Rank(File);
    // Paths are distinct, so the tie-break makes the result independent of the order of
    // Candidates.
    if (FileRank > BestRank || (FileRank == BestRank && FPaths[File] < FPaths[Best])) {
      Best = File;
      BestRank = FileRank;
    }
  }
  return Best;
}

std::string_view SiteFileName(std::string_view Path) {
  const std::size_t Slash = Path.rfind('/');
  return Slash == std::string_view::npos ? Path : Path.substr(Slash + 1);
}

// The parts are views into Path, whose text must outlive them. A trailing "/" adds no empty part.
std::vector<std::string_view> SitePathParts(std::string_view Path) {
  std::vector<std::string_view> Parts;
  while (!Path.empty()) {
    const std::size_t Slash = Path.find('/');
    Parts.push_back(Path.substr(0, Slash));
    // Without this the loop would never end: npos + 1 wraps to 0 and would remove nothing.
    if (Slash == std::string_view::npos) break;
    Path.remove_prefix(Slash + 1);
  }
  return Parts;
}

std::string_view SiteFolder(std::string_view Path) {
  const std::size_t Slash = Path.rfind('/');
  return Slash == std::string_view::npos ? std::string_view() : Path.substr(0, Slash);
}

std::string PagePath(std::string_view SourcePath) { return std::string(SourcePath) + ".html"; }

std::string IndexPath(std::string_view Folder) {
  return Folder.empty() ? std::string("index.html") : std::string(Folder) + "/index.html";
}

std::string RelativeHref(std::string_view From, std::string_view To) {
  const std::vector<std::string_view> FromParts = SitePathParts(SiteFolder(From));
  const std::vector<std::string_view> ToParts = SitePathParts(To);
  // The last part of To is a file, never a folder to share.
  std::size_t Common = CommonLeadingParts(FromParts, ToParts);
  // To must have at least one part, or the subtraction wraps. From folder "a/b" to a file "a/b",
  // Common drops from 2 to 1 and the address is "../b".
  Common = std::min(Common, ToParts.size() - 1);
  std::string Href;
  // One step up for each folder of From that is not shared: "rtl/objpas/a.pp.html" to
  // "rtl/inc/b.inc.html" gives "../inc/b.inc.html".
  for (std::size_t i = Common; i < FromParts.size(); ++i) Href += "../";
  for (std::size_t i = Common; i < ToParts.size(); ++i) {
    if (i > Common) Href += '/';
    // Parts are escaped one by one so that the separators between them stay plain.
    AppendHexEscaped(Href, ToParts[i], '%', IsUrlSafe);
  }
  return Href;
}
