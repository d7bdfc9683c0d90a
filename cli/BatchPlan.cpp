#include "cli/BatchPlan.h"

#include "files/Names.h"
#include "files/SameFile.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "files/Names.h"

namespace fs = std::filesystem;

namespace {


// Calls Work(Index) for every Index below Count on up to Threads threads.
template <class TWork>
void ForEachIndex(std::size_t Count, unsigned Threads, TWork&& Work) {
  std::atomic<std::size_t> Next{0};
  const auto Run = [&] {
    for (std::size_t Index; (Index = Next.fetch_add(1)) < Count;) Work(Index);
  };
  std::vector<std::jthread> Helpers;
  for (unsigned I = 1; I < Threads && I < Count; ++I) Helpers.emplace_back(Run);
  Run();
}

// One folder of the walk: its entries in name order, each a source or a
// folder below, and what went wrong reading it.
struct TFolderNode {
  fs::path Folder;
  fs::path Relative;
  std::vector<std::string> Errors;
  struct TItem {
    TFoundSource Source; // unless Child
    std::size_t Child = 0; // 1 + the index of a folder's node, else 0
  };
  std::vector<TItem> Items;
};

// Reads one folder. Symbolic links to folders are not followed, so a link
// back up the tree cannot make the walk endless; links to files are
// converted like the files. AddFolder(Folder, Relative) gives the number
// of a node for a folder below.
template <class TAddFolder>
void ReadFolder(TFolderNode& Node, TAddFolder&& AddFolder) {
  std::error_code Ec;
  fs::directory_iterator It(Node.Folder, Ec);
  if (Ec) {
    Node.Errors.push_back(Node.Folder.string() + ": " + Ec.message());
    return;
  }
  std::vector<fs::directory_entry> Entries;
  for (; It != fs::directory_iterator(); It.increment(Ec)) {
    if (Ec) break;
    Entries.push_back(*It);
  }
  if (Ec) Node.Errors.push_back(Node.Folder.string() + ": " + Ec.message());
  std::sort(Entries.begin(), Entries.end(),
            [](const fs::directory_entry& A, const fs::directory_entry& B) {
              return A.path().filename().native() < B.path().filename().native();
            });

  for (const fs::directory_entry& Entry : Entries) {
    const fs::path Name = Entry.path().filename();
    // The entry's own type comes with the folder's entries where the file
    // system gives it, so only links and file systems that do not cost a
    // lookup here: one lookup per entry took most of the walk of a large tree.
    std::error_code StatusEc;
    const bool Link = Entry.is_symlink(StatusEc);
    if (!Link && Entry.is_directory(StatusEc)) {
      Node.Items.push_back({{}, AddFolder(Entry.path(), Node.Relative / Name)});
      continue;
    }
    if (!IsPascalSourceName(Name.native())) continue;
    // A dangling link is kept so that its failure is reported; devices,
    // pipes and linked folders with a source-like name are not sources.
    const fs::file_type Target = Link ? Entry.status(StatusEc).type() : fs::file_type::none;
    if (Link ? Target == fs::file_type::regular || Target == fs::file_type::not_found
             : Entry.is_regular_file(StatusEc))
      Node.Items.push_back({{Entry.path(), Node.Relative / Name}, 0});
  }
}

// The folders are read by several threads, each taking the next folder
// found, then put together depth first: a tree of two thousand folders
// took a third of a whole conversion of it to read one folder after
// another (bench/exporter_side_by_side.py --tree).
void WalkTree(const fs::path& Root, std::vector<TFoundSource>& Found, std::vector<std::string>& Errors,
              unsigned Threads) {
  std::deque<TFolderNode> Nodes; // references stay valid as it grows
  std::mutex Lock;
  std::condition_variable Changed;
  std::size_t Taken = 0;   // the nodes some thread has begun to read
  std::size_t Reading = 0; // of those, the ones still being read
  Nodes.push_back({Root, fs::path(), {}, {}});
  const auto AddFolder = [&](const fs::path& Folder, const fs::path& Relative) {
    const std::lock_guard Guard(Lock);
    Nodes.push_back({Folder, Relative, {}, {}});
    Changed.notify_one();
    return Nodes.size();
  };
  const auto Work = [&] {
    std::unique_lock Guard(Lock);
    for (;;) {
      Changed.wait(Guard, [&] { return Taken < Nodes.size() || Reading == 0; });
      if (Taken == Nodes.size()) return; // and nothing is being read that could add more
      TFolderNode& Node = Nodes[Taken++];
      ++Reading;
      Guard.unlock();
      ReadFolder(Node, AddFolder);
      Guard.lock();
      if (--Reading == 0 && Taken == Nodes.size()) Changed.notify_all();
    }
  };
  {
    std::vector<std::jthread> Helpers;
    for (unsigned I = 1; I < Threads; ++I) Helpers.emplace_back(Work);
    Work();
  }
  // Depth first, in name order, as a walk of one thread meets them.
  const auto Visit = [&](auto& Self, TFolderNode& Node) -> void {
    Errors.insert(Errors.end(), Node.Errors.begin(), Node.Errors.end());
    for (TFolderNode::TItem& Item : Node.Items) {
      if (Item.Child != 0) Self(Self, Nodes[Item.Child - 1]);
      else Found.push_back(std::move(Item.Source));
    }
  };
  Visit(Visit, Nodes.front());
}

constexpr std::string_view StandardInputName = "stdin";

std::string OutputName(fs::path Relative, TOutputFormat Format, bool KeepExtension) {
  const std::string Extension(OutputExtension(Format));
  if (KeepExtension) return Relative.string() + Extension;
  Relative.replace_extension(fs::path(Extension));
  return Relative.string();
}

struct TPlannedOutput {
  fs::path Relative;   // the input's name below the output folder
  std::string Output;  // the output's name below it
};

// All outputs of -d lie in one folder, and the relative names come from real
// folder entries or bare file names, so equal names are equal files. Two
// inputs whose names differ only in their extensions get different names
// with --keep-extension, which the message then says.
void CheckDistinctOutputs(const std::vector<TExportJob>& Jobs, const std::vector<TPlannedOutput>& Planned,
                          const TExportOptions& Options) {
  std::map<std::string_view, std::size_t> Seen;
  for (std::size_t i = 0; i < Jobs.size(); ++i) {
    auto [It, Inserted] = Seen.emplace(Planned[i].Output, i);
    if (Inserted) continue;
    const std::size_t First = It->second;
    std::string Message = ShownPath(Jobs[First].Input) + " and " + ShownPath(Jobs[i].Input) +
                          " would both be written to " + Jobs[i].Output;
    if (!Options.KeepExtension && Planned[First].Relative != Planned[i].Relative) {
      Message += "; --keep-extension names them " + OutputName(Planned[First].Relative, Options.Format, true) +
                 " and " + OutputName(Planned[i].Relative, Options.Format, true);
    }
    throw EUsageError(Message);
  }
}

// The files are looked up by several threads: one after another, the two
// lookups per job took a sixth of a whole conversion of a large tree. The
// inputs are looked up for their sizes even where no output can exist yet.
void LookUpFiles(std::vector<TExportJob>& Jobs, unsigned Threads, bool OutputsMayExist) {
  std::vector<std::optional<TFileId>> InputIds(Jobs.size()), OutputIds(Jobs.size());
  ForEachIndex(Jobs.size(), Threads, [&](std::size_t I) {
    if (const std::optional<TFileFacts> Input = LookUpFile(ReadablePath(Jobs[I].Input))) {
      InputIds[I] = Input->Id;
      Jobs[I].PlannedBytes = Input->Size;
    }
    if (OutputsMayExist && !Jobs[I].Output.empty()) OutputIds[I] = FileIdOf(Jobs[I].Output);
  });
  if (!OutputsMayExist) return;
  std::map<TFileId, const std::string*> Inputs;
  for (std::size_t I = 0; I < Jobs.size(); ++I)
    if (InputIds[I]) Inputs.emplace(*InputIds[I], &Jobs[I].Input);
  for (std::size_t I = 0; I < Jobs.size(); ++I) {
    const TExportJob& Job = Jobs[I];
    const std::optional<TFileId>& Id = OutputIds[I];
    if (!Id) continue;
    auto It = Inputs.find(*Id);
    if (It != Inputs.end())
      throw EUsageError("the output " + Job.Output + " is the input " + ShownPath(*It->second) +
                        "; refusing to overwrite it");
  }
}

} // namespace

