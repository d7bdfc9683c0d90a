#include "cli/SiteExport.h"

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "cli/BatchPlan.h"
#include "cli/JobRunner.h"
#include "cli/OutputFile.h"
#include "export/SiteLinks.h"
#include "export/SiteMap.h"
#include "export/SitePages.h"
#include "export/SiteSearch.h"
#include "tokenizer/LoadSource.h"
#include "tokenizer/SourceReferences.h"
#include "tokenizer/UnitStructure.h"

namespace fs = std::filesystem;

namespace {

struct TSiteSource {
  std::string Input;     // as found: what messages show
  std::string SitePath;  // below the site's top
};

struct TSitePlan {
  std::vector<TSiteSource> Sources;
  std::vector<std::string> Errors;  // folders that could not be searched
  std::vector<std::string> Skipped; // links that lead out of the trees, with where they lead
};

// weakly_canonical follows symbolic links and accepts a path whose tail does not exist yet, as the
// site folder may not. When it fails, the absolute path is tidied as text only, without following
// links.
fs::path Resolved(const fs::path& Path) {
  std::error_code Ec;
  fs::path Result = fs::weakly_canonical(Path, Ec);
  if (Ec) Result = fs::absolute(Path, Ec).lexically_normal();
  return Result;
}

// Compares part by part rather than as text, so /src/site is inside /src but /src-site is not. A
// folder counts as inside itself.
bool IsInside(const fs::path& Inner, const fs::path& Outer) {
  auto [OuterIt, InnerIt] = std::mismatch(Outer.begin(), Outer.end(), Inner.begin(), Inner.end());
  // A trailing empty part ("a/b/") matches anything.
  return OuterIt == Outer.end() || (std::next(OuterIt) == Outer.end() && OuterIt->empty());
}

// Every file the site will hold, and what writes it, checked before any is
// written: a file may not be written twice, nor where a folder of the site
// has to be. A file named alone may be called "index" or "search", whose
// page would be its folder's index or the search page; a tree may hold a
// folder named "index.html", "style.css", "site.js" or "search/files.js",
// or "x.pas.html" beside x.pas, where the site writes a file.
void CheckSiteFiles(const TSitePlan& Plan, const std::string& SiteDir) {
  const auto Shown = [&](std::string_view SitePath) { return (fs::path(SiteDir) / SitePath).string(); };
  // The site path of each file, and who writes it: a source, or the site
  // itself (null) for an index, the style sheet, the script or the search
  // page.
  std::map<std::string, const TSiteSource*> Files;
  // Each folder below the top, and a source below it.
  std::map<std::string, const TSiteSource*, std::less<>> Folders;
  Files.emplace(std::string(SiteStyleSheet), nullptr);
  Files.emplace(std::string(SearchPagePath), nullptr);
  Files.emplace(std::string(SiteScript), nullptr);
  Files.emplace(IndexPath(""), nullptr);
  for (const TSiteSource& Source : Plan.Sources) {
    for (std::string_view Folder = SiteFolder(Source.SitePath); !Folder.empty(); Folder = SiteFolder(Folder)) {
      if (!Folders.emplace(std::string(Folder), &Source).second) break; // and so are the ones above
      Files.emplace(IndexPath(Folder), nullptr);
    }
  }
  for (const TSiteSource& Source : Plan.Sources) {
    const std::string Page = PagePath(Source.SitePath);
    if (const auto [It, Inserted] = Files.emplace(Page, &Source); !Inserted)
      throw EUsageError(Source.Input + " would be written over the " +
                        (Page == SearchPagePath ? "search page " : "index ") + Shown(Page));
  }
  for (const auto& [Path, Writer] : Files) {
    const auto Folder = Folders.find(Path);
    if (Folder == Folders.end()) continue;
    const std::string What = Writer != nullptr          ? "the page of " + Writer->Input
                             : Path == SiteStyleSheet   ? std::string("its style sheet")
                             : Path == SiteScript       ? std::string("its script")
                             : Path == SearchPagePath   ? std::string("its search page")
                                                        : "the index of " + Shown(SiteFolder(Path));
    throw EUsageError(Folder->second->Input + " needs a folder " + Shown(Path) + " where the site writes " + What +
                      "; rename the folder or leave it out");
  }
  // The search index's scripts are not among Files: how many there are is
  // known only once the pages are written.
  for (const auto& [Folder, Source] : Folders)
    if (IsSearchFile(Folder))
      throw EUsageError(Source->Input + " needs a folder " + Shown(Folder) +
                        " where the site writes its search index; rename the folder or leave it out");
}

// Where the PATHs of the command line lie, for telling where a link in a
// tree leads: into one of them, or out of them all.
struct TGivenPlaces {
  std::vector<fs::path> Trees;
  std::vector<fs::path> Files;

