#pragma once
// The two sets of rules the tokenizer reads Pascal by.

#include <cstdint>

// Classic, the default: the rules of the stream as the golden files hold it
// (no exponents, "%" and "&" are symbols, "#$0D" is two tokens, only "{$"
// opens a directive, strings end with their line, bytes above 127 are never
// letters). Modern adds the literals and forms of later compilers:
// - numbers with exponents ("1.5e-3", "1E+10"), "%" binary, "&" octal and
//   "$" hexadecimal, all with "_" between digits ("1_000", "$FF_FF"); a
//   number takes at most one dot, and none that another dot follows;
// - "#$0D" as one character-code token (tkString);
// - "&name" as an identifier that is never reserved ("&begin", "&asm");
// - "(*$ ... *)" as a directive, like "{$ ... }";
// - strings opened by an odd run of three or more quotes that ends its line
//   ("'''"), running over the following lines, each of them one tkString,
//   up to a line whose first bytes after its blanks are the same run;
// - in a document that is valid UTF-8 as a whole, letters beyond ASCII in
//   identifiers ("Größe"), and every other character beyond ASCII as one
//   tkSymbol rather than one per byte.
enum class TSyntax : std::uint8_t { Classic, Modern };
