#pragma once
// The two dialects the modern syntax reads Pascal in, Delphi and Free
// Pascal, and the compiler directives that switch between them.
//
// Free Pascal nests comments in its fpc and objfpc modes ("{ a { b } c }" is
// one comment) and reserves "generic", "specialize", "bitpacked" and a
// routine-level "operator"; Delphi does neither. "{$mode delphi}" and
// "{$mode delphiunicode}" select Delphi; "{$mode objfpc}" and "{$mode fpc}"
// Free Pascal with nested comments; the other modes of Free Pascal (tp,
// macpas, iso, extendedpascal) Free Pascal without them. After a mode,
// "{$modeswitch nestedcomments-}" turns nesting off and
// "{$modeswitch nestedcomments}" or "...+" on again. The classic syntax
// knows no dialect.
//
// Form is no Pascal at all: the text of a form file (.dfm, .lfm, .fmx),
// which the tokenizer reads by the form lexer (tokenizer/FormLexer.h)
// under either syntax. It comes from the file's name alone; no directive
// leads into it or out of it.

#include <cstdint>
#include <optional>
#include <string_view>

enum class TDialect : std::uint8_t { Delphi, FreePascal, Form };

// The dialect at one place of a text, with whether comments nest there.
struct TDialectState {
  TDialect Dialect = TDialect::Delphi;
  bool NestedComments = false;
  friend bool operator==(const TDialectState&, const TDialectState&) = default;
};

// A dialect as a text starts in it, and as "{$mode}" sets it: nesting in
// Free Pascal, none in Delphi.
constexpr TDialectState DialectDefaults(TDialect Dialect) { return {Dialect, Dialect == TDialect::FreePascal}; }

// What the user asks for: by the file's extension, or one dialect for all.
enum class TDialectChoice : std::uint8_t { Auto, Delphi, FreePascal };

// "auto", "delphi" or "fpc": the name on the command line and in the
// settings file.
std::string_view DialectChoiceName(TDialectChoice Choice);
// The choice of that name in any letter case; nullopt for any other text.
std::optional<TDialectChoice> DialectChoiceFromName(std::string_view Name);

// The dialect a file of that path starts in: Form for a form file's name
// (files/Names.h) whatever the choice, else the chosen one, or under Auto
// Free Pascal for ".pp" and ".lpr" (any letter case) and Delphi for every
// other name, none included (standard input).
TDialectState DialectForPath(std::string_view Path, TDialectChoice Choice);

// What one compiler directive does to the dialect. Directive: the text of
// a directive token, "{$mode objfpc}" or "(*$MODE DELPHI*)", open or closed.
// nullopt for a directive that does not touch it (any other directive, an
// unknown mode, another mode switch).
struct TDialectDirective {
  enum TKind : std::uint8_t { SetsMode, SetsNesting } Kind;
  TDialect Mode; // for SetsMode
  bool Nested;   // whether comments nest after it, for both kinds
};
std::optional<TDialectDirective> ParseDialectDirective(std::string_view Directive);

// State after Directive.
TDialectState Applied(TDialectState State, const TDialectDirective& Directive);

// What the dialect directives of a stretch of text do, the later ones
// winning: found by a search for "{$" and "(*$" that does not tokenize, so
// that a directive inside a comment or string counts too. Cheap, and only
// a guess for where a piece of a large text starts: the tokenizer is the
// judge.
struct TDialectChanges {
  bool SetsMode = false;
  TDialect Mode = TDialect::Delphi;
  bool SetsNesting = false;
  bool Nested = false;

  static TDialectChanges Of(std::string_view Text);
  TDialectState AppliedTo(TDialectState State) const;
};
