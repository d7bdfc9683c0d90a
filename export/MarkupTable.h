#pragma once
// The markup a writer puts before each token, for formats in which it
// depends only on a state the tokens before left behind (the look, group or
// format in force) and on the token's kind. The table is made once per
// document; each token then costs one lookup.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tokenizer/DelphiParse.h"

template <std::size_t States>
class TMarkupTable {
public:
  static_assert(States < 0xFF, "one state number is Keep");
  // The state after a kind that leaves the state in force as it was.
  static constexpr std::uint8_t Keep = 0xFF;

  // What is written before a token of Kind in State; empty until set.
  std::string& Markup(std::size_t State, std::size_t Kind) { return FMarkup[State][Kind]; }
  // The state after a token of Kind, or Keep; 0 until set.
  std::uint8_t& After(std::size_t Kind) { return FAfter[Kind]; }

  // The markup before a token of Kind in the state in force, which then
  // moves to the state after Kind. The first token finds state 0.
  std::string_view Step(TTokenKind Kind) {
    const std::string_view Markup = FMarkup[FState][Kind];
    const std::uint8_t Next = FAfter[Kind];
    FState = Next == Keep ? FState : Next;
    return Markup;
  }

  // The state in force, for a kernel that writes many tokens at once and
  // hands the state back.
  std::uint8_t& State() { return FState; }

private:
  std::array<std::array<std::string, TokenKindCount>, States> FMarkup;
  std::array<std::uint8_t, TokenKindCount> FAfter{};
  std::uint8_t FState = 0;
};