bool IsStandardInput(std::string_view Path) { return Path == "-"; }

std::string ReadablePath(const std::string& Path) { return IsStandardInput(Path) ? "/dev/stdin" : Path; }

std::string ShownPath(const std::string& Path) { return IsStandardInput(Path) ? "standard input" : Path; }

std::vector<TFoundSource> FindSources(const fs::path& Folder, std::vector<std::string>& Errors, unsigned Threads) {
  std::vector<TFoundSource> Found;
  WalkTree(Folder, Found, Errors, std::max(Threads, 1u));
  return Found;
}

TBatchPlan PlanBatch(const TExportOptions& Options, unsigned Threads) {
  TBatchPlan Plan;
  auto Title = [&](const fs::path& Input) {
    if (Options.Title) return *Options.Title;
    return IsStandardInput(Input.native()) ? std::string(StandardInputName) : Input.filename().string();
  };

  if (!Options.OutputDir) {
    // One input, to a file or to standard output.
    const std::string& Input = Options.Paths.front();
    std::error_code Ec;
    if (!IsStandardInput(Input) && fs::is_directory(Input, Ec))
      throw EUsageError(Input + " is a folder; use -d DIR to convert the files in it");
    std::string Output;
    if (Options.OutputFile && *Options.OutputFile != "-") Output = *Options.OutputFile;
    Plan.Jobs.push_back({Input, Output, Title(Input), Options.Syntax});
    LookUpFiles(Plan.Jobs, 1, true);
    return Plan;
  }

  const fs::path OutputDir(*Options.OutputDir);
  std::vector<TPlannedOutput> Planned;
  const auto Make = [&](const fs::path& Input, const fs::path& Relative, TExportJob& Job, TPlannedOutput& Out) {
    std::string Output = OutputName(Relative, Options.Format, Options.KeepExtension);
    Job = {Input.string(), (OutputDir / Output).string(), Title(Input), Options.Syntax};
    Out = {Relative, std::move(Output)};
  };
  auto Add = [&](const fs::path& Input, const fs::path& Relative) {
    Make(Input, Relative, Plan.Jobs.emplace_back(), Planned.emplace_back());
  };
  for (const std::string& PathText : Options.Paths) {
    const fs::path Path(PathText);
    std::error_code Ec;
    if (IsStandardInput(PathText)) {
      Add(Path, fs::path(StandardInputName));
    } else if (fs::is_directory(Path, Ec)) {
      // A tree's thousands of names are made on several threads too.
      const std::vector<TFoundSource> Found = FindSources(Path, Plan.Errors, Threads);
      const std::size_t First = Plan.Jobs.size();
      Plan.Jobs.resize(First + Found.size());
      Planned.resize(First + Found.size());
      ForEachIndex(Found.size(), Threads, [&](std::size_t I) {
        Make(Found[I].Input, Found[I].Relative, Plan.Jobs[First + I], Planned[First + I]);
      });
    } else {
      Add(Path, Path.filename());
    }
  }
  CheckDistinctOutputs(Plan.Jobs, Planned, Options);
  // Into a folder that does not exist yet nothing can be overwritten.
  std::error_code Ec;
  LookUpFiles(Plan.Jobs, Threads, fs::exists(OutputDir, Ec));
  return Plan;
}
