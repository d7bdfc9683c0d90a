#pragma once
// The other files a source names: the units of its uses clauses, the
// packages and units of a package's requires and contains clauses, and the
// files of its include directives. Found by one small pass over the token
// stream; nothing of the language beyond those clauses is parsed, so broken
// or unusual code ends a clause early rather than failing.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tokenizer/Tokenizer.h"

enum class TReferenceKind : std::uint8_t {
  Unit,     // a name in a uses clause or in a package's contains clause
  Package,  // a name in a package's requires clause
  Include,  // the file of {$I name} or {$INCLUDE name}
  Resource, // the file of {$R name} or {$RESOURCE name}: a form or a compiled resource
};

struct TSourceReference {
  TReferenceKind Kind = TReferenceKind::Unit;
  // The bytes of the source that name the file, a view into the tokens'
  // text: a unit's whole dotted name ("System.SysUtils", written without
  // blanks between its parts), an include's or a resource's file name as
  // written in the directive (quotes excluded, folder part included:
  // "inc/x.inc", "*.dfm").
  std::string_view Text;
  std::int32_t Line = 0;  // 0-based line the reference lies on
};

// The whole token stream of Source into Tokens, the end of the last line
// included; nothing for a text without lines. The views point into Source's
// bytes. Tokens' earlier content goes, its capacity stays: a caller that
// reads many files into one vector touches no new memory once it is large
// enough.
void ReadAllTokens(const TSourceText& Source, std::vector<TTokenView>& Tokens);

// Tokens: a whole stream as the tokenizer gives it, in order. The result is
// in the order of the text, and the views stay valid as long as the tokens'.
//
// A uses clause runs from the reserved word "uses" to the next ";"; its
// entries are dotted names separated by ",", each optionally followed by
// "in 'file'". Blanks, line ends, comments and directives may stand between
// any two tokens of a clause, and a directive between two names stands for
// the "," (the names of two branches: "{$IFDEF A}x{$ELSE}y{$ENDIF}, z").
// The clause ends early at any other token.
// "requires" and "contains" open clauses only in a file that begins with
// "package". Tokens inside asm blocks are never references.
//
// An include directive names its file after "{$I" or "{$INCLUDE" (any letter
// case) and at least one blank, either quoted or up to the next blank or
// "}"; "{$I+}", "{$I-}" (the input-output check switch) and names beginning
// with "%" (compile-time texts such as %DATE%) name no file. A resource
// directive names its file the same way after "{$R" or "{$RESOURCE"
// ("{$R+}" is the range check switch), the first of two names
// ("{$R 'a.res' 'a.rc'}") included; a "*" in it stands for the unit's own
// file name, for the reader of the reference to fill in.
std::vector<TSourceReference> FindReferences(std::span<const TTokenView> Tokens);

// The file name an include directive's text names (see above); empty when
// it is no include directive. Directive: a tkPreprocessor token's text.
std::string_view IncludedFileName(std::string_view Directive);
// The same for a resource directive.
std::string_view ResourceFileName(std::string_view Directive);

// An include directive with the dialect at its place, which is the one the
// file it names is read in: an include file has no {$mode} of its own.
struct TIncludeDialect {
  std::string_view Name;   // as IncludedFileName gives it
  std::int32_t Line = 0;   // 0-based line of the directive
  TDialectState Dialect;
};

// The include directives of Tokens, a whole stream read from Start (the
// dialect its text starts in), in order, each with the dialect that the
// {$mode} and {$modeswitch} directives before it leave.
std::vector<TIncludeDialect> IncludeDialects(std::span<const TTokenView> Tokens, TDialectState Start);

// The dialect to read the file in that the first include directive on line
// Line of Includer names, by Includer's own syntax and dialect; nullopt
// when that line holds no include directive. What a viewer that opens an
// include from its includer passes to TSourceText::WithDialect.
std::optional<TDialectState> IncludedDialect(const TSourceText& Includer, std::int32_t Line);
