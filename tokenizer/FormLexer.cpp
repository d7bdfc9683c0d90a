// Design note.
//
// A form's text is line-shaped: the IDE writes one object header, one
// property or one "end" per line, a long string as pieces joined by "+",
// and a list or a set on lines of their own. So the lexer looks at one line
// at a time, and the one thing that spans lines is a block of binary data,
// "{" hex digits over any number of lines "}", which carries over line ends
// the way an open brace comment does in Pascal (TTokenizer::TCarry's
// brace), so that pieces of a large form and the view read it alike.
//
// Kinds, chosen for what a reader of the form looks for:
// - "object", "inherited", "inline", "end" and "item" are tkReserved as the
//   first word of their line (any letter case), which is where they stand in
//   every form the IDEs write; anywhere else, or followed by "=" or "." (a
//   property that happens to bear the name), they are names. "True",
//   "False" and the values of enumerations stay names: they are values.
// - Property names, component names and class names are tkIdentifier; a
//   dotted name ("Font.Name") is its names and "." symbols, as in Pascal.
// - '...' with doubled quotes, "#13" and "#$0D" are tkString; an unclosed
//   string ends with its line.
// - Numbers are tkNumber: "12", "1.5", "2.5E-5", "$FF", and a float with
//   the letter of its type after it ("1.5s", "2c", "3d": single, currency,
//   date). A sign is a symbol, as in Pascal.
// - A binary block, braces included, is tkComment: it is data no one reads,
//   and forms have no comments whose colour it could be mistaken for.
// - Every other byte, bytes above 127 outside strings included, is a
//   one-byte tkSymbol: "=", ":", "[", "]", "(", ")", "<", ">", "+", ",",
//   and a "#" or "$" that no digit follows.
//
// Pitfalls: a "{" inside a string is part of the string; a "}" outside a
// block is a stray symbol; "<" and ">" of an item list are symbols however
// they nest, since nothing is parsed.

#include "tokenizer/FormLexer.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "tokenizer/ByteClasses.h"

namespace {

inline bool Is(unsigned char C, std::uint8_t Class) { return (CharClasses[C] & Class) != 0; }

const unsigned char* Skip(const unsigned char* P, const unsigned char* End, std::uint8_t Class) {
  while (P < End && Is(*P, Class)) ++P;
  return P;
}

constexpr unsigned char Lower(unsigned char C) { return C >= 'A' && C <= 'Z' ? C - 'A' + 'a' : C; }

bool IsFormWord(const unsigned char* Start, const unsigned char* End) {
  static constexpr std::string_view Words[] = {"object", "inherited", "inline", "end", "item"};
  const auto Len = static_cast<std::size_t>(End - Start);
  for (const std::string_view Word : Words) {
    if (Word.size() != Len) continue;
    std::size_t I = 0;
    while (I < Len && Lower(Start[I]) == static_cast<unsigned char>(Word[I])) ++I;
    if (I == Len) return true;
  }
  return false;
}

// Up to and including the "}" that closes a binary block, or the rest of
// the line with the block left open.
const unsigned char* BinaryEnd(const unsigned char* P, const unsigned char* End, bool& InBinary) {
  const void* Close = std::memchr(P, '}', static_cast<std::size_t>(End - P));
  if (!Close) return End;
  InBinary = false;
  return static_cast<const unsigned char*>(Close) + 1;
}

const unsigned char* QuotedEnd(const unsigned char* P, const unsigned char* End) {
  ++P;
  while (P < End) {
    if (*P++ != '\'') continue;
    if (P == End || *P != '\'') return P;
    ++P; // a doubled quote
  }
  return End;
}

// Digits, a fraction, an exponent and a float's type letter; each part only
// when it is whole, so "1." is the number "1" and a symbol.
const unsigned char* DecimalEnd(const unsigned char* P, const unsigned char* End) {
  P = Skip(P, End, ccDigit);
  if (End - P >= 2 && P[0] == '.' && Is(P[1], ccDigit)) P = Skip(P + 1, End, ccDigit);
  if (P < End && (*P == 'e' || *P == 'E')) {
    const unsigned char* Exponent = P + 1;
    if (Exponent < End && (*Exponent == '+' || *Exponent == '-')) ++Exponent;
    if (Exponent < End && Is(*Exponent, ccDigit)) P = Skip(Exponent, End, ccDigit);
  }
  if (P < End) {
    const unsigned char Type = Lower(*P);
    if ((Type == 's' || Type == 'c' || Type == 'd') && (P + 1 == End || !Is(P[1], ccIdentChar))) ++P;
  }
  return P;
}

// Read back from End, so that each blank run is read by the one word after
// it at most: from Begin, a line of blanks and many words would be read
// again for each of them.
bool OnlyBlanks(const unsigned char* Begin, const unsigned char* End) {
  while (End > Begin && Is(End[-1], ccBlank)) --End;
  return End == Begin;
}

} // namespace

TFormToken ScanFormToken(const unsigned char* LineBegin, const unsigned char* Pos, const unsigned char* LineEnd,
                         bool& InBinary) {
  if (InBinary) return {BinaryEnd(Pos, LineEnd, InBinary), tkComment};
  const unsigned char C = *Pos;
  if (Is(C, ccBlank)) return {Skip(Pos + 1, LineEnd, ccBlank), tkSpace};
  if (Is(C, ccIdentStart)) {
    const unsigned char* const End = Skip(Pos + 1, LineEnd, ccIdentChar);
    if (!IsFormWord(Pos, End) || !OnlyBlanks(LineBegin, Pos)) return {End, tkIdentifier};
    const unsigned char* const Next = Skip(End, LineEnd, ccBlank);
    const bool PropertyName = Next < LineEnd && (*Next == '=' || *Next == '.');
    return {End, PropertyName ? tkIdentifier : tkReserved};
  }
  if (Is(C, ccDigit)) return {DecimalEnd(Pos, LineEnd), tkNumber};
  switch (C) {
  case '\'': return {QuotedEnd(Pos, LineEnd), tkString};
  case '#':
    if (Pos + 1 < LineEnd && Is(Pos[1], ccDigit)) return {Skip(Pos + 1, LineEnd, ccDigit), tkString};
    if (LineEnd - Pos >= 3 && Pos[1] == '$' && Is(Pos[2], ccHexDigit))
      return {Skip(Pos + 2, LineEnd, ccHexDigit), tkString};
    break;
  case '$':
    if (Pos + 1 < LineEnd && Is(Pos[1], ccHexDigit)) return {Skip(Pos + 1, LineEnd, ccHexDigit), tkNumber};
    break;
  case '{':
    InBinary = true;
    return {BinaryEnd(Pos + 1, LineEnd, InBinary), tkComment};
  default: break;
  }
  return {Pos + 1, tkSymbol};
}

bool IsBinaryForm(std::string_view Bytes) { return Bytes.substr(0, 4) == "TPF0"; }