  // The file that a link leads to, when it lies outside everything given.
  std::optional<fs::path> Outside(const std::string& Link) const {
    std::error_code Ec;
    const fs::path Target = fs::canonical(Link, Ec);
    if (Ec) return std::nullopt; // gone meanwhile: reported as unreadable
    for (const fs::path& Tree : Trees)
      if (IsInside(Target, Tree)) return std::nullopt;
    for (const fs::path& File : Files)
      if (Target == File) return std::nullopt;
    return Target;
  }
};

TSitePlan PlanSite(const TExportOptions& Options, unsigned Threads) {
  TSitePlan Plan;
  const fs::path Site = Resolved(*Options.SiteDir);
  TGivenPlaces Given;
  for (const std::string& PathText : Options.Paths) {
    std::error_code Ec;
    (fs::is_directory(PathText, Ec) ? Given.Trees : Given.Files).push_back(Resolved(PathText));
  }
  for (const std::string& PathText : Options.Paths) {
    const fs::path Path(PathText);
    std::error_code Ec;
    if (fs::is_directory(Path, Ec)) {
      if (IsInside(Site, Resolved(Path)))
        throw EUsageError("the site folder " + *Options.SiteDir + " lies inside the tree " + PathText +
                          "; choose a folder outside it");
      for (const TFoundSource& Found : FindSources(PathText, Plan.Errors, Threads)) {
        // A site goes on a server: what a link brings in from elsewhere
        // (passwd.pas -> /etc/passwd) is published only when asked for.
        if (Found.Linked && Found.Facts && !Options.FollowLinks) {
          if (const std::optional<fs::path> Target = Given.Outside(Found.Input)) {
            Plan.Skipped.push_back(Found.Input + ": skipped, a link to " + Target->string() +
                                   " outside the trees given (--follow-links publishes it)");
            continue;
          }
        }
        Plan.Sources.push_back({Found.Input, Found.Relative});
      }
    } else {
      Plan.Sources.push_back({PathText, Path.filename().string()});
    }
  }
  std::map<std::string_view, const TSiteSource*> Seen;
  for (const TSiteSource& Source : Plan.Sources) {
    auto [It, Inserted] = Seen.emplace(Source.SitePath, &Source);
    if (!Inserted)
      throw EUsageError(It->second->Input + " and " + Source.Input + " would both be written to " +
                        (fs::path(*Options.SiteDir) / PagePath(Source.SitePath)).string());
  }
  CheckSiteFiles(Plan, *Options.SiteDir);
  return Plan;
}

// The site folders of --unit-path: each DIR a folder on disk inside one of
// the trees given, or a path below a tree's top; a site path is the same
// path below its tree's top.
std::vector<std::string> UnitPathFolders(const TExportOptions& Options) {
  std::vector<fs::path> Trees;
  for (const std::string& PathText : Options.Paths) {
    std::error_code Ec;
    if (fs::is_directory(PathText, Ec)) Trees.push_back(Resolved(PathText));
  }
  std::vector<std::string> Folders;
  for (const std::string& Dir : Options.UnitPath) {
    std::optional<std::string> Folder;
    const auto Below = [&](const fs::path& Path) -> std::optional<std::string> {
      std::error_code Ec;
      if (!fs::is_directory(Path, Ec)) return std::nullopt;
      const fs::path Full = Resolved(Path);
      for (const fs::path& Tree : Trees)
        if (IsInside(Full, Tree)) {
          const std::string Relative = Full.lexically_relative(Tree).generic_string();
          return Relative == "." ? std::string() : Relative;
        }
      return std::nullopt;
    };
    Folder = Below(Dir);
    for (std::size_t T = 0; !Folder && T < Trees.size() && fs::path(Dir).is_relative(); ++T) Folder = Below(Trees[T] / Dir);
    if (!Folder) throw EUsageError("--unit-path " + Dir + ": not a folder inside the trees given");
    Folders.push_back(*Folder);
  }
  return Folders;
}

// The start of the message for a site whose names did not fit in memory:
// the trees as a whole were not converted.
std::string NamesShort(const TExportOptions& Options) {
  std::string Trees;
  for (const std::string& Path : Options.Paths) Trees += (Trees.empty() ? "" : ", ") + Path;
  return Trees + ": not enough memory for the names of its pages";
}

std::string TopNameOf(const std::string& SiteDir) {
  // Resolving first gives "." the real name of its folder; the root folder has no file name and
  // becomes "top".
  const std::string Name = Resolved(SiteDir).filename().string();
  return Name.empty() ? std::string("top") : Name;
}

// The message for a page that could not be written; empty when it was.
template <class TWrite>
std::string WritePage(const std::string& Output, TWrite&& Write) {
  try {
    EnsureFolderOf(Output);
    WriteOutput(Output, Write);
  } catch (const EFileError& E) {
    return Output + ": " + E.Reason();
  } catch (const std::bad_alloc&) {
    throw; // the job says what ran out
  } catch (const std::exception& E) {
    return Output + ": " + E.what();
  }
  return {};
}

// A page all the same, so that links to the file lead somewhere.
TJobResult Unreadable(const TSiteSource& Source, const std::string& Output, const TSitePlace& Place,
                      const std::string& Reason, TSiteFile& File) {
  // Kept in the record from which the folder index is built later. InputBytes stays 0 in the
  // result, and the message names the source rather than its page.
  File.Problem = Reason;
  WritePage(Output, [&](TByteSink& Sink) { WriteUnreadablePage(Place, Reason, Sink); });
  TJobResult Result;
  Result.Message = Source.Input + ": " + Reason;
  return Result;
}

// The token streams of the jobs, handed from one job to the next rather
// than freed: a stream of a few million tokens made again for every large
// file costs a page fault per 128 tokens each time (on fpc-source 791,000
// faults and 6.6 s on one core, site_bench.sh), while a stream kept by
// each worker thread would keep the largest file's stream once per core
// (the 1 GB peak of all cores). The pool keeps a few, the largest.
class TTokenPool {
public:
  // Room for every stream given back, so that giving one back, which a
  // destructor does, never needs memory.
  TTokenPool() { FFree.reserve(Kept + 1); }

