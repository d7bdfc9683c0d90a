#pragma once
// How a batch's conversions are handed to threads.

#include <cstddef>
#include <vector>

#include "cli/BatchPlan.h"

struct TWorkUnits {
  // Unit K is the jobs Starts[K] .. Starts[K + 1] - 1, taken by one thread
  // together and in that order; Starts rises from 0 to the number of jobs.
  std::vector<std::size_t> Starts;
  // Every unit once, in the order the threads take them.
  std::vector<std::size_t> Order;

  std::size_t Count() const { return Starts.empty() ? 0 : Starts.size() - 1; }
};

// One unit per job, in job order.
TWorkUnits SingleJobs(std::size_t Count);

// Runs of jobs that write into one folder, each cut to a small share of the
// batch's jobs and of its planned bytes, the largest first.
//
// Threads take whole folders, or slices of a large one, rather than one file
// at a time: threads writing into one folder queue on its lock for every
// create and rename, which kept a batch from scaling past a few threads.
// Slices by bytes, handed out largest first, keep one thread from being left
// alone at the end with a folder of large files (a tree of 214 MB on 15
// threads spent its last 190 ms on one or two threads so).
// Both measured by bench/exporter_side_by_side.py --tree.
TWorkUnits FolderSlices(const std::vector<TExportJob>& Jobs, unsigned Threads);
