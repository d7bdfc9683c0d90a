#include "cli/BatchPlan.h"

#include "files/Names.h"
#include "files/SameFile.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>
#include <utility>

#include "files/Names.h"

namespace fs = std::filesystem;

namespace {


// Depth first, entries sorted by name. Symbolic links to folders are not
// followed, so a link back up the tree cannot make the walk endless; links
// to files are converted like the files.
void WalkFolder(const fs::path& Folder, const fs::path& Relative, std::vector<TFoundSource>& Found,
                std::vector<std::string>& Errors) {
  std::error_code Ec;
  fs::directory_iterator It(Folder, Ec);
  if (Ec) {
    Errors.push_back(Folder.string() + ": " + Ec.message());
    return;
  }
  std::vector<fs::directory_entry> Entries;
  for (; It != fs::directory_iterator(); It.increment(Ec)) {
    if (Ec) break;
    Entries.push_back(*It);
  }
  if (Ec) Errors.push_back(Folder.string() + ": " + Ec.message());
  std::sort(Entries.begin(), Entries.end(),
            [](const fs::directory_entry& A, const fs::directory_entry& B) {
              return A.path().filename().native() < B.path().filename().native();
            });

  for (const fs::directory_entry& Entry : Entries) {
    const fs::path Name = Entry.path().filename();
    std::error_code StatusEc;
    const fs::file_status Own = Entry.symlink_status(StatusEc);
    if (fs::is_directory(Own)) {
      WalkFolder(Entry.path(), Relative / Name, Found, Errors);
      continue;
    }
    if (!IsPascalSourceName(Name.native())) continue;
    const fs::file_status Target = fs::is_symlink(Own) ? Entry.status(StatusEc) : Own;
    // A dangling link is kept so that its failure is reported; devices,
    // pipes and linked folders with a source-like name are not sources.
    if (fs::is_regular_file(Target) || Target.type() == fs::file_type::not_found)
      Found.push_back({Entry.path(), Relative / Name});
  }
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

void CheckOutputsAreNotInputs(const std::vector<TExportJob>& Jobs) {
  std::map<TFileId, const std::string*> Inputs;
  for (const TExportJob& Job : Jobs)
    if (const std::optional<TFileId> Id = FileIdOf(ReadablePath(Job.Input))) Inputs.emplace(*Id, &Job.Input);
  for (const TExportJob& Job : Jobs) {
    const std::optional<TFileId> Id = Job.Output.empty() ? std::nullopt : FileIdOf(Job.Output);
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

std::vector<TFoundSource> FindSources(const fs::path& Folder, std::vector<std::string>& Errors) {
  std::vector<TFoundSource> Found;
  WalkFolder(Folder, fs::path(), Found, Errors);
  return Found;
}

TBatchPlan PlanBatch(const TExportOptions& Options) {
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
    CheckOutputsAreNotInputs(Plan.Jobs);
    return Plan;
  }

  const fs::path OutputDir(*Options.OutputDir);
  std::vector<TPlannedOutput> Planned;
  auto Add = [&](const fs::path& Input, const fs::path& Relative) {
    std::string Output = OutputName(Relative, Options.Format, Options.KeepExtension);
    Plan.Jobs.push_back({Input.string(), (OutputDir / Output).string(), Title(Input), Options.Syntax});
    Planned.push_back({Relative, std::move(Output)});
  };
  for (const std::string& PathText : Options.Paths) {
    const fs::path Path(PathText);
    std::error_code Ec;
    if (IsStandardInput(PathText)) {
      Add(Path, fs::path(StandardInputName));
    } else if (fs::is_directory(Path, Ec)) {
      for (const TFoundSource& File : FindSources(Path, Plan.Errors)) Add(File.Input, File.Relative);
    } else {
      Add(Path, Path.filename());
    }
  }
  CheckDistinctOutputs(Plan.Jobs, Planned, Options);
  // Into a folder that does not exist yet nothing can be overwritten.
  std::error_code Ec;
  if (fs::exists(OutputDir, Ec)) CheckOutputsAreNotInputs(Plan.Jobs);
  return Plan;
}