  std::vector<TTokenView> Take() {
    const std::lock_guard<std::mutex> Lock(FLock);
    if (FFree.empty()) return {};
    std::vector<TTokenView> Tokens = std::move(FFree.back());
    FFree.pop_back();
    return Tokens;
  }

  void Give(std::vector<TTokenView>&& Tokens) {
    const std::lock_guard<std::mutex> Lock(FLock);
    FFree.push_back(std::move(Tokens));
    // Largest last, for the next Take.
    std::sort(FFree.begin(), FFree.end(), [](const auto& A, const auto& B) { return A.capacity() < B.capacity(); });
    if (FFree.size() > Kept) FFree.erase(FFree.begin());
  }

  void Clear() {
    const std::lock_guard<std::mutex> Lock(FLock);
    FFree.clear();
  }

private:
  static constexpr std::size_t Kept = 4;
  std::mutex FLock;
  std::vector<std::vector<TTokenView>> FFree;
};

// A stream from the pool for one job, given back when the job ends.
class TPooledTokens {
public:
  explicit TPooledTokens(TTokenPool& Pool) : FPool(Pool), FTokens(Pool.Take()) {}
  ~TPooledTokens() {
    if (!FDropped) FPool.Give(std::move(FTokens));
  }
  TPooledTokens(const TPooledTokens&) = delete;
  TPooledTokens& operator=(const TPooledTokens&) = delete;
  std::vector<TTokenView>& operator*() { return FTokens; }
  // Memory ran out: the stream goes, and what the pool keeps with it.
  void Drop() {
    FDropped = true;
    std::vector<TTokenView>().swap(FTokens);
    FPool.Clear();
  }

private:
  TTokenPool& FPool;
  std::vector<TTokenView> FTokens;
  bool FDropped = false;
};

// The large files in conversion at once, counted by their bytes: each
// takes some thirty times its size while it is converted (its token stream
// above all), and a tree's largest files often stand side by side, as
// fpc-source's collations and code pages do, so that all cores took them
// at once (1.4 GB at the peak, site_bench.sh). A file below LargeFile
// bytes passes freely; one larger than the budget waits until it is alone.
class TLargeFileGate {
public:
  static constexpr std::uint64_t LargeFile = 256 << 10;
  static constexpr std::uint64_t Budget = 8 << 20;

  // Bytes: the file's size; 0 when it is not known.
  void Enter(std::uint64_t Bytes) {
    if (Bytes < LargeFile) return;
    std::unique_lock<std::mutex> Lock(FLock);
    FRoom.wait(Lock, [&] { return FInFlight == 0 || FInFlight + Bytes <= Budget; });
    FInFlight += Bytes;
  }

