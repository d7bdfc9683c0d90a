/*
 * Checks rules that must hold for the tokens of any input, in both syntaxes, instead of comparing
 * with fixed lists. FirstViolation walks a token stream beside its lines and returns a description
 * of the first broken rule, and the tests feed it random lines, each byte value in many contexts,
 * real sources and blank lists. Another test gives the same texts different line ends and expects
 * equal lines and tokens. The last one reads the demo unit and asks that each token kind and
 * several special forms occur in it. The random seeds are fixed, so a failing round can be
 * repeated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/core/tokenizer_support.h"
#include "tokenizer/Tokenizer.h"
#include "tokenizer/LoadSource.h"

namespace {

// The first broken rule of the token stream over Lines, or "" when it holds:
// each line's texts join to the line, columns follow, every token lies on
// its line, only end-of-line tokens are empty, N lines give N end-of-line
// tokens (one for no lines).
std::string FirstViolation(const TStrings& Lines, TSyntax Syntax = TSyntax::Classic) {
  const std::vector<TToken> Tokens = TokenizeAll(Lines, Syntax);
  std::size_t LineIndex = 0;
  // Columns start at 1 and count bytes: after a token of three bytes at column 1, the next must be
  // at column 4.
  std::int32_t Column = 1;
  std::string Joined;
  std::size_t EndOfLines = 0;
  for (std::size_t I = 0; I < Tokens.size(); ++I) {
    const TToken& Token = Tokens[I];
    const std::string Where = "token " + std::to_string(I) + " (" +
                              std::string(TokenKindName(Token.Kind)) + "): ";
    if (Token.Kind >= TokenKindCount) return Where + "kind out of range";
    if (Lines.empty()) {
      if (Token.Kind != tkEndOfLine || !Token.Text.empty() || Token.Column != -1 || Token.Line != 0)
        return Where + "an empty list gives one bare end-of-line token";
      ++EndOfLines;
      continue;
    }
    if (Token.Line != static_cast<std::int32_t>(LineIndex)) return Where + "wrong line";
    if (Token.Column != Column) return Where + "column " + std::to_string(Token.Column) +
                                       ", expected " + std::to_string(Column);
    if (Token.Kind == tkEndOfLine) {
      if (!Token.Text.empty()) return Where + "end of line with text";
      // Together with the column check this shows that no byte of the line is lost, added or
      // moved.
      if (Joined != Lines[LineIndex]) return Where + "texts do not join to line " + std::to_string(LineIndex);
      ++EndOfLines;
      ++LineIndex;
      Column = 1;
      Joined.clear();
      continue;
    }
    if (Token.Text.empty()) return Where + "empty text";
    Joined += Token.Text;
    Column += static_cast<std::int32_t>(Token.Text.size());
  }
  // The loop sees only the tokens that are there, so a stream that stops early would pass it.
  // Three lines with two end-of-line tokens are caught here.
  const std::size_t Expected = Lines.empty() ? 1 : Lines.size();
  if (EndOfLines != Expected)
    return std::to_string(EndOfLines) + " end-of-line tokens for " + std::to_string(Lines.size()) + " lines";
  return "";
}

const TSyntax Syntaxes[] = {TSyntax::Classic, TSyntax::Modern};

TEST(TokenStreamRules, HoldForRandomLines) {
  for (const TSyntax Syntax : Syntaxes) {
    // Seeded anew for each syntax, so the rounds of one do not depend on how much the other has
    // drawn.
    std::mt19937 Random(20261222);
    // Modern reads UTF-8 letters only in valid UTF-8, so half its rounds
    // keep to that.
    for (int Round = 0; Round < 5000; ++Round) {
      const TStrings Lines = RandomLines(Random, Syntax == TSyntax::Classic || Round % 2 == 0);
      const std::string Violation = FirstViolation(Lines, Syntax);
      if (!Violation.empty()) {
        ADD_FAILURE() << SyntaxName(Syntax) << " round " << Round << ": " << Violation << "\n"
                      << FormatTokens(TokenizeAll(Lines, Syntax));
        // One printed failure is enough for this syntax; the outer loop still goes on to the next.
        break;
      }
    }
  }
}

TEST(TokenStreamRules, HoldForEveryByteInEveryContext) {
  // Most of these are openings of a token, left unfinished so that the byte after them decides how
  // it goes on. The last two are incomplete UTF-8 sequences, lacking one byte each.
  const char* const Contexts[] = {"", "x", "1", "$", "#", "'", "{", "{$", "(*", "/", "asm ",
                                  "%", "&", "1e", "1_", "#$", "(*$", "'''", "\xC3", "\xE2\x82"};
  for (const TSyntax Syntax : Syntaxes) {
    for (int Byte = 0; Byte < 256; ++Byte) {
      // Built with a length, since byte 0 in a C string would end it and leave nothing to test.
      const std::string B(1, static_cast<char>(Byte));
      for (const char* Context : Contexts) {
        // The last line shows what is carried over: with "{" and the byte "}" the lines are "{}",
        // "}{}" and "}". The list is built directly and not split from a text, so bytes 10 and 13
        // stay inside their line.
        const TStrings Lines{Context + B, B + Context + B, B};
        EXPECT_EQ(FirstViolation(Lines, Syntax), "")
            << SyntaxName(Syntax) << ": byte " << Byte << " after \"" << Context << "\"";
      }
    }
  }
}

TEST(TokenStreamRules, HoldForRealSources) {
  for (const std::string& Path : RealSourceFiles()) {
    const TStrings Lines = LoadSource(Path).ToLines();
    // An empty list would pass the rules with its one bare token, and the file would count as
    // checked without being read.
    ASSERT_FALSE(Lines.empty()) << Path;
    for (const TSyntax Syntax : Syntaxes)
      EXPECT_EQ(FirstViolation(Lines, Syntax), "") << SyntaxName(Syntax) << " " << Path;
  }
}

TEST(TokenStreamRules, HoldForEmptyAndBlankLists) {
  // No lines and one empty line are different inputs: the first expects its token at column -1,
  // the second at column 1.
  for (const TSyntax Syntax : Syntaxes)
    for (const TStrings& Lines : {TStrings{}, TStrings{""}, TStrings{"", "", ""}, TStrings{" \t "}})
      EXPECT_EQ(FirstViolation(Lines, Syntax), "") << SyntaxName(Syntax) << " " << Lines.size() << " lines";
}

// The same text with LF, CR LF or CR line ends must split into the same lines
// and give the same tokens.
TEST(LineEnds, DoNotChangeTheTokens) {
  std::vector<std::string> Texts;
  for (const std::string& Path : RealSourceFiles()) {
    std::string Text;
    for (const std::string& Line : LoadSource(Path).ToLines()) Text += Line + "\n";
    Texts.push_back(Text);
  }
  std::mt19937 Random(7);
  for (int Round = 0; Round < 200; ++Round) {
    std::string Text;
    for (std::string Line : RandomLines(Random, Round % 2 == 0)) {
      // Breaks inside a random line must go first. A "\r" left before the added "\n" would already
      // be a CR LF in the text that is meant to have LF alone.
      Line.erase(std::remove_if(Line.begin(), Line.end(), [](char C) { return C == '\r' || C == '\n'; }), Line.end());
      Text += Line + "\n";
    }
    Texts.push_back(Text);
  }
  for (std::size_t I = 0; I < Texts.size(); ++I) {
    const std::string& Lf = Texts[I];
    for (const TSyntax Syntax : Syntaxes) {
      const std::string Expected = FormatTokens(TokenizeAll(TSourceText::FromText(Lf).ToLines(), Syntax));
      for (const std::string_view Break : {"\r\n", "\r"}) {
        const std::string Other = Replace(Lf, '\n', Break);
        const TStrings Lines = TSourceText::FromText(Other).ToLines();
        // The lines are compared before the tokens, so a failure shows whether the splitting or
        // the tokenizer is at fault.
        EXPECT_EQ(Lines, TSourceText::FromText(Lf).ToLines()) << "text " << I;
        EXPECT_EQ(FormatTokens(TokenizeAll(Lines, Syntax)), Expected) << SyntaxName(Syntax) << " text " << I;
      }
    }
  }
}

} // namespace

namespace {

// The demo unit exists to show every kind of token in the viewer.
TEST(DemoSample, ShowsEveryTokenKindAndForm) {
  const std::vector<TToken> Tokens = TokenizeAll(LoadSource(SamplePath()).ToLines());
  bool SeenKind[TokenKindCount] = {};
  bool MultiLineComment = false, HexNumber = false, Fraction = false, DoubledQuote = false,
       CharacterCode = false, IfDef = false, AsmLabel = false, ParenComment = false, LineComment = false;
  for (std::size_t I = 0; I < Tokens.size(); ++I) {
    const TToken& Token = Tokens[I];
    SeenKind[Token.Kind] = true;
    const std::string& Text = Token.Text;
    // A comment over several lines comes as one token per line, so it shows up as comment, end of
    // line, comment. The bound on I + 2 keeps the look ahead inside the list.
    if (Token.Kind == tkComment && I + 2 < Tokens.size() && Tokens[I + 1].Kind == tkEndOfLine &&
        Tokens[I + 2].Kind == tkComment)
      MultiLineComment = true;
    // The flags from here on use |=, so a form seen once stays seen. The size check keeps a lone
    // "$" from counting as a hexadecimal number.
    HexNumber |= Token.Kind == tkNumber && Text.size() > 1 && Text[0] == '$';
    Fraction |= Token.Kind == tkNumber && Text == "1.5";
    DoubledQuote |= Token.Kind == tkString && Text.find("''") != std::string::npos;
    CharacterCode |= Token.Kind == tkString && Text == "#13";
    IfDef |= Token.Kind == tkPreprocessor && Text.rfind("{$IFDEF", 0) == 0;
    AsmLabel |= Token.Kind == tkAssembler && Text == "@" && I + 1 < Tokens.size() && Tokens[I + 1].Text == "@";
    ParenComment |= Token.Kind == tkComment && Text.rfind("(*", 0) == 0;
    LineComment |= Token.Kind == tkComment && Text.rfind("//", 0) == 0;
  }
  // Checks each kind by itself, so the failure names the one that the demo unit lacks. A newly
  // added kind fails here until the demo shows it.
  for (int Kind = 0; Kind < TokenKindCount; ++Kind)
    EXPECT_TRUE(SeenKind[Kind]) << TokenKindName(static_cast<TTokenKind>(Kind));
  EXPECT_TRUE(MultiLineComment);
  EXPECT_TRUE(HexNumber);
  EXPECT_TRUE(Fraction);
  EXPECT_TRUE(DoubledQuote);
  EXPECT_TRUE(CharacterCode);
  EXPECT_TRUE(IfDef);
  EXPECT_TRUE(AsmLabel);
  EXPECT_TRUE(ParenComment);
  EXPECT_TRUE(LineComment);
}

} // namespace
