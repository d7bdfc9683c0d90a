#pragma once
// The classes of a byte that Pascal's tokenizer and the form lexer read
// words, numbers and blanks by: one table, so that both agree on what a
// blank, a digit and a letter of a name are. ASCII only; what lies beyond
// is the caller's rule (the modern syntax's UTF-8 letters).

#include <array>
#include <cstdint>

enum : std::uint8_t {
  ccBlank = 1,
  ccDigit = 2,
  ccHexDigit = 4,
  ccIdentStart = 8,
  ccIdentChar = 16,
  ccBinDigit = 32,
  ccOctDigit = 64,
};

constexpr std::array<std::uint8_t, 256> MakeCharClasses() {
  std::array<std::uint8_t, 256> Classes{};
  for (int C = 0; C <= 32; ++C) Classes[C] |= ccBlank;
  for (int C = '0'; C <= '9'; ++C) Classes[C] |= ccDigit | ccHexDigit | ccIdentChar;
  for (int C = 'A'; C <= 'Z'; ++C) Classes[C] |= ccIdentStart | ccIdentChar;
  for (int C = 'a'; C <= 'z'; ++C) Classes[C] |= ccIdentStart | ccIdentChar;
  for (int C = 'A'; C <= 'F'; ++C) Classes[C] |= ccHexDigit;
  for (int C = 'a'; C <= 'f'; ++C) Classes[C] |= ccHexDigit;
  Classes['_'] |= ccIdentStart | ccIdentChar;
  for (int C = '0'; C <= '7'; ++C) Classes[C] |= ccOctDigit;
  Classes['0'] |= ccBinDigit;
  Classes['1'] |= ccBinDigit;
  return Classes;
}
inline constexpr std::array<std::uint8_t, 256> CharClasses = MakeCharClasses();
