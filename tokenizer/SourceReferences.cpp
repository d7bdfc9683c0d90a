/*
 * Walks a token stream once to collect the names in unit and package clauses together with the
 * files that directives name, and separately works out the dialect in force at each include
 * directive. Clause names come from a small state machine that moves only on tokens other than
 * blanks, line ends, comments and directives, while directives are read wherever they stand, even
 * inside a clause. Both passes take include names from the same directive parser. The results are
 * views into the source's bytes, so the source must outlive them.
 */
#include "tokenizer/SourceReferences.h"

#include <optional>

#include "files/Names.h"

namespace {

// Tokens that may stand between any two tokens of a clause.
bool IsFiller(TTokenKind Kind) {
  return Kind == tkSpace || Kind == tkEndOfLine || Kind == tkComment || Kind == tkPreprocessor;
}

// The cast matters where char is signed: a byte above 127 would otherwise be negative, count as
// blank and cut a non-ASCII file name short.
bool IsBlank(char C) { return static_cast<unsigned char>(C) <= 32; }

bool IsLetter(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); }

bool IsSymbol(const TTokenView& Token, char C) {
  return Token.Kind == tkSymbol && Token.Text.size() == 1 && Token.Text[0] == C;
}

bool IsReserved(const TTokenView& Token, std::string_view Word) {
  return Token.Kind == tkReserved && EqualNoCase(Token.Text, Word);
}

// Where a clause is: waiting for a name, after a name, or after its "in".
enum class TClauseState { None, Name, AfterName, InFile };

// Serves one scan: Run moves the found list out and does not reset the clause state, so each
// stream needs a new object.
class TReferenceScan {
public:
  explicit TReferenceScan(std::span<const TTokenView> Tokens) : FTokens(Tokens) {}

  std::vector<TSourceReference> Run() {
    bool First = true;
    bool IsPackage = false;
    for (FIndex = 0; FIndex < FTokens.size(); ++FIndex) {
      const TTokenView& Token = FTokens[FIndex];
      if (Token.Kind == tkPreprocessor) {
        if (const std::string_view Name = IncludedFileName(Token.Text); !Name.empty())
          FFound.push_back({TReferenceKind::Include, Name, Token.Line});
        else if (const std::string_view Resource = ResourceFileName(Token.Text); !Resource.empty())
          FFound.push_back({TReferenceKind::Resource, Resource, Token.Line});
      }
      // Must come before the filler check below, which skips directives and would leave the flag
      // unset.
      if (Token.Kind == tkPreprocessor) FDirectiveSinceName = true;
      if (IsFiller(Token.Kind)) continue;
      if (First) {
        // Only the first token that is not filler decides this, so comments and directives may
        // precede "package".
        IsPackage = IsReserved(Token, "package");
        First = false;
      }
      if (FState == TClauseState::None) {
        if (IsReserved(Token, "uses")) Open(TReferenceKind::Unit);
        else if (IsPackage && IsReserved(Token, "contains")) Open(TReferenceKind::Unit);
        else if (IsPackage && IsReserved(Token, "requires")) Open(TReferenceKind::Package);
        continue;
      }
      Step(Token);
    }
    return std::move(FFound);
  }

private:
  void Open(TReferenceKind Kind) {
    FKind = Kind;
    FState = TClauseState::Name;
  }

  void Step(const TTokenView& Token) {
    switch (FState) {
    case TClauseState::Name:
      if (Token.Kind == tkIdentifier) {
        TakeName(Token);
      } else {
        FState = TClauseState::None;
      }
      break;
    case TClauseState::AfterName:
      if (IsSymbol(Token, ',')) FState = TClauseState::Name;
      else if (IsReserved(Token, "in")) FState = TClauseState::InFile;
      // Names in other branches of a conditional: {$IFDEF A}x{$ELSE}y{$ENDIF}.
      else if (Token.Kind == tkIdentifier && FDirectiveSinceName) TakeName(Token);
      else FState = TClauseState::None;  // ";" or anything unexpected
      break;
    case TClauseState::InFile:
      // The string after "in" may be split, as 'a'#0'b' is; only its end matters.
      if (Token.Kind == tkString) {
        // Only the directly following token is checked, so the pieces of a split string must
        // touch. Leaving the state at an earlier piece would make the next one end the clause.
        const bool More = FIndex + 1 < FTokens.size() && FTokens[FIndex + 1].Kind == tkString;
        if (!More) FState = TClauseState::AfterName;
      } else {
        FState = TClauseState::None;
      }
      break;
    case TClauseState::None: break;
    }
  }

  void TakeName(const TTokenView& Token) {
    // DottedName moves FIndex past the parts it takes, so Run resumes after the whole name. Token
    // refers to the first part, whose line is the one recorded.
    FFound.push_back({FKind, DottedName(), Token.Line});
    FState = TClauseState::AfterName;
    FDirectiveSinceName = false;
  }

