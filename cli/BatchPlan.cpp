#include "cli/BatchPlan.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>
#include <utility>

#include "tokenizer/PascalFiles.h"

namespace fs = std::filesystem;

namespace {

struct TFoundFile {
  fs::path Input;     // what the messages show
  fs::path Relative;  // below the output folder
};

// Depth first, entries sorted by name. Symbolic links to folders are not
// followed, so a link back up the tree cannot make the walk endless; links
// to files are converted like the files.
void WalkFolder(const fs::path& Folder, const fs::path& Relative, std::vector<TFoundFile>& Found,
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

std::string OutputName(fs::path Relative, TOutputFormat Format) {
  Relative.replace_extension(fs::path(std::string(OutputExtension(Format))));
  return Relative.string();
}

using TFileId = std::pair<dev_t, ino_t>;

bool FileIdOf(const std::string& Path, TFileId& Id) {
  struct stat St;
  if (::stat(Path.c_str(), &St) != 0) return false;
  Id = {St.st_dev, St.st_ino};
  return true;
}

// All outputs of -d lie in one folder, and the relative names come from real
// folder entries or bare file names, so equal names are equal files.
void CheckDistinctOutputs(const std::vector<TExportJob>& Jobs,
                          const std::vector<std::string>& RelativeOutputs) {
  std::map<std::string_view, std::size_t> Seen;
  for (std::size_t i = 0; i < Jobs.size(); ++i) {
    auto [It, Inserted] = Seen.emplace(RelativeOutputs[i], i);
    if (!Inserted)
      throw EUsageError(Jobs[It->second].Input + " and " + Jobs[i].Input +
                        " would both be written to " + Jobs[i].Output);
  }
}

void CheckOutputsAreNotInputs(const std::vector<TExportJob>& Jobs) {
  std::map<TFileId, const std::string*> Inputs;
  for (const TExportJob& Job : Jobs) {
    TFileId Id;
    if (FileIdOf(Job.Input, Id)) Inputs.emplace(Id, &Job.Input);
  }
  for (const TExportJob& Job : Jobs) {
    TFileId Id;
    if (Job.Output.empty() || !FileIdOf(Job.Output, Id)) continue;
    auto It = Inputs.find(Id);
    if (It != Inputs.end())
      throw EUsageError("the output " + Job.Output + " is the input " + *It->second +
                        "; refusing to overwrite it");
  }
}

} // namespace

TBatchPlan PlanBatch(const TExportOptions& Options) {
  TBatchPlan Plan;
  auto Title = [&](const fs::path& Input) {
    return Options.Title ? *Options.Title : Input.filename().string();
  };

  if (!Options.OutputDir) {
    // One input, to a file or to standard output.
    const std::string& Input = Options.Paths.front();
    std::error_code Ec;
    if (fs::is_directory(Input, Ec))
      throw EUsageError(Input + " is a folder; use -d DIR to convert the files in it");
    std::string Output;
    if (Options.OutputFile && *Options.OutputFile != "-") Output = *Options.OutputFile;
    Plan.Jobs.push_back({Input, Output, Title(Input)});
    CheckOutputsAreNotInputs(Plan.Jobs);
    return Plan;
  }

  const fs::path OutputDir(*Options.OutputDir);
  std::vector<std::string> RelativeOutputs;
  auto Add = [&](const fs::path& Input, const fs::path& Relative) {
    std::string Output = OutputName(Relative, Options.Format);
    Plan.Jobs.push_back({Input.string(), (OutputDir / Output).string(), Title(Input)});
    RelativeOutputs.push_back(std::move(Output));
  };
  for (const std::string& PathText : Options.Paths) {
    const fs::path Path(PathText);
    std::error_code Ec;
    if (fs::is_directory(Path, Ec)) {
      std::vector<TFoundFile> Found;
      WalkFolder(Path, fs::path(), Found, Plan.Errors);
      for (const TFoundFile& File : Found) Add(File.Input, File.Relative);
    } else {
      Add(Path, Path.filename());
    }
  }
  CheckDistinctOutputs(Plan.Jobs, RelativeOutputs);
  // Into a folder that does not exist yet nothing can be overwritten.
  std::error_code Ec;
  if (fs::exists(OutputDir, Ec)) CheckOutputsAreNotInputs(Plan.Jobs);
  return Plan;
}
