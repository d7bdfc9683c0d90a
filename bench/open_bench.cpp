// Opening one file in the main window, one process per run, as the user
// waits for it: from the start of the open until its first screen is
// painted, then until the whole document is highlighted, with the peak
// resident memory of the process at each point. Prints one line:
//
//   open_bench FILE
//   file_MB 200.0 first_screen_ms 212.3 all_highlighted_ms 2101.0
//   idle_peak_MB 41.2 first_screen_peak_MB 310.5 peak_MB 452.0 peak_per_file 2.26
//
// idle_peak_MB is the window before the open. A build whose window
// highlights everything before it shows anything gives the same figure
// for both times. bench/open_side_by_side.py runs two builds of it in turns.
// It uses only calls that builds without background highlighting have as
// well, so that it can be built in the tree before a change (with
// SilentDialogs.h beside it).

#include <QApplication>
#include <QImage>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "app/MainForm.h"
#include "bench/SilentDialogs.h"
#include "view/SourceView.h"

namespace {

double PeakMegabytes() {
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  return static_cast<double>(Usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// Whether the view still highlights in the background; never, in a build
// that has no such work.
template <class TView> bool Filling(const TView& View) {
  if constexpr (requires { View.Filling(); })
    return View.Filling();
  else
    return false;
}

} // namespace

int main(int Argc, char** Argv) {
  if (Argc != 2) {
    std::fprintf(stderr, "usage: open_bench FILE\n");
    return 2;
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const std::string Settings = (std::filesystem::temp_directory_path() /
                                ("tw_open_bench_" + std::to_string(::getpid()) + ".ini")).string();
  ::setenv("TINTWELL_SETTINGS", Settings.c_str(), 1);
  QApplication App(Argc, Argv);
  double FirstMs = 0, AllMs = 0, IdlePeak = 0, FirstPeak = 0, Peak = 0;
  {
    TSilentDialogs Dialogs;
    TMainForm Window(Dialogs, {});
    Window.resize(1200, 900);
    Window.show();
    QApplication::processEvents();
    IdlePeak = PeakMegabytes();

    using TClock = std::chrono::steady_clock;
    const auto Start = TClock::now();
    Window.OpenFile(Argv[1]);
    const QImage FirstScreen = Window.View()->viewport()->grab().toImage();
    FirstMs = std::chrono::duration<double, std::milli>(TClock::now() - Start).count();
    FirstPeak = PeakMegabytes();
    while (Filling(*Window.View())) QApplication::processEvents();
    AllMs = std::chrono::duration<double, std::milli>(TClock::now() - Start).count();
    Peak = PeakMegabytes();
    if (FirstScreen.isNull()) return 1;
  }
  std::filesystem::remove(Settings);
  const double FileMb = static_cast<double>(std::filesystem::file_size(Argv[1])) / (1 << 20);
  std::printf("file_MB %.1f first_screen_ms %.1f all_highlighted_ms %.1f idle_peak_MB %.1f "
              "first_screen_peak_MB %.1f peak_MB %.1f peak_per_file %.2f\n",
              FileMb, FirstMs, AllMs, IdlePeak, FirstPeak, Peak, Peak / FileMb);
  return 0;
}