  void Leave(std::uint64_t Bytes) {
    if (Bytes < LargeFile) return;
    {
      const std::lock_guard<std::mutex> Lock(FLock);
      FInFlight -= Bytes;
    }
    FRoom.notify_all();
  }

private:
  std::mutex FLock;
  std::condition_variable FRoom;
  std::uint64_t FInFlight = 0;
};

// A file's passage through the gate for one job.
class TGatePass {
public:
  TGatePass(TLargeFileGate& Gate, const std::string& Path) : FGate(Gate) {
    std::error_code Ec;
    const std::uintmax_t Size = fs::file_size(Path, Ec);
    FBytes = Ec ? 0 : Size;
    FGate.Enter(FBytes);
  }
  ~TGatePass() { FGate.Leave(FBytes); }
  TGatePass(const TGatePass&) = delete;
  TGatePass& operator=(const TGatePass&) = delete;

private:
  TLargeFileGate& FGate;
  std::uint64_t FBytes = 0;
};

// An include file of the site read in its includer's dialect.
struct TInclude {
  std::size_t Target;
  TDialectState Dialect;
};

// What the first pass learns of every file, before any page is written:
// its names and summary for the links, and the dialect its includes are
// read in.
struct TSiteFacts {
  std::vector<TDeclaredNames> Names;
  std::vector<TFileSummary> Summaries;
  std::vector<std::vector<TInclude>> Includes;  // under the modern syntax only
  std::vector<std::optional<TDialectState>> Inherited;  // none: the file's own
  std::vector<std::string> Problems;  // why a file could not be read in the first pass
};

TDialectState DialectOf(const TSiteFacts& Facts, const TSiteSource& Source, std::size_t Index,
                        TDialectChoice Dialect) {
  return Facts.Inherited[Index] ? *Facts.Inherited[Index] : DialectForPath(Source.Input, Dialect);
}

// The first pass over one file: read, tokenized and scanned, nothing written.
struct TScanJob {
  const TSiteMap& Map;
  TSyntax Syntax;
  const TSourceEncoding* Encoding;
  TDialectChoice Dialect;
  TSiteFacts& Facts;
  TTokenPool& Pool;
  TLargeFileGate& Gate;

  TJobResult operator()(const TSiteSource& Source, std::size_t Index) const {
    TJobResult Result;
    const TGatePass Pass(Gate, Source.Input);
    TPooledTokens Pooled(Pool);
    try {
      TSourceText Text;
      try {
        Text = LoadSourceAs(Source.Input, Encoding).Text.WithSyntax(Syntax).WithDialect(
            DialectOf(Facts, Source, Index, Dialect));
      } catch (const EFileError& E) {
        Facts.Problems[Index] = E.Reason();
        return Result;  // the page pass reports it
      }
      // Only the modern syntax's includes need the whole stream; the scanner
      // reads the text in a window of its own otherwise.
      std::vector<TTokenView>& Tokens = *Pooled;
      if (Syntax == TSyntax::Modern) ReadAllTokens(Text, Tokens);
      // A form declares nothing: its "object" and "end" are no Pascal's.
      const TUnitStructure Structure = Text.Dialect().Dialect == TDialect::Form ? TUnitStructure()
                                       : Syntax == TSyntax::Modern              ? ScanStructure(Tokens)
                                                                                : ScanStructure(Text);
      Facts.Names[Index] = TDeclaredNames(Structure);
      Facts.Summaries[Index] = SummarizeFile(Structure, Facts.Names[Index]);
      Facts.Includes[Index].clear();
      if (Syntax == TSyntax::Modern)
        // Every file the name may stand for takes the dialect, not only the
        // nearest, which the link goes to: "unxconst.inc" from rtl/unix is
        // each target's own.
        for (const TIncludeDialect& Include : IncludeDialects(Tokens, Text.Dialect()))
          for (const std::size_t Target : Map.Candidates(TReferenceKind::Include, Include.Name, Index))
            if (Target != Index) Facts.Includes[Index].push_back({Target, Include.Dialect});
    } catch (const std::bad_alloc&) {
      // Run again alone; if memory runs out then too, the file goes without
      // names and links, and its page says what it has to say.
      Pooled.Drop();
      Facts.Names[Index] = {};
      Facts.Summaries[Index] = {};
      Result.OutOfMemory = true;
    } catch (const std::exception& E) {
      Facts.Problems[Index] = E.what();
    }
    return Result;
  }
};

// How the files of the site stand to each other once the first pass is done.
struct TSiteRelations {
  std::vector<std::vector<std::string>> UsedBy;
  std::vector<std::vector<std::string>> IncludedBy;
  std::vector<std::vector<std::string>> SameName;  // units only
};

// One source's page; fills File for the index.
struct TPageJob {
  const TSiteMap& Map;
  const TSiteIndex& Index;
  const TSiteRelations& Relations;
  const TSiteFacts& Facts;
  const fs::path& Site;
  const std::string& TopName;
  const TStyleTable& Styles;
  TSyntax Syntax;
  const TSourceEncoding* Encoding;
  TDialectChoice Dialect;
  std::vector<std::uint64_t>& Links; // per file, so that a page written again counts once
  TTokenPool& Pool;
  TLargeFileGate& Gate;

  TJobResult operator()(const TSiteSource& Source, std::size_t Index, TSiteFile& File) const {
    const TGatePass Pass(Gate, Source.Input);
    TPooledTokens Pooled(Pool);
    try {
      return Write(Source, Index, File, *Pooled);
    } catch (const std::bad_alloc&) {
      Pooled.Drop();
      // The real cause, not the page it was writing.
      TJobResult Result;
      Result.Message = Source.Input + ": not enough memory to convert it";
      Result.OutOfMemory = true;
      return Result;
    }
  }

