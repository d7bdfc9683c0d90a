#include "cli/SiteExport.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "cli/BatchPlan.h"
#include "cli/JobRunner.h"
#include "cli/OutputFile.h"
#include "export/SiteMap.h"
#include "export/SitePages.h"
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

fs::path Resolved(const fs::path& Path) {
  std::error_code Ec;
  fs::path Result = fs::weakly_canonical(Path, Ec);
  if (Ec) Result = fs::absolute(Path, Ec).lexically_normal();
  return Result;
}

bool IsInside(const fs::path& Inner, const fs::path& Outer) {
  auto [OuterIt, InnerIt] = std::mismatch(Outer.begin(), Outer.end(), Inner.begin(), Inner.end());
  // A trailing empty part ("a/b/") matches anything.
  return OuterIt == Outer.end() || (std::next(OuterIt) == Outer.end() && OuterIt->empty());
}

// Every file the site will hold, and what writes it, checked before any is
// written: a file may not be written twice, nor where a folder of the site
// has to be. A file named alone may be called "index", whose page would be
// its folder's index; a tree may hold a folder named "index.html",
// "style.css" or "site.js", or "x.pas.html" beside x.pas, where the site
// writes a file.
void CheckSiteFiles(const TSitePlan& Plan, const std::string& SiteDir) {
  const auto Shown = [&](std::string_view SitePath) { return (fs::path(SiteDir) / SitePath).string(); };
  // The site path of each file, and who writes it: a source, or the site
  // itself (null) for an index, the style sheet or the script.
  std::map<std::string, const TSiteSource*> Files;
  // Each folder below the top, and a source below it.
  std::map<std::string, const TSiteSource*, std::less<>> Folders;
  Files.emplace(std::string(SiteStyleSheet), nullptr);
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
      throw EUsageError(Source.Input + " would be written over the index " + Shown(Page));
  }
  for (const auto& [Path, Writer] : Files) {
    const auto Folder = Folders.find(Path);
    if (Folder == Folders.end()) continue;
    const std::string What = Writer != nullptr ? "the page of " + Writer->Input
                             : Path == SiteStyleSheet ? std::string("its style sheet")
                             : Path == SiteScript     ? std::string("its script")
                                                      : "the index of " + Shown(SiteFolder(Path));
    throw EUsageError(Folder->second->Input + " needs a folder " + Shown(Path) + " where the site writes " + What +
                      "; rename the folder or leave it out");
  }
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

std::string TopNameOf(const std::string& SiteDir) {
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
  File.Problem = Reason;
  WritePage(Output, [&](TByteSink& Sink) { WriteUnreadablePage(Place, Reason, Sink); });
  TJobResult Result;
  Result.Message = Source.Input + ": " + Reason;
  return Result;
}

// One vector per worker for all its files: a fresh one per file would cost
// a page fault for every few hundred tokens (site_bench.sh).
thread_local std::vector<TTokenView> WorkerTokens;

// An include file of the site read in its includer's dialect.
struct TInclude {
  std::size_t Target;
  TDialectState Dialect;
};

// One source's page; fills File for the index, and Includes with the
// site's files it includes under the modern syntax.
struct TPageJob {
  const TSiteMap& Map;
  const fs::path& Site;
  const std::string& TopName;
  const TStyleTable& Styles;
  TSyntax Syntax;
  const TSourceEncoding* Encoding;
  TDialectChoice Dialect;
  // Per file, the dialect its includers read it in; none for a file that no
  // file includes, which is read in its own.
  const std::vector<std::optional<TDialectState>>& Inherited;
  std::vector<std::vector<TInclude>>& Includes;
  std::vector<std::uint64_t>& Links; // per file, so that a page written again counts once
  std::atomic<bool>& MemoryShort; // a page ran out of memory

  TJobResult operator()(const TSiteSource& Source, std::size_t Index, TSiteFile& File) const {
    try {
      return Write(Source, Index, File);
    } catch (const std::bad_alloc&) {
      MemoryShort = true;
      std::vector<TTokenView>().swap(WorkerTokens);
      // The real cause, not the page it was writing.
      TJobResult Result;
      Result.Message = Source.Input + ": not enough memory to convert it";
      Result.OutOfMemory = true;
      return Result;
    }
  }

