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

// One source's page; fills File for the index.
struct TPageJob {
  const TSiteMap& Map;
  const fs::path& Site;
  const std::string& TopName;
  const TStyleTable& Styles;
  TSyntax Syntax;
  const TSourceEncoding* Encoding;
  std::atomic<std::uint64_t>& Links;

  TJobResult operator()(const TSiteSource& Source, std::size_t Index, TSiteFile& File) const {
    TJobResult Result;
    File.Path = Source.SitePath;
    const std::string Output = (Site / PagePath(Source.SitePath)).string();
    const TSitePlace Place{Source.SitePath, TopName};
    TSourceText Text;
    try {
      const TLoadedSource Loaded = LoadSourceAs(Source.Input, Encoding);
      Text = Loaded.Text.WithSyntax(Syntax);
      if (const std::string Warning = DecodeWarning(Loaded.Decoding); !Warning.empty())
        Result.Warning = Source.Input + ": " + Warning;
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
    Links += PageLinks.size();
    Result.Message = WritePage(Output, [&](TByteSink& Sink) {
      WriteSourcePage(Place, Text, Tokens, PageLinks, File.Bytes, Sink, Styles);
    });
    return Result;
  }
};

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

  std::vector<TSiteFile> Files(Plan.Sources.size());
  std::atomic<std::uint64_t> Links{0};
  const TPageJob PageJob{Map, Site, TopName, Styles, Options.Syntax, Options.Encoding, Links};
  Report.Ok = RunJobs(Plan.Sources.size(), ThreadCount, ShowProgress,
                      [&](std::size_t Index) { return PageJob(Plan.Sources[Index], Index, Files[Index]); }) &&
              Report.Ok;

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
  Report.Links = Links;
  for (const TSiteFile& File : Files) Report.Bytes += File.Bytes;
  return Report;
}