  // The title of a unit's link with several files of its name: the others.
  std::string OthersTitle(std::string_view Name, std::size_t Target, std::size_t From) const {
    const std::vector<std::size_t> All = Map.Candidates(TReferenceKind::Unit, Name, From);
    if (All.size() < 2) return {};
    std::vector<std::string_view> Others;
    for (const std::size_t Other : All)
      if (Other != Target) Others.push_back(Map.Path(Other));
    std::sort(Others.begin(), Others.end());
    std::string Title = std::to_string(All.size()) + " files answer to " + std::string(Name) + "; also ";
    for (std::size_t I = 0; I < Others.size(); ++I) {
      if (I > 0) Title += ", ";
      Title += Others[I];
    }
    return EscapeHtml(Title);
  }

  TJobResult Write(const TSiteSource& Source, std::size_t FileIndex, TSiteFile& File,
                   std::vector<TTokenView>& Tokens) const {
    TJobResult Result;
    File.Path = Source.SitePath;
    const std::string Output = (Site / PagePath(Source.SitePath)).string();
    const TSitePlace Place{Source.SitePath, TopName};
    TSourceText Text;
    try {
      const TLoadedSource Loaded = LoadSourceAs(Source.Input, Encoding);
      Text = Loaded.Text.WithSyntax(Syntax).WithDialect(DialectOf(Facts, Source, FileIndex, Dialect));
      if (const std::string Warning = DecodeWarning(Loaded.Decoding); !Warning.empty())
        Result.Warnings.push_back(Source.Input + ": " + Warning);
    } catch (const EFileError& E) {
      return Unreadable(Source, Output, Place, E.Reason(), File);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& E) {
      return Unreadable(Source, Output, Place, E.what(), File);
    }
    std::error_code Ec;
    const std::uintmax_t Size = fs::file_size(Source.Input, Ec);
    File.Bytes = Ec ? Text.TextBytes() : Size;
    File.Lines = Text.LineCount();
    Result.InputBytes = File.Bytes;

    ReadAllTokens(Text, Tokens);
    const std::string Page = PagePath(Source.SitePath);
    std::vector<THtmlLink> PageLinks;
    for (const TSourceReference& Reference : FindReferences(Tokens)) {
      const std::size_t Target = Map.Resolve(Reference.Kind, Reference.Text, FileIndex);
      if (Target == TSiteMap::NoFile) continue;
      THtmlLink Link{Reference.Text, RelativeHref(Page, PagePath(Map.Path(Target))), {}, {}};
      if (Reference.Kind == TReferenceKind::Unit) Link.Title = OthersTitle(Reference.Text, Target, FileIndex);
      PageLinks.push_back(std::move(Link));
    }
    const std::size_t FileLinks = PageLinks.size();
    // Scanned again rather than kept from the first pass: the structures
    // of a whole tree would not fit beside each other.
    // A form declares nothing: its "object" and "end" are no Pascal's.
    const TUnitStructure Structure =
        Text.Dialect().Dialect == TDialect::Form ? TUnitStructure() : ScanStructure(Tokens);
    // The first pass's names, unless the file changed since.
    const TDeclaredNames& Known = Facts.Names[FileIndex];
    bool Same = true;
    for (std::size_t N = 0; N < Known.Size() && Same; ++N)
      Same = static_cast<std::size_t>(Known.Item(N)) < Structure.Items().size() &&
             Structure.Items()[static_cast<std::size_t>(Known.Item(N))].NameAt.Line + 1 ==
                 static_cast<std::int32_t>(Known.Line(N));
    TDeclaredNames Fresh;
    if (!Same) Fresh = TDeclaredNames(Structure);
    const TDeclaredNames& Names = Same ? Known : Fresh;
    AddNameLinks(Tokens, Structure, Names, Index, static_cast<std::uint32_t>(FileIndex),
                 [&](std::uint32_t To) { return RelativeHref(Page, PagePath(Map.Path(To))); }, PageLinks);
    const TPageRelations PageRelations{Relations.UsedBy[FileIndex], Relations.IncludedBy[FileIndex],
                                       Relations.SameName[FileIndex]};
    Result.Message = WritePage(Output, [&](TByteSink& Sink) {
      WriteSourcePage(Place, Text, Tokens, PageLinks, Names, File.Bytes, Sink, Styles, PageRelations);
    });
    // Counted once the page is done: a page written again after running
    // out of memory would count its links twice.
    Links[FileIndex] = FileLinks;
    return Result;
  }
};

// Of the dialects includers read a file in, the one it is read in: Free
// Pascal before Delphi, nesting comments before none, since code that
// nests comments breaks when read otherwise and the other way round rarely.
TDialectState Preferred(TDialectState A, TDialectState B) {
  const auto Rank = [](TDialectState State) {
    return (State.Dialect == TDialect::FreePascal ? 2 : 0) + (State.NestedComments ? 1 : 0);
  };
  return Rank(B) > Rank(A) ? B : A;
}

// The search page and its index of every file's name and declared names;
// false when a file of them could not be written.
bool WriteSearch(const fs::path& Site, std::span<const TSiteFile> Files, std::span<const TDeclaredNames> Names,
                 const std::string& TopName, unsigned ThreadCount) {
  std::vector<TSearchFile> Sources;
  Sources.reserve(Files.size());
  for (std::size_t I = 0; I < Files.size(); ++I)
    Sources.push_back({Files[I].Path, {}, I < Names.size() ? &Names[I] : nullptr});
  bool Ok = true;
  const auto Report = [&](const std::string& Message) {
    if (Message.empty()) return;
    ReportLine(Message);
    Ok = false;
  };
  std::vector<std::string> Written;
  const TSearchScriptOut Out = [&](const std::string& Path, std::span<const std::string_view> Text) {
    Written.push_back(Path);
    Report(WritePage((Site / Path).string(), [&](TByteSink& Sink) {
      for (const std::string_view Piece : Text) Sink.Append(Piece);
      Sink.Flush();
    }));
  };
  std::vector<std::string> Index;
  try {
    Index = WriteSearchIndex(Sources, Out, ThreadCount);
  } catch (const std::bad_alloc&) {
    // The files alone take far less, and a search for them still helps.
    ReportLine("not enough memory to index the names the pages declare; the search finds files alone");
    Ok = false;
    for (TSearchFile& Source : Sources) {
      Source.Names = {};
      Source.Declared = nullptr;
    }
    const std::vector<std::string> Before = std::move(Written);
    try {
      Index = WriteSearchIndex(Sources, Out, ThreadCount);
    } catch (const std::bad_alloc&) {
      ReportLine("not enough memory to index the files for the search; the site has no search page");
      return false;
    }
    // What the first try wrote and the second did not stays unread.
    for (const std::string& Path : Before) {
      std::error_code Ec;
      if (std::find(Index.begin(), Index.end(), Path) == Index.end()) fs::remove(Site / Path, Ec);
    }
  } catch (const std::exception& E) {
    ReportLine(std::string("the search index could not be made (") + E.what() + "); the site has no search page");
    return false;
  }
  Report(WritePage((Site / std::string(SearchScriptPath)).string(), [&](TByteSink& Sink) {
    Sink.Append(SearchPageScript());
    Sink.Flush();
  }));
  Report(WritePage((Site / std::string(SearchPagePath)).string(),
                   [&](TByteSink& Sink) { WriteSearchPage(Index, TopName, Sink); }));
  return Ok;
}

// The first pass over every file, again over the include files whose
// includers read them in another dialect than they were read in, and the
// files they include in turn, until no dialect changes (a chain of
// includes a few deep at most; a cycle stops after a few rounds). So every
// page is written once, in its final dialect.
bool ScanSite(const TSitePlan& Plan, const TScanJob& Job, unsigned ThreadCount) {
  TSiteFacts& Facts = Job.Facts;
  const std::size_t Count = Plan.Sources.size();
  bool Ok = RunJobs(Count, ThreadCount, false, [&](std::size_t Index) { return Job(Plan.Sources[Index], Index); });
  for (int Round = 0; Round < 8; ++Round) {
    std::vector<std::optional<TDialectState>> Wanted(Count);
    for (const std::vector<TInclude>& From : Facts.Includes)
      for (const TInclude& Include : From)
        Wanted[Include.Target] =
            Wanted[Include.Target] ? Preferred(*Wanted[Include.Target], Include.Dialect) : Include.Dialect;
    std::vector<std::size_t> Again;
    for (std::size_t Index = 0; Index < Count; ++Index) {
      if (!Wanted[Index] || !Facts.Problems[Index].empty()) continue;
      if (*Wanted[Index] == DialectOf(Facts, Plan.Sources[Index], Index, Job.Dialect)) continue;
      Facts.Inherited[Index] = Wanted[Index];
      Again.push_back(Index);
    }
    if (Again.empty()) break;
    Ok = RunJobs(Again.size(), ThreadCount, false,
                 [&](std::size_t I) { return Job(Plan.Sources[Again[I]], Again[I]); }) &&
         Ok;
  }
  // What the pool keeps is the site's index's now.
  Job.Pool.Clear();
  return Ok;
}

// Which files each file's uses and includes stand for, who uses and
// includes whom, and the index of the site's names.
struct TSiteLinks {
  TSiteRelations Relations;
  std::vector<std::uint32_t> UsedByCount;
  std::unique_ptr<TSiteIndex> Index;
};

TSiteLinks LinkSite(const TSiteMap& Map, const TSiteFacts& Facts) {
  const std::size_t Count = Map.Size();
  std::vector<std::vector<std::uint32_t>> Uses(Count), Includes(Count);
  std::vector<std::vector<std::uint32_t>> Users(Count), Includers(Count);
  const auto Add = [](std::vector<std::uint32_t>& To, std::uint32_t File) {
    if (std::find(To.begin(), To.end(), File) == To.end()) To.push_back(File);
  };
  for (std::size_t File = 0; File < Count; ++File) {
    const auto From = static_cast<std::uint32_t>(File);
    for (const TFileSummary::TUse& Use : Facts.Summaries[File].Uses) {
      const std::size_t Target = Map.Resolve(TReferenceKind::Unit, Use.Name, File);
      Uses[File].push_back(Target == TSiteMap::NoFile ? TSiteIndex::NoFile : static_cast<std::uint32_t>(Target));
      if (Target != TSiteMap::NoFile && Target != File) Add(Users[Target], From);
    }
    for (const TFileSummary::TInclude& Include : Facts.Summaries[File].Includes) {
      const std::size_t Target = Map.Resolve(TReferenceKind::Include, Include.Name, File);
      Includes[File].push_back(Target == TSiteMap::NoFile ? TSiteIndex::NoFile : static_cast<std::uint32_t>(Target));
      if (Target != TSiteMap::NoFile && Target != File) Add(Includers[Target], From);
    }
  }
  TSiteLinks Links;
  TSiteRelations& Relations = Links.Relations;
  Relations.UsedBy.resize(Count);
  Relations.IncludedBy.resize(Count);
  Relations.SameName.resize(Count);
  Links.UsedByCount.resize(Count);
  // An include file is read as part of its nearest includer.
  std::vector<std::uint32_t> Includer(Count, TSiteIndex::NoFile);
  const auto PathsOf = [&](const std::vector<std::uint32_t>& Files) {
    std::vector<std::string> Paths;
    for (const std::uint32_t File : Files) Paths.push_back(Map.Path(File));
    std::sort(Paths.begin(), Paths.end());
    return Paths;
  };
  for (std::size_t File = 0; File < Count; ++File) {
    Relations.UsedBy[File] = PathsOf(Users[File]);
    Relations.IncludedBy[File] = PathsOf(Includers[File]);
    Links.UsedByCount[File] = static_cast<std::uint32_t>(Users[File].size() + Includers[File].size());
    if (!Includers[File].empty()) {
      const std::vector<std::size_t> Candidates(Includers[File].begin(), Includers[File].end());
      Includer[File] = static_cast<std::uint32_t>(Map.Nearest(Candidates, File));
    }
    if (Facts.Summaries[File].HasHeader) {
      const std::string_view Name = SiteFileName(Map.Path(File));
      const std::string_view Stem = Name.substr(0, Name.rfind('.'));
      std::vector<std::uint32_t> Others;
      for (const std::size_t Other : Map.Candidates(TReferenceKind::Unit, Stem, File))
        if (Other != File) Others.push_back(static_cast<std::uint32_t>(Other));
      Relations.SameName[File] = PathsOf(Others);
    }
  }
  Links.Index = std::make_unique<TSiteIndex>(Facts.Names, Facts.Summaries, std::move(Uses), std::move(Includes),
                                             Includer);
  return Links;
}

// Gives the memory that a pass freed back to the system. The first pass's
// scans free their items between the names they keep, which leaves holes
// that the allocator keeps: on fpc-source about 120 MB of the one-core
// peak (site_bench.sh, /usr/bin/time -v).
void ReturnFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

// Large blocks straight from the system and back to it when freed, when
// several workers convert at once. The allocator otherwise raises its
// threshold for that to the largest block freed so far, up to 32 MiB, after
// which a page's large buffers (its token stream, its links, its text) come
// from its worker's arena and stay there: each worker keeps what its
// largest file needed. On fpc-source with all cores 780 MB at the peak
// before, 540 MB with a fixed 4 MiB, in the same time (site_bench.sh,
// medians of 5). One worker has one arena, which that keeps no smaller, so
// it is left alone: mapping the large buffers afresh cost it 5 % of its time.
// Trimming the arenas after each large file as well saved 20 MB more for
// 5 % more time on all cores, and is not done.
void KeepLargeBlocksOutOfArenas(unsigned ThreadCount) {
#if defined(__GLIBC__)
  if (ThreadCount > 1) mallopt(M_MMAP_THRESHOLD, 4 << 20);
#else
  (void)ThreadCount;
#endif
}

} // namespace

