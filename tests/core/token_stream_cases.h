#pragma once
// Token streams written out as tables: the lines of a case and its complete
// expected stream, end-of-line tokens included.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/core/tokenizer_support.h"
#include "tokenizer/Tokenizer.h"

struct TExpected {
  TTokenKind Kind;
  std::string Text;
  int Column = 0; // 0: not checked
};

struct TStreamCase {
  const char* Name;
  TStrings Lines;
  std::vector<TExpected> Tokens;
};

inline void PrintTo(const TStreamCase& Case, std::ostream* Out) { *Out << Case.Name; }

inline const TExpected Eol{tkEndOfLine, ""};
inline const TExpected Sp{tkSpace, " "};

// Kinds by name, so that a mismatch reads "tkString" and not "3".
inline void ExpectTokens(const std::vector<TToken>& Tokens, const TStreamCase& Case) {
  ASSERT_EQ(Tokens.size(), Case.Tokens.size()) << FormatTokens(Tokens);
  for (std::size_t I = 0; I < Tokens.size(); ++I) {
    SCOPED_TRACE("token " + std::to_string(I));
    EXPECT_EQ(TokenKindName(Tokens[I].Kind), TokenKindName(Case.Tokens[I].Kind));
    EXPECT_EQ(Tokens[I].Text, Case.Tokens[I].Text);
    if (Case.Tokens[I].Column != 0) {
      EXPECT_EQ(Tokens[I].Column, Case.Tokens[I].Column);
    }
  }
}

inline void ExpectStream(const TStreamCase& Case, TSyntax Syntax) { ExpectTokens(TokenizeAll(Case.Lines, Syntax), Case); }
