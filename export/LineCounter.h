#pragma once
// Kernel: the number of the line a writer is on, as decimal text, measured
// by core_bench's WriteHtmlNumbered: a page with numbers writes each one
// twice, and writing them out afresh took a sixth of that benchmark's time.
// The number goes up by one a line, which changes its last digit alone but
// once in ten lines, so the digits are kept and stepped in place.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>

class TLineCounter {
public:
  explicit TLineCounter(std::uint64_t First) {
    char Digits[MaxDigits];
    const char* const End = std::to_chars(Digits, Digits + MaxDigits, First).ptr;
    FStart = Size - static_cast<std::size_t>(End - Digits);
    for (std::size_t I = FStart; I < Size; ++I) FText[I] = Digits[I - FStart];
  }

  std::string_view Text() const { return {FText + FStart, Size - FStart}; }

  void Next() {
    for (std::size_t I = Size; I-- > FStart;) {
      if (FText[I] != '9') {
        ++FText[I];
        return;
      }
      FText[I] = '0';
    }
    FText[--FStart] = '1';
  }

private:
  static constexpr std::size_t MaxDigits = 20; // of any 64-bit number
  // One digit more than a 64-bit number has, for the step past the largest.
  static constexpr std::size_t Size = MaxDigits + 1;
  char FText[Size];
  std::size_t FStart; // where the digits begin; they end at Size
};
