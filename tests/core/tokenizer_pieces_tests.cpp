// A stretch of whole lines read on its own, from the state the line before
// carries into it, gives the whole text's stream there: what lets a large
// document be tokenized in pieces.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tokenizer/Tokenizer.h"
#include "tokenizer/SourceText.h"
#include "tokenizer_support.h"

namespace {

struct TPlaced {
  TTokenKind Kind;
  const char* Text;
  std::size_t Size;
  std::int32_t Column, Line;
  bool operator==(const TPlaced&) const = default;
};

std::vector<TPlaced> Drain(TTokenizer& Parser) {
  std::vector<TPlaced> Tokens;
  TTokenView Batch[5];
  while (const std::size_t Count = Parser.NextTokens(Batch, std::size(Batch)))
    for (std::size_t I = 0; I < Count; ++I)
      Tokens.push_back({Batch[I].Kind, Batch[I].Text.data(), Batch[I].Text.size(), Batch[I].Column, Batch[I].Line});
  return Tokens;
}

// Every stretch [line A, line B) of Source, read from the carry of the whole
// stream at A, gives the whole stream's tokens of those lines and ends in
// its carry at B.
void ExpectPiecesMatch(const TSourceText& Source, const std::vector<TLineSpan>& Lines, const std::string& What) {
  SCOPED_TRACE(What);
  TTokenizer Whole(Source);
  std::vector<TTokenizer::TCarry> Carries{Whole.Carry()};
  std::vector<std::size_t> FirstToken{0};
  std::vector<TPlaced> All;
  TTokenView Token;
  while (!Whole.Eof()) {
    Whole.NextToken(Token);
    All.push_back({Token.Kind, Token.Text.data(), Token.Text.size(), Token.Column, Token.Line});
    if (Token.Kind == tkEndOfLine) {
      Carries.push_back(Whole.Carry());
      FirstToken.push_back(All.size());
    }
  }
  if (Source.Empty()) All.clear(); // an empty text's one line end stands on no line
  ASSERT_EQ(Carries.size(), Lines.size() + 1);
  const TTokenizer Prototype(Source);
  const auto StartOf = [&](std::size_t Line) { return Line < Lines.size() ? Lines[Line].Start : Source.Size(); };
  for (std::size_t A = 0; A <= Lines.size(); ++A) {
    for (std::size_t B = A; B <= Lines.size(); ++B) {
      TTokenizer Piece(Prototype, StartOf(A), StartOf(B), static_cast<std::int32_t>(A), Carries[A]);
      const std::vector<TPlaced> Got = Drain(Piece);
      const std::vector<TPlaced> Want(All.begin() + static_cast<std::ptrdiff_t>(FirstToken[A]),
                                      All.begin() + static_cast<std::ptrdiff_t>(FirstToken[B]));
      ASSERT_EQ(Got, Want) << "lines " << A << " to " << B;
      EXPECT_TRUE(Piece.Eof());
      EXPECT_EQ(Piece.Carry(), Carries[B]) << "lines " << A << " to " << B;
    }
  }
}

void ExpectPiecesMatchBothWays(const std::string& Text, TSyntax Syntax, const std::string& What,
                               TDialectState Dialect = {}) {
  const TSourceText Split = TSourceText::FromText(Text).WithSyntax(Syntax).WithDialect(Dialect);
  const std::vector<TLineSpan> Lines(Split.Spans(), Split.Spans() + Split.LineCount());
  ExpectPiecesMatch(Split, Lines, What + " with a line table");
  ExpectPiecesMatch(WithoutLineTable(Text).WithSyntax(Syntax).WithDialect(Dialect), Lines, What + " without one");
}

TEST(TokenizerPieces, EveryStretchOfLinesFromItsCarry) {
  struct TCase {
    const char* Text;
    TSyntax Syntax;
  };
  const TCase Cases[] = {
      {"", TSyntax::Classic},
      {"a\r\n\r\nb", TSyntax::Classic},
      {"{ open\r\nstill\r\n} x {$I a\nb}\n", TSyntax::Classic},
      {"(* a\r*) b\r(*\r\n\r\n*)", TSyntax::Classic},
      {"asm\n  mov eax, 1\n  @@end:\n  jmp @\nend\nend;\n", TSyntax::Classic},
      {"asm { c\n} mov\n(* d\n*) end x\n", TSyntax::Classic},
      {"s := '''\n  text\n  ''';\nt := '''''\n ''' \n  '''''\n", TSyntax::Modern},
      {"(*$R+\n*) \xC3\xA4 := 1;\n", TSyntax::Modern},
  };
  for (const TCase& Case : Cases) ExpectPiecesMatchBothWays(Case.Text, Case.Syntax, Replace(Case.Text, '\n', "|"));
}

// The place rules' state, a nesting comment's depth and the dialect carry
// over line ends like an open comment.
TEST(TokenizerPieces, PlaceStateDepthAndDialectFromTheirCarry) {
  const TDialectState Fpc = DialectDefaults(TDialect::FreePascal);
  struct TCase {
    const char* Text;
    TDialectState Dialect;
  };
  const TCase Cases[] = {
      {"type\n  TA = class(TB)\n  private\n    property Read: Integer\n      read FRead;\n    default;\n"
       "  strict\n  protected\n  end;\nprivate := 1;\n",
       {}},
      {"function F: Integer;\n  stdcall;\n  external\n  'lib'\n  name\n  'f';\nName := 1;\n", {}},
      {"{ a {\n b { c }\n } d\n} x\n(* (*\n*) *) y\n", Fpc},
      {"{$mode objfpc}\n{ { }\n}\n{$mode delphi}\n{ { }\n} generic\n", {}},
      {"{$modeswitch nestedcomments-}\n{ { }\n} specialize\n", Fpc},
      {"TH = class helper\n for TObject\n private\n end;\n", {}},
  };
  for (const TCase& Case : Cases)
    ExpectPiecesMatchBothWays(Case.Text, TSyntax::Modern, Replace(Case.Text, '\n', "|"), Case.Dialect);
}

// A form's binary block carries over line ends like an open comment, under
// either syntax.
TEST(TokenizerPieces, AFormsBinaryBlockFromItsCarry) {
  const char* const Form = "object F: TF\n  Data = {\r\n    0A0B\n\n    0C} Caption = '{'\n  X = { 1 }\nend";
  for (const TSyntax Syntax : {TSyntax::Classic, TSyntax::Modern})
    ExpectPiecesMatchBothWays(Form, Syntax, std::string(SyntaxName(Syntax)), DialectDefaults(TDialect::Form));
}

// Two carries give the same stream from a line on when the readings agree
// in every token's kind and length up to a line end where their states
// meet, within the lines allowed and before the stretch ends.
TEST(TokenizerPieces, SameFromTellsWhenTwoCarriesSettle) {
  const TSourceText Text =
      TSourceText::FromText("procedure A;\nprocedure B;\nbegin\nx\nprivate\nend;\n").WithSyntax(TSyntax::Modern);
  TTokenizer Whole(Text);
  std::vector<TTokenizer::TCarry> Carries{Whole.Carry()};
  TTokenView Token;
  while (!Whole.Eof()) {
    Whole.NextToken(Token);
    if (Token.Kind == tkEndOfLine) Carries.push_back(Whole.Carry());
  }
  const TTokenizer Reader(Text);
  const auto From = [&](std::size_t Line, TTokenizer::TCarry A, TTokenizer::TCarry B, std::int32_t MaxLines) {
    return Reader.SameFrom(Text.Spans()[Line].Start, Text.Size(), static_cast<std::int32_t>(Line), A, B, MaxLines);
  };
  TTokenizer::TCarry Brace = Carries[3];
  Brace.Open = 1;
  TTokenizer::TCarry InBody = Carries[4];
  InBody.Place.Body = 1;
  InBody.Place.Expect = TWordPlace::exMemberStart;
  struct TCase {
    const char* What;
    std::size_t Line;
    TTokenizer::TCarry A, B;
    std::int32_t MaxLines;
    bool Same;
  };
  const TCase Cases[] = {
      {"equal carries", 3, Carries[3], Carries[3], 0, true},
      {"a header's directives settle on the next header", 1, Carries[1], Carries[0], 1, true},
      {"an open comment changes the first token", 3, Carries[3], Brace, 8, false},
      {"a body makes 'private' reserved", 4, Carries[4], InBody, 8, false},
      {"no lines allowed", 1, Carries[1], Carries[0], 0, false},
  };
  for (const TCase& Case : Cases)
    EXPECT_EQ(From(Case.Line, Case.A, Case.B, Case.MaxLines), Case.Same) << Case.What;
}

TEST(TokenizerPieces, RandomDeclarations) {
  const char* const Parts[] = {"class", "record", "end", "=", ";", "property", "read", "procedure", "strict",
                               "private", "{", "}", "(*", "*)", "{$mode objfpc}", "{$mode delphi}",
                               "{$modeswitch nestedcomments-}", ".", "(", ")", "[", "]", ":", "helper", "for",
                               "external", "name", "begin", "generic", "x", " ", " ", "'", "asm", "operator"};
  std::mt19937 Random(1214);
  std::uniform_int_distribution<int> LineCount(0, 8), Length(0, 12);
  std::uniform_int_distribution<std::size_t> Pick(0, std::size(Parts) - 1);
  for (int Round = 0; Round < 300 && !HasFailure(); ++Round) {
    std::string Text;
    for (int Line = LineCount(Random); Line > 0; --Line) {
      for (int Part = Length(Random); Part > 0; --Part) Text += Parts[Pick(Random)];
      Text += '\n';
    }
    ExpectPiecesMatchBothWays(Text, TSyntax::Modern, "round " + std::to_string(Round),
                              DialectDefaults(Round % 2 ? TDialect::FreePascal : TDialect::Delphi));
  }
}

TEST(TokenizerPieces, RandomTexts) {
  std::mt19937 Random(1212);
  const char* const Breaks[] = {"\n", "\r\n", "\r"};
  for (int Round = 0; Round < 300 && !HasFailure(); ++Round) {
    std::string Text;
    for (const std::string& Line : RandomLines(Random)) Text += Line + Breaks[Round % 3];
    if (Round % 4 == 0 && !Text.empty()) Text.pop_back();
    ExpectPiecesMatchBothWays(Text, Round % 2 ? TSyntax::Modern : TSyntax::Classic, "round " + std::to_string(Round));
  }
}

// Line starts and line counts agree with the line table at every offset.
TEST(TokenizerPieces, LineStartsAndBreaksAgreeWithTheLineTable) {
  std::mt19937 Random(1213);
  const char* const Breaks[] = {"\n", "\r\n", "\r"};
  std::uniform_int_distribution<int> PickBreak(0, 2);
  for (int Round = 0; Round < 200; ++Round) {
    std::string Text;
    // Long lines now and then, so that the 64-byte blocks meet breaks of
    // every kind at their edges.
    for (std::string Line : RandomLines(Random)) {
      if (Round % 3 == 0) Line += std::string(static_cast<std::size_t>(Round % 70), 'x');
      Text += Line + Breaks[PickBreak(Random)];
    }
    if (Round % 4 == 0 && !Text.empty()) Text.pop_back();
    const std::vector<TLineSpan> Lines = FindLines(Text);
    std::size_t Next = 0; // the first line starting at the offset or after it
    for (std::size_t Offset = 0; Offset <= Text.size(); ++Offset) {
      while (Next < Lines.size() && Lines[Next].Start < Offset) ++Next;
      const std::size_t Want = Next < Lines.size() ? Lines[Next].Start : Text.size();
      ASSERT_EQ(LineStartFrom(Text, Offset), Want) << "round " << Round << " offset " << Offset;
      if (Next < Lines.size() && Want == Offset) {
        ASSERT_EQ(CountBreaks(std::string_view(Text).substr(0, Offset)), Next) << "round " << Round;
      }
    }
    const bool EndsInBreak = !Text.empty() && (Text.back() == '\n' || Text.back() == '\r');
    EXPECT_EQ(CountBreaks(Text), Lines.size() - (Lines.empty() || EndsInBreak ? 0 : 1)) << "round " << Round;
  }
}

} // namespace
