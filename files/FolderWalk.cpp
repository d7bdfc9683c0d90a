#include "files/FolderWalk.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "files/FolderEntries.h"
#include "files/ThreadGroup.h"

namespace {

// One folder of the walk: its entries in name order, each a file or a
// folder below, and what went wrong reading it.
struct TFolderNode {
  std::string Folder;
  std::string Relative;
  std::vector<std::string> Errors;
  struct TItem {
    TFoundSource Source; // unless Child
    std::size_t Child = 0; // 1 + the index of a folder's node, else 0
  };
  std::vector<TItem> Items;
};

// Reads one folder. AddFolder(Folder, Relative) gives the number of a node
// for a folder below. Files are looked up from the open folder, which is
// cheaper than a lookup of each whole path later.
template <class TAddFolder>
void ReadFolder(TFolderNode& Node, const TWalkRules& Rules, TAddFolder&& AddFolder) {
  std::error_code Ec;
  TFolderReader Reader(Node.Folder, Ec);
  std::vector<TFolderEntry> Entries;
  if (!Ec) Entries = Reader.Entries(Ec);
  if (Ec) Node.Errors.push_back(Node.Folder + ": " + Ec.message());
  std::sort(Entries.begin(), Entries.end(),
            [](const TFolderEntry& A, const TFolderEntry& B) { return A.Name < B.Name; });

  for (const TFolderEntry& Entry : Entries) {
    if (Rules.SkipHidden && Entry.Name.front() == '.') continue;
    if (Entry.Kind == TEntryKind::Folder) {
      Node.Items.push_back({{}, AddFolder(JoinPath(Node.Folder, Entry.Name), JoinPath(Node.Relative, Entry.Name))});
      continue;
    }
    // A dangling link is kept so that its failure is reported; devices,
    // pipes and linked folders with a wanted name are not files.
    if (Entry.Kind != TEntryKind::File && Entry.Kind != TEntryKind::Missing) continue;
    if (Rules.Wanted && !Rules.Wanted(Entry.Name)) continue;
    const bool LookUp = Rules.LookUp && Entry.Kind == TEntryKind::File;
    Node.Items.push_back({{JoinPath(Node.Folder, Entry.Name), JoinPath(Node.Relative, Entry.Name),
                           LookUp ? Reader.LookUp(Entry.Name) : std::nullopt, Entry.Link},
                          0});
  }
}

} // namespace

std::string JoinPath(std::string_view Folder, std::string_view Name) {
  std::string Joined;
  Joined.reserve(Folder.size() + 1 + Name.size());
  Joined.append(Folder);
  if (!Folder.empty() && Folder.back() != '/') Joined.push_back('/');
  Joined.append(Name);
  return Joined;
}

// The folders are read by several threads, each taking the next folder
// found, then put together depth first: a tree of two thousand folders
// took a third of a whole conversion of it to read one folder after
// another (bench/exporter_side_by_side.py --tree).
std::vector<TFoundSource> WalkFolder(const std::string& Root, const TWalkRules& Rules,
                                     std::vector<std::string>& Errors, unsigned Threads) {
  std::deque<TFolderNode> Nodes; // references stay valid as it grows
  std::mutex Lock;
  std::condition_variable Changed;
  std::size_t Taken = 0;   // the nodes some thread has begun to read
  std::size_t Reading = 0; // of those, the ones still being read
  Nodes.push_back({Root, std::string(), {}, {}});
  const auto AddFolder = [&](std::string Folder, std::string Relative) {
    const std::lock_guard Guard(Lock);
    Nodes.push_back({std::move(Folder), std::move(Relative), {}, {}});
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
      ReadFolder(Node, Rules, AddFolder);
      Guard.lock();
      if (--Reading == 0 && Taken == Nodes.size()) Changed.notify_all();
    }
  };
  {
    TThreadGroup Helpers;
    for (unsigned I = 1; I < Threads && Helpers.TryStart(Work); ++I) {
    }
    Work();
  }
  // Depth first, in name order, as a walk of one thread meets them.
  std::vector<TFoundSource> Found;
  const auto Visit = [&](auto& Self, TFolderNode& Node) -> void {
    Errors.insert(Errors.end(), Node.Errors.begin(), Node.Errors.end());
    for (TFolderNode::TItem& Item : Node.Items) {
      if (Item.Child != 0) Self(Self, Nodes[Item.Child - 1]);
      else Found.push_back(std::move(Item.Source));
    }
  };
  Visit(Visit, Nodes.front());
  return Found;
}
