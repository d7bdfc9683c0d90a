/*
 * Checks a back and forward history of reading places by what its calls return. Leave records the
 * place a jump starts from and drops the places ahead. Back and Forward take the reader's current
 * place, keep it for the opposite direction and return the next one, or nothing at the end.
 */
#include <gtest/gtest.h>

#include "app/JumpHistory.h"

namespace {

TJumpPlace At(const char* File, int Line) { return {File, Line, 0, Line}; }

TEST(JumpHistory, BackAndForwardWalkThePlacesInTurn) {
  TJumpHistory History;
  EXPECT_FALSE(History.Back(At("a", 1)));
  History.Leave(At("a", 1));   // a:1 -> b:5
  History.Leave(At("b", 5));   // b:5 -> c:9
  EXPECT_EQ(History.Back(At("c", 9)), At("b", 5));
  EXPECT_EQ(History.Back(At("b", 5)), At("a", 1));
  EXPECT_FALSE(History.CanGoBack());
  EXPECT_EQ(History.Forward(At("a", 1)), At("b", 5));
  EXPECT_EQ(History.Forward(At("b", 6)), At("c", 9));
  EXPECT_FALSE(History.Forward(At("c", 9)));
  // Where the reader stood when going forward is what Back returns to.
  EXPECT_EQ(History.Back(At("c", 9)), At("b", 6));
}

TEST(JumpHistory, ANewJumpDropsThePlacesAhead) {
  TJumpHistory History;
  History.Leave(At("a", 1));
  History.Leave(At("b", 2));
  ASSERT_TRUE(History.Back(At("c", 3)));
  History.Leave(At("b", 2));
  EXPECT_FALSE(History.CanGoForward());
  EXPECT_EQ(History.Back(At("d", 4)), At("b", 2));
  EXPECT_EQ(History.Back(At("b", 2)), At("a", 1));
}

TEST(JumpHistory, KeepsAtMostItsLimitAndForgetsClosedFiles) {
  TJumpHistory History(3);
  for (int Line = 0; Line < 5; ++Line) History.Leave(At(Line % 2 ? "odd" : "even", Line));
  History.Leave(At("even", 4));  // the same place twice is kept once
  std::vector<int> Lines;
  while (auto Place = History.Back(At("x", 0))) Lines.push_back(Place->Line);
  EXPECT_EQ(Lines, (std::vector<int>{4, 3, 2}));

  TJumpHistory Mixed;
  Mixed.Leave(At("a", 1));
  Mixed.Leave(At("b", 2));
  Mixed.Leave(At("a", 3));
  Mixed.Forget("a");
  EXPECT_EQ(Mixed.Back(At("c", 0)), At("b", 2));
  EXPECT_FALSE(Mixed.CanGoBack());
}

} // namespace
