#pragma once
// Counts how often any process opens one file while the counter lives, from
// the kernel's file events: for checking that a file is read once.

#include <string>

class TOpenCounter {
public:
  // Throws std::runtime_error when the file cannot be watched.
  explicit TOpenCounter(const std::string& Path);
  ~TOpenCounter();
  TOpenCounter(const TOpenCounter&) = delete;
  TOpenCounter& operator=(const TOpenCounter&) = delete;

  // The opens seen since the counter was made.
  int Opens();

private:
  int FFd;
  int FOpens = 0;
};
