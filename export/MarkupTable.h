#pragma once
// The markup a format puts before each token, which depends only on a state
// the tokens before left behind (the look, group or format in force) and on
// the token's kind. A format fills the table once per document; the engine
// (export/FormatEngine.h) then looks each token's markup up, and copies the
// table into the kernel's form when every entry fits one.
//
// The markup lies in one buffer: strings of their own would cost over a
// hundred allocations per page, which a tree of small files feels
// (core_bench's ExportHtml).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tokenizer/Tokenizer.h"

template <std::size_t States>
class TMarkupTable {
public:
  static_assert(States < 0xFF, "one state number is Keep");
  static constexpr std::size_t StateCount = States;
  // The state after a kind that leaves the state in force as it was.
  static constexpr std::uint8_t Keep = 0xFF;

  // Room for Bytes of markup in all, so that setting it allocates once.
  void Reserve(std::size_t Bytes) { FText.reserve(Bytes); }

  // What is written before a token of Kind in State; empty until set.
  void Set(std::size_t State, std::size_t Kind, std::string_view Markup) {
    FSpans[State][Kind] = {static_cast<std::uint32_t>(FText.size()), static_cast<std::uint32_t>(Markup.size())};
    FText.append(Markup);
  }
  std::string_view Markup(std::size_t State, std::size_t Kind) const {
    const TSpan Span = FSpans[State][Kind];
    return {FText.data() + Span.Offset, Span.Length};
  }

  // The state after a token of Kind, or Keep; 0 (the first state) until set.
  void SetAfter(std::size_t Kind, std::uint8_t State) { FAfter[Kind] = State; }
  std::uint8_t After(std::size_t Kind) const { return FAfter[Kind]; }

private:
  struct TSpan {
    std::uint32_t Offset = 0;
    std::uint32_t Length = 0;
  };
  std::string FText;
  std::array<std::array<TSpan, TokenKindCount>, States> FSpans{};
  std::array<std::uint8_t, TokenKindCount> FAfter{};
};