  // The identifier at FIndex and every ".identifier" that follows it
  // directly; leaves FIndex on the last identifier taken.
  std::string_view DottedName() {
    const char* const Begin = FTokens[FIndex].Text.data();
    std::size_t Last = FIndex;
    // The bound covers both lookaheads. For "System.SysUtils" at index 5, Last goes from 5 to 7; a
    // dot with no identifier directly after it is left for Step, where it ends the clause.
    while (Last + 2 < FTokens.size() && IsSymbol(FTokens[Last + 1], '.') &&
           FTokens[Last + 2].Kind == tkIdentifier)
      Last += 2;
    FIndex = Last;
    const std::string_view LastText = FTokens[Last].Text;
    // One view can span the parts only because their texts lie in the same buffer with nothing
    // between them.
    return {Begin, static_cast<std::size_t>(LastText.data() + LastText.size() - Begin)};
  }

  std::span<const TTokenView> FTokens;
  std::size_t FIndex = 0;
  TClauseState FState = TClauseState::None;
  // Lets a name follow a name without a comma. In "x{$ELSE}y{$ENDIF}, z" taking x clears it, the
  // directive sets it again and y is accepted; in plain "x y" it stays false and y ends the
  // clause.
  bool FDirectiveSinceName = false;
  TReferenceKind FKind = TReferenceKind::Unit;
  std::vector<TSourceReference> FFound;
};

} // namespace

namespace {

// The file that a directive of the short name Short or the long name Long
// names: "{$I x.inc}", "{$INCLUDE 'x y.inc'}".
std::string_view DirectiveFileName(std::string_view Directive, std::string_view Short, std::string_view Long) {
  if (Directive.size() < 2 || Directive[0] != '{' || Directive[1] != '$') return {};
  std::size_t Pos = 2;
  const std::size_t WordStart = Pos;
  while (Pos < Directive.size() && IsLetter(Directive[Pos])) ++Pos;
  const std::string_view Word = Directive.substr(WordStart, Pos - WordStart);
  // The whole run of letters is compared, so "{$IFDEF A}" yields "IFDEF" and is not mistaken for
  // the short name "i".
  if (!EqualNoCase(Word, Short) && !EqualNoCase(Word, Long)) return {};
  // A blank is required after the word, which turns away switches such as "{$I+}" and "{$R-}".
  if (Pos == Directive.size() || !IsBlank(Directive[Pos])) return {};
  while (Pos < Directive.size() && IsBlank(Directive[Pos])) ++Pos;
  if (Pos == Directive.size()) return {};

  std::string_view Name;
  if (Directive[Pos] == '\'') {
    const std::size_t Close = Directive.find('\'', Pos + 1);
    if (Close == std::string_view::npos) return {};
    // In "{$INCLUDE 'x y.inc'}" the quotes are at 10 and 18, so 7 characters from 11 are taken.
    Name = Directive.substr(Pos + 1, Close - Pos - 1);
  } else {
    std::size_t End = Pos;
    while (End < Directive.size() && !IsBlank(Directive[End]) && Directive[End] != '}') ++End;
    Name = Directive.substr(Pos, End - Pos);
  }
  // Catches '' as well as "{$I }", where the unquoted scan stops at once on the brace.
  if (Name.empty() || Name[0] == '%') return {};
  return Name;
}

} // namespace

std::string_view IncludedFileName(std::string_view Directive) { return DirectiveFileName(Directive, "i", "include"); }

std::string_view ResourceFileName(std::string_view Directive) { return DirectiveFileName(Directive, "r", "resource"); }

void ReadAllTokens(const TSourceText& Source, std::vector<TTokenView>& Tokens) {
  Tokens.clear();
  // In batches through a small buffer rather than straight into the vector,
  // which would have to be filled with empty tokens first to be written to.
  constexpr std::size_t BatchSize = 128;
  TTokenView Batch[BatchSize];
  TTokenizer Parser(Source);
  while (const std::size_t Got = Parser.NextTokens(Batch, BatchSize)) Tokens.insert(Tokens.end(), Batch, Batch + Got);
}

std::vector<TSourceReference> FindReferences(std::span<const TTokenView> Tokens) {
  return TReferenceScan(Tokens).Run();
}

std::vector<TIncludeDialect> IncludeDialects(std::span<const TTokenView> Tokens, TDialectState Start) {
  std::vector<TIncludeDialect> Found;
  TDialectState State = Start;
  for (const TTokenView& Token : Tokens) {
    if (Token.Kind != tkPreprocessor) continue;
    if (const std::optional<TDialectDirective> Directive = ParseDialectDirective(Token.Text)) {
      // The state changes only for later includes; entries already found hold their own copy.
      State = Applied(State, *Directive);
      continue;
    }
    const std::string_view Name = IncludedFileName(Token.Text);
    if (!Name.empty()) Found.push_back({Name, Token.Line, State});
  }
  return Found;
}

std::optional<TDialectState> IncludedDialect(const TSourceText& Includer, std::int32_t Line) {
  std::vector<TTokenView> Tokens;
  ReadAllTokens(Includer, Tokens);
  // A source of any other syntax starts from the default state rather than from its own dialect.
  const TDialectState Start = Includer.Syntax() == TSyntax::Modern ? Includer.Dialect() : TDialectState{};
  // The whole includer is tokenized and scanned for each call, since any earlier mode directive
  // can affect the dialect at the line asked for.
  for (const TIncludeDialect& Include : IncludeDialects(Tokens, Start))
    if (Include.Line == Line) return Include.Dialect;
  return std::nullopt;
}
