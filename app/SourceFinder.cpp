/*
 * Turns a name in a source document into the path of a file by trying places in a fixed order and
 * stopping at the first hit. FindReferencedFile makes the paths absolute first, since the later
 * steps compare them as text. For the tree and for each search folder a list of relative paths is
 * built and given to a TSiteMap, which applies the matching rules; its answer is joined to the
 * folder again. Nothing is kept between calls, so each lookup reads the disk anew. Folders that
 * cannot be read count as having no match.
 */
#include "app/SourceFinder.h"

#include <filesystem>
#include <system_error>

#include "export/SiteMap.h"
#include "files/FolderEntries.h"
#include "files/FolderWalk.h"
#include "files/Names.h"

namespace {

namespace fs = std::filesystem;

// With an error code a missing or unreadable path gives false instead of an exception.
bool IsFile(const fs::path& Path) {
  std::error_code Ec;
  return fs::is_regular_file(Path, Ec);
}

// Works on the text alone once the path is absolute: "/p/a/../x.pas" becomes "/p/x.pas", links are
// not followed and the file need not exist. If no absolute path can be had, the given one is
// tidied as it is.
std::string Normal(const std::string& Path) {
  std::error_code Ec;
  const fs::path Absolute = fs::absolute(Path, Ec);
  return (Ec ? fs::path(Path) : Absolute).lexically_normal().string();
}

// Relative as a site path ("a/b/x.pas"), or empty when Path is not below Root.
std::string Below(const std::string& Path, const std::string& Root) {
  // From the root "/p", "/p/a/x.pas" gives "a/x.pas", while "/q/x.pas" gives "../q/x.pas" and is
  // refused. The root itself gives "." and is refused as well.
  const fs::path Relative = fs::path(Path).lexically_relative(Root);
  if (Relative.empty()) return {};
  const std::string Text = Relative.generic_string();
  if (Text == "." || Text.rfind("..", 0) == 0) return {};
  return Text;
}

// Every file below Root as site paths, at most Limit of them.
void ListFiles(const std::string& Root, std::vector<std::string>& Paths, std::size_t Limit) {
  TWalkRules Rules;
  Rules.SkipHidden = true;
  // Filled by the walk but not passed on: a folder that fails only leaves its files out.
  std::vector<std::string> Errors;
  for (TFoundSource& Found : WalkFolder(Root, Rules, Errors)) {
    if (Paths.size() >= Limit) return;
    Paths.push_back(std::move(Found.Relative));
  }
}

std::string ProjectFolder(const std::string& Document) {
  const fs::path Folder = fs::path(Document).parent_path();
  for (fs::path At = Folder; !At.empty(); At = At.parent_path()) {
    std::error_code Ec;
    // exists() accepts a file as well as a folder of that name.
    for (const char* Mark : {".git", ".hg", ".svn"})
      if (fs::exists(At / Mark, Ec)) return At.string();
    // The parent of a root is the root itself, so without this stop the loop would not end.
    if (At == At.root_path()) break;
  }
  return Folder.string();
}

std::string InTree(TReferenceKind Kind, std::string_view Name, const std::string& Document, std::string Tree,
                   std::size_t Limit) {
  std::string From = Tree.empty() ? std::string() : Below(Document, Tree);
  // Reached with no tree given or with the document outside it; the tree is then replaced, not
  // searched in addition.
  if (From.empty()) {
    Tree = ProjectFolder(Document);
    From = Below(Document, Tree);
  }
  if (From.empty()) return {};
  std::vector<std::string> Paths;
  ListFiles(Tree, Paths, Limit);
  std::size_t FromIndex = TSiteMap::NoFile;
  for (std::size_t I = 0; I < Paths.size(); ++I)
    if (Paths[I] == From) FromIndex = I;
  // The document can be absent from the list, for instance when it lies in a hidden folder or past
  // Limit. It is added because Resolve needs an index to look from, even if that makes the list
  // one longer than Limit.
  if (FromIndex == TSiteMap::NoFile) {
    FromIndex = Paths.size();
    Paths.push_back(From);
  }
  const TSiteMap Map(std::move(Paths));
  const std::size_t Found = Map.Resolve(Kind, Name, FromIndex);
  if (Found == TSiteMap::NoFile) return {};
  return (fs::path(Tree) / Map.Path(Found)).lexically_normal().string();
}

// The file of Folder, without its subfolders, that Name stands for.
std::string InFolder(TReferenceKind Kind, std::string_view Name, const std::string& Folder) {
  std::error_code Ec;
  TFolderReader Reader(Folder, Ec);
  if (Ec) return {};
  std::vector<std::string> Paths;
  for (const TFolderEntry& Entry : Reader.Entries(Ec))
    if (Entry.Kind == TEntryKind::File) Paths.push_back(Entry.Name);
  // Seen from a file of no folder of its own, the nearest rule leaves the
  // fewest folders and then byte order, which is all a flat folder needs.
  Paths.push_back("\x01");
  const std::size_t From = Paths.size() - 1;
  const TSiteMap Map(std::move(Paths));
  const std::size_t Found = Map.Resolve(Kind, Name, From);
  // The placeholder is no real file, so a match on it counts as none.
  if (Found == TSiteMap::NoFile || Found == From) return {};
  return (fs::path(Folder) / Map.Path(Found)).lexically_normal().string();
}

} // namespace

std::string FindReferencedFile(TReferenceKind Kind, std::string_view Name, const std::string& Document,
                               const TSourceSearch& Search) {
  if (Name.empty()) return {};
  const std::string Doc = Normal(Document);
  if (Kind == TReferenceKind::Include) {
    std::string Unified(Name);
    // "inc\defs.inc" has to work where only "/" separates folders.
    for (char& C : Unified)
      if (C == '\\') C = '/';
    const fs::path Direct = (fs::path(Doc).parent_path() / Unified).lexically_normal();
    // A document is not accepted as its own include here.
    if (IsFile(Direct) && Direct.string() != Doc) return Direct.string();
  }
  const std::string Tree = Search.Tree.empty() ? std::string() : Normal(Search.Tree);
  if (std::string Found = InTree(Kind, Name, Doc, Tree, Search.MaxTreeFiles); !Found.empty()) return Found;
  for (const std::string& Folder : Search.SearchPath)
    if (std::string Found = InFolder(Kind, Name, Normal(Folder)); !Found.empty()) return Found;
  return {};
}

std::vector<std::string> SplitSearchPath(std::string_view Setting) {
  std::vector<std::string> Folders;
  std::size_t Start = 0;
  // Start may equal the size, which yields one last empty part; the next Start lies past the end
  // and stops the loop. "a; b:;c" gives "a", "b" and "c", the empty part between ":" and ";" being
  // dropped.
  while (Start <= Setting.size()) {
    std::size_t End = Setting.find_first_of(";:", Start);
    if (End == std::string_view::npos) End = Setting.size();
    std::string_view Part = Setting.substr(Start, End - Start);
    while (!Part.empty() && (Part.front() == ' ' || Part.front() == '\t')) Part.remove_prefix(1);
    while (!Part.empty() && (Part.back() == ' ' || Part.back() == '\t')) Part.remove_suffix(1);
    if (!Part.empty()) Folders.emplace_back(Part);
    Start = End + 1;
  }
  return Folders;
}
