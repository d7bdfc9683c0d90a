// Memory of many tabs: the main window with 50 fpc units open, each on its
// tab, highlighted to the end and the current one painted, against the
// window with its one empty tab. Prints one line of figures:
//
//   tabs_bench [FOLDER] [COUNT]
//   tabs 50 source_MB 1.17 empty_window_MB 32.5 with_tabs_MB 40.4 per_tab_KB 161.5
//   view_store_KB_per_tab 13.8 per_source_byte 6.77
//   reload_ms 144.1 143.8 144.0 148.0 150.0
//
// FOLDER defaults to fpc-source's rtl (/usr/share/fpcsrc/3.2.2/rtl); the
// units are its first COUNT (50) .pp and .pas files in name order, found
// by a walk of the whole tree. Sizes are resident memory (VmRSS) after the
// event loop has run every background highlight; view_store_KB_per_tab is
// what the views' own buffers hold (TSourceView::MemoryBytes), the rest is
// widgets, the document buffers and the allocator's slack. reload_ms is,
// for a copy of the first unit in the temporary folder, the time from a
// line appended to it until the window shows it, five times (the watch
// lets a change settle for TFileWatch::SettleMs first).

#include <QApplication>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/DocumentTab.h"
#include "app/MainForm.h"
#include "bench/SilentDialogs.h"
#include "view/SourceView.h"

namespace {

namespace fs = std::filesystem;

// Resident memory in megabytes, as /proc/self/status gives it.
double ResidentMegabytes() {
  std::ifstream Status("/proc/self/status");
  std::string Line;
  while (std::getline(Status, Line))
    if (Line.rfind("VmRSS:", 0) == 0) return std::stod(Line.substr(6)) / 1024.0;
  return 0;
}

// Runs the event loop until no view highlights in the background.
void Settle(TMainForm& Window) {
  for (;;) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    bool Filling = false;
    for (int I = 0; I < Window.TabCount(); ++I) Filling = Filling || Window.Tab(I)->View()->Filling();
    if (!Filling) break;
  }
  // Deleted widgets and posted events go at the next turn.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
}

} // namespace

int main(int Argc, char** Argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // A settings file of its own, so that no session of the user's comes back.
  const fs::path Settings = fs::temp_directory_path() / "tw_tabs_bench.ini";
  fs::remove(Settings);
  qputenv("TINTWELL_SETTINGS", QByteArray::fromStdString(Settings.string()));
  const fs::path Folder = Argc > 1 ? fs::path(Argv[1]) : fs::path("/usr/share/fpcsrc/3.2.2/rtl");
  const std::size_t Count = Argc > 2 ? std::stoul(Argv[2]) : 50;

  std::vector<fs::path> Units;
  std::error_code Error;
  for (auto It = fs::recursive_directory_iterator(Folder, Error); !Error && It != fs::recursive_directory_iterator();
       It.increment(Error))
    if (It->is_regular_file() && (It->path().extension() == ".pp" || It->path().extension() == ".pas"))
      Units.push_back(It->path());
  std::sort(Units.begin(), Units.end());
  if (Units.size() < Count) {
    std::fprintf(stderr, "tabs_bench: %zu units under %s, %zu wanted\n", Units.size(), Folder.c_str(), Count);
    return 1;
  }
  Units.resize(Count);

  QApplication App(Argc, Argv);
  TSilentDialogs Dialogs;
  TMainForm Window(Dialogs, {});
  Window.resize(900, 700);
  Window.show();
  Settle(Window);
  const double Empty = ResidentMegabytes();

  std::uintmax_t SourceBytes = 0;
  for (const fs::path& Unit : Units) {
    Window.OpenFile(Unit.string());
    SourceBytes += fs::file_size(Unit);
  }
  Settle(Window);
  (void)Window.grab();
  Settle(Window);
  const double WithTabs = ResidentMegabytes();
  std::size_t StoreBytes = 0;
  for (int I = 0; I < Window.TabCount(); ++I) StoreBytes += Window.Tab(I)->View()->MemoryBytes();

  const double Tabs = static_cast<double>(Window.TabCount());
  std::printf("tabs %d source_MB %.2f empty_window_MB %.1f with_tabs_MB %.1f per_tab_KB %.1f\n"
              "view_store_KB_per_tab %.1f per_source_byte %.2f\n",
              Window.TabCount(), static_cast<double>(SourceBytes) / (1 << 20), Empty, WithTabs,
              (WithTabs - Empty) * 1024.0 / Tabs, static_cast<double>(StoreBytes) / 1024.0 / Tabs,
              (WithTabs - Empty) * (1 << 20) / static_cast<double>(SourceBytes));

  const fs::path Copy = fs::temp_directory_path() / "tw_tabs_bench_unit.pas";
  fs::copy_file(Units.front(), Copy, fs::copy_options::overwrite_existing);
  Window.OpenFile(Copy.string());
  Settle(Window);
  std::printf("reload_ms");
  for (int Round = 0; Round < 5; ++Round) {
    const int Lines = Window.View()->GetLineCount();
    const auto Start = std::chrono::steady_clock::now();
    {
      std::ofstream Out(Copy, std::ios::app | std::ios::binary);
      Out << "// one more line\n";
    }
    while (Window.View()->GetLineCount() == Lines &&
           std::chrono::steady_clock::now() - Start < std::chrono::seconds(10))
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    std::printf(" %.1f", std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count());
  }
  std::printf("\n");
  Window.close();
  fs::remove(Copy);
  fs::remove(Settings);
  return 0;
}
