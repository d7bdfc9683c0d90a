/*
 * Keeps two stacks with their tops at the end, and the place now shown in neither: the caller
 * passes it in, and a step moves it onto the opposite stack.
 */
#include "app/JumpHistory.h"

#include <algorithm>

void TJumpHistory::Leave(const TJumpPlace& From) {
  FForward.clear();
  // Jumping twice from one place needs it only once behind.
  if (FBack.empty() || !(FBack.back() == From)) FBack.push_back(From);
  while (FBack.size() > FLimit) FBack.pop_front();
}

// With A and B behind and C current, this returns B and leaves A behind and C ahead.
std::optional<TJumpPlace> TJumpHistory::Back(const TJumpPlace& Current) {
  if (FBack.empty()) return std::nullopt;
  TJumpPlace To = FBack.back();
  FBack.pop_back();
  FForward.push_back(Current);
  return To;
}

std::optional<TJumpPlace> TJumpHistory::Forward(const TJumpPlace& Current) {
  if (FForward.empty()) return std::nullopt;
  TJumpPlace To = FForward.back();
  FForward.pop_back();
  FBack.push_back(Current);
  while (FBack.size() > FLimit) FBack.pop_front();
  return To;
}

void TJumpHistory::Forget(const std::string& File) {
  const auto Of = [&File](const TJumpPlace& Place) { return Place.File == File; };
  FBack.erase(std::remove_if(FBack.begin(), FBack.end(), Of), FBack.end());
  FForward.erase(std::remove_if(FForward.begin(), FForward.end(), Of), FForward.end());
}
