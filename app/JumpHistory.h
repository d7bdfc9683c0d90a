#pragma once
// The places a reader jumped from and to, across files, walked by Back and
// Forward the way a browser walks its pages: a new jump drops every place
// ahead of the current one.

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

struct TJumpPlace {
  std::string File;  // as the window opened it
  int Line = 0;      // 0-based line of the caret
  int Byte = 0;      // the caret's byte in that line
  int TopLine = 0;   // the first line shown
  friend bool operator==(const TJumpPlace&, const TJumpPlace&) = default;
};

class TJumpHistory {
public:
  // At most Limit places are kept behind the current one; the oldest go first.
  explicit TJumpHistory(std::size_t Limit = 100) : FLimit(Limit) {}

  // A jump leaves From: it can be gone back to, and nothing is ahead any more.
  void Leave(const TJumpPlace& From);
  // The place to show on Back, with Current kept to come forward to again;
  // nullopt (and nothing changed) when there is none.
  std::optional<TJumpPlace> Back(const TJumpPlace& Current);
  std::optional<TJumpPlace> Forward(const TJumpPlace& Current);
  bool CanGoBack() const { return !FBack.empty(); }
  bool CanGoForward() const { return !FForward.empty(); }
  // Drops every place of File (its tab was closed, or it is gone).
  void Forget(const std::string& File);

private:
  std::size_t FLimit;
  std::deque<TJumpPlace> FBack;     // most recent last
  std::deque<TJumpPlace> FForward;  // next one last
};
