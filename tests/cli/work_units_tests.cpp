// How a batch is cut into units for the threads: every job in exactly one
// unit, a unit never spanning two output folders nor much more than its
// share of the bytes, and the largest units handed out first.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/WorkUnits.h"

namespace {

TExportJob Job(const std::string& Output, std::uint64_t Bytes) {
  TExportJob Made;
  Made.Input = "in/" + Output;
  Made.Output = Output;
  Made.PlannedBytes = Bytes;
  return Made;
}

std::uint64_t UnitBytes(const TWorkUnits& Units, const std::vector<TExportJob>& Jobs, std::size_t Unit) {
  std::uint64_t Bytes = 0;
  for (std::size_t I = Units.Starts[Unit]; I < Units.Starts[Unit + 1]; ++I) Bytes += Jobs[I].PlannedBytes;
  return Bytes;
}

std::string FolderOf(const std::string& Output) { return Output.substr(0, Output.find_last_of('/') + 1); }

void ExpectSoundUnits(const TWorkUnits& Units, const std::vector<TExportJob>& Jobs) {
  ASSERT_FALSE(Units.Starts.empty());
  EXPECT_EQ(Units.Starts.front(), 0u);
  EXPECT_EQ(Units.Starts.back(), Jobs.size());
  EXPECT_TRUE(std::is_sorted(Units.Starts.begin(), Units.Starts.end()));
  EXPECT_EQ(std::adjacent_find(Units.Starts.begin(), Units.Starts.end()), Units.Starts.end()) << "an empty unit";
  std::vector<std::size_t> Order = Units.Order;
  std::sort(Order.begin(), Order.end());
  for (std::size_t K = 0; K < Order.size(); ++K) EXPECT_EQ(Order[K], K) << "every unit once";
  EXPECT_EQ(Order.size(), Units.Count());
  for (std::size_t Unit = 0; Unit < Units.Count(); ++Unit)
    for (std::size_t I = Units.Starts[Unit] + 1; I < Units.Starts[Unit + 1]; ++I)
      EXPECT_EQ(FolderOf(Jobs[I].Output), FolderOf(Jobs[Units.Starts[Unit]].Output)) << "job " << I;
}

TEST(WorkUnits, AFolderOfLargeFilesIsSpreadAndTakenFirst) {
  // A small folder first, then one whose few files hold most of the bytes:
  // handed out in order by folder, one thread would get all of them last.
  std::vector<TExportJob> Jobs;
  for (int I = 0; I < 400; ++I) Jobs.push_back(Job("a/small" + std::to_string(I) + ".html", 1000));
  for (int I = 0; I < 6; ++I) Jobs.push_back(Job("z/big" + std::to_string(I) + ".html", 5'000'000));
  const TWorkUnits Units = FolderSlices(Jobs, 4);
  ExpectSoundUnits(Units, Jobs);
  for (std::size_t Unit = 0; Unit < Units.Count(); ++Unit) {
    if (Jobs[Units.Starts[Unit]].PlannedBytes > 1000) {
      EXPECT_EQ(UnitBytes(Units, Jobs, Unit), 5'000'000u) << "one large file a unit";
    }
  }
  for (std::size_t K = 0; K < 6; ++K) EXPECT_EQ(UnitBytes(Units, Jobs, Units.Order[K]), 5'000'000u) << K;
  for (std::size_t K = 1; K < Units.Count(); ++K)
    EXPECT_GE(UnitBytes(Units, Jobs, Units.Order[K - 1]), UnitBytes(Units, Jobs, Units.Order[K]));
}

TEST(WorkUnits, SmallFilesOfOneFolderGoTogetherInSlices) {
  struct TCase {
    const char* Name;
    std::uint64_t Bytes;        // of every job
    std::size_t Units;          // expected
    std::size_t FirstTaken;     // expected
  };
  // 800 jobs of one folder on 10 threads: 80 shares of ten jobs.
  const std::vector<TCase> Cases = {
      {"sizes unknown", 0, 80, 0},
      {"equal sizes", 10, 80, 0},
  };
  for (const TCase& Case : Cases) {
    const std::vector<TExportJob> Jobs(800, Job("a/f.html", Case.Bytes));
    const TWorkUnits Units = FolderSlices(Jobs, 10);
    ExpectSoundUnits(Units, Jobs);
    EXPECT_EQ(Units.Count(), Case.Units) << Case.Name;
    EXPECT_EQ(Units.Order.front(), Case.FirstTaken) << Case.Name << ": equal units go in plan order";
  }
  // Folders that alternate give units of one job each, however small.
  std::vector<TExportJob> Jobs;
  for (int I = 0; I < 64; ++I) Jobs.push_back(Job(I % 2 ? "b/f.html" : "a/f.html", 1));
  const TWorkUnits Units = FolderSlices(Jobs, 1);
  ExpectSoundUnits(Units, Jobs);
  EXPECT_EQ(Units.Count(), 64u);
}

TEST(WorkUnits, SingleJobsAreInJobOrder) {
  const TWorkUnits Units = SingleJobs(3);
  EXPECT_EQ(Units.Starts, (std::vector<std::size_t>{0, 1, 2, 3}));
  EXPECT_EQ(Units.Order, (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(SingleJobs(0).Count(), 0u);
}

} // namespace
