/*
 * Works out which Pascal dialect a text starts in and how compiler directives change it as the
 * text goes on. DialectForPath gives the starting state from the file's name and the user's
 * choice. ParseDialectDirective turns one directive into a small value, which Applied lays over a
 * state. TDialectChanges::Of folds the directives of a whole stretch into one summary by the same
 * parser, and AppliedTo lays that summary over whatever state held before the stretch. Nothing
 * here keeps state between calls.
 */
#include "tokenizer/Dialect.h"

#include <array>
#include <cstring>

#include "files/Names.h"

namespace {

constexpr char Lower(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; }

// Folds only A, so B must already be lowercase: SameLetters("FPC", "fpc") holds,
// SameLetters("fpc", "FPC") does not.
bool SameLetters(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (std::size_t I = 0; I < A.size(); ++I)
    if (Lower(A[I]) != B[I]) return false;
  return true;
}

// A "-" is no word byte, so the sign after "nestedcomments" stays at Pos for ParseDialectDirective
// to read.
bool IsWordByte(char C) {
  return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_';
}

// The word at Pos after any blanks, moving Pos past it.
std::string_view NextWord(std::string_view Text, std::size_t& Pos) {
  while (Pos < Text.size() && static_cast<unsigned char>(Text[Pos]) <= 32) ++Pos;
  const std::size_t Begin = Pos;
  while (Pos < Text.size() && IsWordByte(Text[Pos])) ++Pos;
  // Empty when the text ends or a byte such as "}" comes first; Pos then stays on that byte.
  return Text.substr(Begin, Pos - Begin);
}

struct TModeName {
  std::string_view Name;
  TDialect Dialect;
  bool Nested;
};
constexpr std::array<TModeName, 8> ModeNames = {{
    {"delphi", TDialect::Delphi, false},
    {"delphiunicode", TDialect::Delphi, false},
    {"objfpc", TDialect::FreePascal, true},
    {"fpc", TDialect::FreePascal, true},
    {"tp", TDialect::FreePascal, false},
    {"macpas", TDialect::FreePascal, false},
    {"iso", TDialect::FreePascal, false},
    {"extendedpascal", TDialect::FreePascal, false},
}};

} // namespace

std::string_view DialectChoiceName(TDialectChoice Choice) {
  switch (Choice) {
  case TDialectChoice::Delphi: return "delphi";
  case TDialectChoice::FreePascal: return "fpc";
  case TDialectChoice::Auto: break;
  }
  return "auto";
}

std::optional<TDialectChoice> DialectChoiceFromName(std::string_view Name) {
  for (const TDialectChoice Choice : {TDialectChoice::Auto, TDialectChoice::Delphi, TDialectChoice::FreePascal})
    if (SameLetters(Name, DialectChoiceName(Choice))) return Choice;
  return std::nullopt;
}

TDialectState DialectForPath(std::string_view Path, TDialectChoice Choice) {
  // Tested before the choice, so that a forced Pascal dialect cannot claim a form file.
  if (IsFormName(Path)) return DialectDefaults(TDialect::Form);
  if (Choice == TDialectChoice::Delphi) return DialectDefaults(TDialect::Delphi);
  if (Choice == TDialectChoice::FreePascal) return DialectDefaults(TDialect::FreePascal);
  const std::size_t Slash = Path.find_last_of("/\\");
  // Cutting the folders off first keeps a dot in a folder name from counting: "lib.pp/readme" has
  // no extension and starts as Delphi.
  const std::string_view Name = Slash == std::string_view::npos ? Path : Path.substr(Slash + 1);
  const std::size_t Dot = Name.rfind('.');
  const std::string_view Extension = Dot == std::string_view::npos ? std::string_view() : Name.substr(Dot);
  const bool Fpc = SameLetters(Extension, ".pp") || SameLetters(Extension, ".lpr");
  return DialectDefaults(Fpc ? TDialect::FreePascal : TDialect::Delphi);
}

