#pragma once
// The two sets of rules the tokenizer reads Pascal by.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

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

// "classic" or "modern": the syntax's name on the command line and in the
// settings file.
constexpr std::string_view SyntaxName(TSyntax Syntax) { return Syntax == TSyntax::Modern ? "modern" : "classic"; }

// The syntax of that name in any letter case; nullopt for any other text.
constexpr std::optional<TSyntax> SyntaxFromName(std::string_view Name) {
  for (const TSyntax Syntax : {TSyntax::Classic, TSyntax::Modern}) {
    const std::string_view Known = SyntaxName(Syntax);
    bool Same = Name.size() == Known.size();
    for (std::size_t I = 0; Same && I < Name.size(); ++I)
      Same = (Name[I] >= 'A' && Name[I] <= 'Z' ? Name[I] - 'A' + 'a' : Name[I]) == Known[I];
    if (Same) return Syntax;
  }
  return std::nullopt;
}