  TJobResult Write(const TSiteSource& Source, std::size_t Index, TSiteFile& File) const {
    TJobResult Result;
    File.Path = Source.SitePath;
    const std::string Output = (Site / PagePath(Source.SitePath)).string();
    const TSitePlace Place{Source.SitePath, TopName};
    TSourceText Text;
    try {
      const TLoadedSource Loaded = LoadSourceAs(Source.Input, Encoding);
      Text = Loaded.Text.WithSyntax(Syntax).WithDialect(Inherited[Index] ? *Inherited[Index]
                                                                         : DialectForPath(Source.Input, Dialect));
      if (const std::string Warning = DecodeWarning(Loaded.Decoding); !Warning.empty())
        Result.Warning = Source.Input + ": " + Warning;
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

    std::vector<TTokenView>& Tokens = WorkerTokens;
    ReadAllTokens(Text, Tokens);
    const std::string Page = PagePath(Source.SitePath);
    std::vector<THtmlLink> PageLinks;
    for (const TSourceReference& Reference : FindReferences(Tokens)) {
      const std::size_t Target = Map.Resolve(Reference.Kind, Reference.Text, Index);
      if (Target != TSiteMap::NoFile)
        PageLinks.push_back({Reference.Text, RelativeHref(Page, PagePath(Map.Path(Target))), {}, {}});
    }
    const std::size_t FileLinks = PageLinks.size();
    const TUnitStructure Structure = ScanStructure(Tokens);
    File.Names = DeclaredNames(Structure);
    for (const TSiteName& Name : File.Names) {
      THtmlLink Anchor;
      Anchor.Text = Structure.Items()[static_cast<std::size_t>(Name.Item)].Name;
      Anchor.Id = Name.Anchor;
      Anchor.Class = {};
      PageLinks.push_back(std::move(Anchor));
    }
    std::sort(PageLinks.begin(), PageLinks.end(),
              [](const THtmlLink& A, const THtmlLink& B) { return A.Text.data() < B.Text.data(); });
    Includes[Index].clear();
    if (Syntax == TSyntax::Modern)
      // Every file the name may stand for takes the dialect, not only the
      // nearest, which the link goes to: "unxconst.inc" from rtl/unix is
      // each target's own.
      for (const TIncludeDialect& Include : IncludeDialects(Tokens, Text.Dialect()))
        for (const std::size_t Target : Map.Candidates(TReferenceKind::Include, Include.Name, Index))
          if (Target != Index) Includes[Index].push_back({Target, Include.Dialect});
    Result.Message = WritePage(Output, [&](TByteSink& Sink) {
      WriteSourcePage(Place, Text, Tokens, PageLinks, File.Names, File.Bytes, Sink, Styles);
    });
    // Counted once the page is done: a page written again after running
    // out of memory would count its links twice.
    Links[Index] = FileLinks;
    // Memory ran out on some thread: what this one keeps for its next page
    // goes back, so that the page run again alone finds it.
    if (MemoryShort.load(std::memory_order_relaxed)) std::vector<TTokenView>().swap(WorkerTokens);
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

} // namespace

TSiteReport WriteSite(const TExportOptions& Options, const TStyleTable& Styles, unsigned ThreadCount,
                      bool ShowProgress) {
  const TSitePlan Plan = PlanSite(Options, ThreadCount);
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
  const TSiteMap Map(std::move(Paths));

  const std::size_t Count = Plan.Sources.size();
  std::vector<TSiteFile> Files(Count);
  std::vector<std::uint64_t> Links(Count, 0);
  std::vector<std::optional<TDialectState>> Inherited(Count);
  std::vector<std::vector<TInclude>> Includes(Count);
  std::atomic<bool> MemoryShort{false};
  const TPageJob PageJob{Map,           Site,      TopName,  Styles, Options.Syntax, Options.Encoding,
                         Options.Dialect, Inherited, Includes, Links,  MemoryShort};
  Report.Ok = RunJobs(Count, ThreadCount, ShowProgress,
                      [&](std::size_t Index) { return PageJob(Plan.Sources[Index], Index, Files[Index]); }) &&
              Report.Ok;
  // Include files are written again in their includers' dialect, and the
  // files they include in turn, until no dialect changes (a chain of
  // includes a few deep at most; a cycle stops after a few rounds).
  for (int Round = 0; Round < 8; ++Round) {
    std::vector<std::optional<TDialectState>> Wanted(Count);
    for (const std::vector<TInclude>& From : Includes)
      for (const TInclude& Include : From)
        Wanted[Include.Target] =
            Wanted[Include.Target] ? Preferred(*Wanted[Include.Target], Include.Dialect) : Include.Dialect;
    std::vector<std::size_t> Again;
    for (std::size_t Index = 0; Index < Count; ++Index) {
      if (!Wanted[Index] || !Files[Index].Problem.empty()) continue;
      const TDialectState Was =
          Inherited[Index] ? *Inherited[Index] : DialectForPath(Plan.Sources[Index].Input, Options.Dialect);
      if (*Wanted[Index] == Was) continue;
      Inherited[Index] = Wanted[Index];
      Again.push_back(Index);
    }
    if (Again.empty()) break;
    Report.Ok = RunJobs(Again.size(), ThreadCount, false,
                        [&](std::size_t I) {
                          const std::size_t Index = Again[I];
                          return PageJob(Plan.Sources[Index], Index, Files[Index]);
                        }) &&
                Report.Ok;
  }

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

  Report.Pages = Files.size();
  for (const std::uint64_t PageLinks : Links) Report.Links += PageLinks;
  for (const TSiteFile& File : Files) Report.Bytes += File.Bytes;
  return Report;
}
