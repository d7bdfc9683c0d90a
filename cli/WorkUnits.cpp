/*
 * Divides a batch's jobs into units that a thread takes whole: one job each, or runs of
 * neighbouring jobs with the same output folder. FolderSlices cuts the runs in one pass, then
 * sorts only Order by bytes, leaving Starts in job order.
 */
#include "cli/WorkUnits.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string_view>

namespace {

// Enough units per thread that the last ones spread over all of them.
constexpr std::size_t UnitsPerThread = 8;

} // namespace

TWorkUnits SingleJobs(std::size_t Count) {
  TWorkUnits Units;
  Units.Starts.resize(Count + 1);
  std::iota(Units.Starts.begin(), Units.Starts.end(), std::size_t{0});
  Units.Order.resize(Count);
  std::iota(Units.Order.begin(), Units.Order.end(), std::size_t{0});
  return Units;
}

TWorkUnits FolderSlices(const std::vector<TExportJob>& Jobs, unsigned Threads) {
  const std::size_t Shares = UnitsPerThread * std::max(1u, Threads);
  std::uint64_t Total = 0;
  for (const TExportJob& Job : Jobs) Total += Job.PlannedBytes;
  // With 640 jobs on 4 threads there are 32 shares, so a unit holds at most 20 jobs.
  const std::size_t MostJobs = std::max<std::size_t>(1, Jobs.size() / Shares);
  const std::uint64_t MostBytes = std::max<std::uint64_t>(1, Total / Shares);

  TWorkUnits Units;
  std::vector<std::uint64_t> UnitBytes;
  std::string_view Folder;
  std::size_t InUnit = 0;
  for (std::size_t I = 0; I < Jobs.size(); ++I) {
    const std::string_view Output = Jobs[I].Output;
    const std::string_view Parent = Output.substr(0, Output.find_last_of('/') + 1);
    const std::uint64_t Bytes = Jobs[I].PlannedBytes;
    // I == 0 is tested first because UnitBytes is still empty then. A job larger than MostBytes is
    // let in all the same, alone in its unit.
    if (I == 0 || Parent != Folder || InUnit == MostJobs || UnitBytes.back() + Bytes > MostBytes) {
      Units.Starts.push_back(I);
      UnitBytes.push_back(0);
      Folder = Parent;
      InUnit = 0;
    }
    ++InUnit;
    UnitBytes.back() += Bytes;
  }
  // Gives the last unit its end; without jobs it is the only entry, and Count() is 0.
  Units.Starts.push_back(Jobs.size());

  Units.Order.resize(UnitBytes.size());
  std::iota(Units.Order.begin(), Units.Order.end(), std::size_t{0});
  std::stable_sort(Units.Order.begin(), Units.Order.end(),
                   [&](std::size_t A, std::size_t B) { return UnitBytes[A] > UnitBytes[B]; });
  return Units;
}