std::optional<TDialectDirective> ParseDialectDirective(std::string_view Directive) {
  std::size_t Pos;
  if (Directive.substr(0, 2) == "{$") Pos = 2;
  else if (Directive.substr(0, 3) == "(*$") Pos = 3;
  else return std::nullopt;
  // The name follows the "$" at once: "{$ mode objfpc}" is no directive.
  if (Pos == Directive.size() || static_cast<unsigned char>(Directive[Pos]) <= 32) return std::nullopt;
  // The whole word is read before comparing, so "modeswitch" is not taken for "mode". In "{$mode
  // objfpc}" Pos goes from 2 to 6 here, and the next call yields "objfpc", stopping at "}".
  const std::string_view Name = NextWord(Directive, Pos);
  if (SameLetters(Name, "mode")) {
    const std::string_view Mode = NextWord(Directive, Pos);
    for (const TModeName& Known : ModeNames)
      if (SameLetters(Mode, Known.Name)) return TDialectDirective{TDialectDirective::SetsMode, Known.Dialect, Known.Nested};
    return std::nullopt;
  }
  if (SameLetters(Name, "modeswitch")) {
    if (!SameLetters(NextWord(Directive, Pos), "nestedcomments")) return std::nullopt;
    while (Pos < Directive.size() && static_cast<unsigned char>(Directive[Pos]) <= 32) ++Pos;
    const bool Off = Pos < Directive.size() && Directive[Pos] == '-';
    // The dialect here is only a filler, which Applied and Of ignore for this kind. Anything but
    // "-" after the name, a "}" or the end included, turns nesting on.
    return TDialectDirective{TDialectDirective::SetsNesting, TDialect::Delphi, !Off};
  }
  return std::nullopt;
}

TDialectState Applied(TDialectState State, const TDialectDirective& Directive) {
  // A mode replaces the whole state, so an earlier nesting switch does not outlive it.
  if (Directive.Kind == TDialectDirective::SetsMode) return {Directive.Mode, Directive.Nested};
  State.NestedComments = Directive.Nested;
  return State;
}

TDialectChanges TDialectChanges::Of(std::string_view Text) {
  TDialectChanges Changes;
  for (std::size_t At = 0; At + 2 < Text.size();) {
    const void* Found = std::memchr(Text.data() + At, '$', Text.size() - At);
    if (!Found) break;
    const std::size_t Dollar = static_cast<std::size_t>(static_cast<const char*>(Found) - Text.data());
    // Moved on before the tests below, so that each continue still makes progress.
    At = Dollar + 1;
    std::size_t Open;
    // The opener is looked for backwards from the "$"; the bounds on Dollar keep this from reading
    // before Text when the "$" is among its first bytes.
    if (Dollar >= 1 && Text[Dollar - 1] == '{') Open = Dollar - 1;
    else if (Dollar >= 2 && Text[Dollar - 1] == '*' && Text[Dollar - 2] == '(') Open = Dollar - 2;
    else continue;
    // Up to the line's end is enough for the words that matter.
    const std::size_t LineEnd = Text.find_first_of("\r\n", Dollar);
    const std::string_view Directive =
        Text.substr(Open, (LineEnd == std::string_view::npos ? Text.size() : LineEnd) - Open);
    const std::optional<TDialectDirective> Parsed = ParseDialectDirective(Directive);
    if (!Parsed) continue;
    if (Parsed->Kind == TDialectDirective::SetsMode) {
      Changes.SetsMode = true;
      Changes.Mode = Parsed->Mode;
      // A mode settles nesting too: "{$modeswitch nestedcomments-}" followed by "{$mode fpc}" ends
      // with Nested true, in the other order with false.
      Changes.SetsNesting = true;
      Changes.Nested = Parsed->Nested;
    } else {
      Changes.SetsNesting = true;
      Changes.Nested = Parsed->Nested;
    }
  }
  return Changes;
}

TDialectState TDialectChanges::AppliedTo(TDialectState State) const {
  // A stretch with only a nesting switch leaves the incoming dialect as it was, and one with no
  // dialect directive returns State unchanged.
  if (SetsMode) State.Dialect = Mode;
  if (SetsNesting) State.NestedComments = Nested;
  return State;
}