TSiteReport WriteSite(const TExportOptions& Options, const TStyleTable& Styles, unsigned ThreadCount,
                      bool ShowProgress) {
  KeepLargeBlocksOutOfArenas(ThreadCount);
  const TSitePlan Plan = PlanSite(Options, ThreadCount);
  std::vector<std::string> UnitPath = UnitPathFolders(Options);
  TSiteReport Report;
  for (const std::string& Error : Plan.Errors) ReportLine(Error);
  for (const std::string& Skipped : Plan.Skipped) ReportLine(Skipped);
  Report.Ok = Plan.Errors.empty();

  const fs::path Site(*Options.SiteDir);
  const std::string TopName = TopNameOf(*Options.SiteDir);
  const std::string StyleSheet = (Site / std::string(SiteStyleSheet)).string();
  const std::string StyleError = WritePage(StyleSheet, [&](TByteSink& Sink) { WriteSiteStyleSheet(Sink, Styles); });
  if (!StyleError.empty()) {
    ReportLine(StyleError);
    Report.Ok = false;
  }
  const std::string Script = (Site / std::string(SiteScript)).string();
  const std::string ScriptError = WritePage(Script, [&](TByteSink& Sink) { WriteSiteScript(Sink); });
  if (!ScriptError.empty()) {
    ReportLine(ScriptError);
    Report.Ok = false;
  }

  std::vector<std::string> Paths;
  Paths.reserve(Plan.Sources.size());
  for (const TSiteSource& Source : Plan.Sources) Paths.push_back(Source.SitePath);
  TSiteMap Map(std::move(Paths));
  Map.SetUnitPath(std::move(UnitPath));

  const std::size_t Count = Plan.Sources.size();
  TSiteFacts Facts;
  Facts.Names.resize(Count);
  Facts.Summaries.resize(Count);
  Facts.Includes.resize(Count);
  Facts.Inherited.resize(Count);
  Facts.Problems.resize(Count);
  TTokenPool Pool;
  TLargeFileGate Gate;
  const TScanJob ScanJob{Map, Options.Syntax, Options.Encoding, Options.Dialect, Facts, Pool, Gate};
  Report.Ok = ScanSite(Plan, ScanJob, ThreadCount) && Report.Ok;
  ReturnFreedMemory();
  Facts.Includes = {};
  TSiteLinks SiteLinks;
  try {
    SiteLinks = LinkSite(Map, Facts);
  } catch (const std::bad_alloc&) {
    // The pages are still worth writing, with their file links alone; the
    // trees as a whole were not converted, and the exit status says so.
    ReportLine(NamesShort(Options) + "; they link only the files they name");
    Report.Ok = false;
    SiteLinks = {};
    for (TDeclaredNames& Names : Facts.Names) Names = {};
    for (TFileSummary& Summary : Facts.Summaries) Summary = {};
    SiteLinks = LinkSite(Map, Facts);
  }

  std::vector<TSiteFile> Files(Count);
  std::vector<std::uint64_t> Links(Count, 0);
  const TPageJob PageJob{Map,         *SiteLinks.Index, SiteLinks.Relations, Facts, Site, TopName, Styles,
                         Options.Syntax, Options.Encoding, Options.Dialect,    Links, Pool, Gate};
  Report.Ok = RunJobs(Count, ThreadCount, ShowProgress,
                      [&](std::size_t Index) { return PageJob(Plan.Sources[Index], Index, Files[Index]); }) &&
              Report.Ok;
  for (std::size_t Index = 0; Index < Count; ++Index) Files[Index].UsedBy = SiteLinks.UsedByCount[Index];

  const std::vector<TFolderIndex> Indexes = BuildFolderIndexes(Files);
  Report.Ok = RunJobs(Indexes.size(), ThreadCount, false,
                      [&](std::size_t Index) {
                        TJobResult Result;
                        const std::string Output = (Site / IndexPath(Indexes[Index].Folder)).string();
                        try {
                          Result.Message = WritePage(Output, [&](TByteSink& Sink) {
                            WriteFolderIndex(Indexes[Index], TopName, Options.Paths, Sink);
                          });
                        } catch (const std::bad_alloc&) {
                          Result.Message = Output + ": not enough memory to write it";
                          Result.OutOfMemory = true;
                        }
                        return Result;
                      }) &&
              Report.Ok;

  // The search reads the names as the pages' index kept them, once that
  // index is gone: not as a list of strings each, which would take several
  // times their memory.
  SiteLinks.Index.reset();
  std::vector<TFileSummary>().swap(Facts.Summaries);
  ReturnFreedMemory();
  Report.Ok = WriteSearch(Site, Files, Facts.Names, TopName, ThreadCount) && Report.Ok;
  Report.Pages = Files.size();
  for (const std::uint64_t PageLinks : Links) Report.Links += PageLinks;
  for (const TSiteFile& File : Files) Report.Bytes += File.Bytes;
  return Report;
}
