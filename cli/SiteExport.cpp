#include "cli/SiteExport.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "cli/BatchPlan.h"
#include "cli/JobRunner.h"
#include "cli/OutputFile.h"
#include "export/SiteMap.h"
#include "export/SitePages.h"
#include "tokenizer/SourceLines.h"
#include "tokenizer/SourceReferences.h"

namespace fs = std::filesystem;

namespace {

struct TSiteSource {
  std::string Input;     // as found: what messages show
  std::string SitePath;  // below the site's top
};

struct TSitePlan {
  std::vector<TSiteSource> Sources;
  std::vector<std::string> Errors;  // folders that could not be searched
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

TSitePlan PlanSite(const TExportOptions& Options, unsigned Threads) {
  TSitePlan Plan;
  const fs::path Site = Resolved(*Options.SiteDir);
  for (const std::string& PathText : Options.Paths) {
    const fs::path Path(PathText);
    std::error_code Ec;
    if (fs::is_directory(Path, Ec)) {
      if (IsInside(Site, Resolved(Path)))
        throw EUsageError("the site folder " + *Options.SiteDir + " lies inside the tree " + PathText +
                          "; choose a folder outside it");
      for (const TFoundSource& Found : FindSources(PathText, Plan.Errors, Threads))
        Plan.Sources.push_back({Found.Input, Found.Relative});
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
  // A file named alone may be called "index"; its page would be its
  // folder's index.
  for (const TSiteSource& Source : Plan.Sources) {
    if (PagePath(Source.SitePath) == IndexPath(SiteFolder(Source.SitePath)))
      throw EUsageError(Source.Input + " would be written over the index " +
                        (fs::path(*Options.SiteDir) / PagePath(Source.SitePath)).string());
  }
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
  TDialectChoice Dialect;
  // Per file, the dialect its includers read it in; none for a file that no
  // file includes, which is read in its own.
  const std::vector<std::optional<TDialectState>>& Inherited;
  std::vector<std::vector<TInclude>>& Includes;
  std::vector<std::uint64_t>& Links;

  TJobResult operator()(const TSiteSource& Source, std::size_t Index, TSiteFile& File) const {
    TJobResult Result;
    File.Path = Source.SitePath;
    const std::string Output = (Site / PagePath(Source.SitePath)).string();
    const TSitePlace Place{Source.SitePath, TopName};
    TSourceText Text;
    try {
      Text = LoadSource(Source.Input)
                 .WithSyntax(Syntax)
                 .WithDialect(Inherited[Index] ? *Inherited[Index] : DialectForPath(Source.Input, Dialect));
    } catch (const EFileError& E) {
      return Unreadable(Source, Output, Place, E.Reason(), File);
    } catch (const std::exception& E) {
      return Unreadable(Source, Output, Place, E.what(), File);
    }
    std::error_code Ec;
    const std::uintmax_t Size = fs::file_size(Source.Input, Ec);
    File.Bytes = Ec ? Text.TextBytes() : Size;
    File.Lines = Text.LineCount();
    Result.InputBytes = File.Bytes;

    // One vector per worker for all its files: a fresh one per file would
    // cost a page fault for every few hundred tokens (site_bench.sh).
    thread_local std::vector<TTokenView> Tokens;
    ReadAllTokens(Text, Tokens);
    const std::string Page = PagePath(Source.SitePath);
    std::vector<THtmlLink> PageLinks;
    for (const TSourceReference& Reference : FindReferences(Tokens)) {
      const std::size_t Target = Map.Resolve(Reference.Kind, Reference.Text, Index);
      if (Target != TSiteMap::NoFile)
        PageLinks.push_back({Reference.Text, RelativeHref(Page, PagePath(Map.Path(Target)))});
    }
    Includes[Index].clear();
    if (Syntax == TSyntax::Modern)
      // Every file the name may stand for takes the dialect, not only the
      // nearest, which the link goes to: "unxconst.inc" from rtl/unix is
      // each target's own.
      for (const TIncludeDialect& Include : IncludeDialects(Tokens, Text.Dialect()))
        for (const std::size_t Target : Map.Candidates(TReferenceKind::Include, Include.Name, Index))
          if (Target != Index) Includes[Index].push_back({Target, Include.Dialect});
    Links[Index] = PageLinks.size();
    Result.Message = WritePage(Output, [&](TByteSink& Sink) {
      WriteSourcePage(Place, Text, Tokens, PageLinks, File.Bytes, Sink, Styles);
    });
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
  Report.Ok = Plan.Errors.empty();

  const fs::path Site(*Options.SiteDir);
  const std::string TopName = TopNameOf(*Options.SiteDir);
  const std::string StyleSheet = (Site / std::string(SiteStyleSheet)).string();
  const std::string StyleError = WritePage(StyleSheet, [&](TByteSink& Sink) { WriteSiteStyleSheet(Sink, Styles); });
  if (!StyleError.empty()) {
    ReportLine(StyleError);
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
  const TPageJob PageJob{Map, Site, TopName, Styles, Options.Syntax, Options.Dialect, Inherited, Includes, Links};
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
                        Result.Message = WritePage(Output, [&](TByteSink& Sink) {
                          WriteFolderIndex(Indexes[Index], TopName, Options.Paths, Sink);
                        });
                        return Result;
                      }) &&
              Report.Ok;

  Report.Pages = Files.size();
  for (const std::uint64_t PageLinks : Links) Report.Links += PageLinks;
  for (const TSiteFile& File : Files) Report.Bytes += File.Bytes;
  return Report;
}
