/*
 * Compares the tokenizer's output with expected streams written by hand and with streams derived
 * from plain word lists and character classes. A table of cases covers the classic syntax,
 * single-step tests cover the end of the text, copying and ownership, and generated lines probe
 * the borders of runs and reserved words. The generated word tests also read each line in batches
 * without a line table, and both ways of reading must give the same stream. The word lists and
 * classes are spelled out here on purpose, so that they do not depend on the tokenizer they judge.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/core/token_stream_cases.h"
#include "tests/core/tokenizer_support.h"
#include "tokenizer/Tokenizer.h"

namespace {

// Each row holds a name, the lines and the complete stream, with one end-of-line token per line,
// empty lines included. A column is compared only where it is given, since 0 means unchecked.
// Columns count from 1, and the end-of-line token stands one past the last byte: "x:=1..2;" has
// eight bytes, so its column is 9.
std::vector<TStreamCase> StreamCases() {
  // Several rows pin down state that outlives a token. An open comment carries over line ends, and
  // a directive that does so goes on as a plain comment. Inside an asm block other tokens become
  // tkAssembler, while blanks and comments keep their kinds. There "end" closes the block unless
  // "@" comes before it, even with a blank or comment between the two, as in "@ {c} end".
  return {
      {"RangeIsTwoDots",
       {"x:=1..2;"},
       {{tkIdentifier, "x"}, {tkSymbol, ":"}, {tkSymbol, "="}, {tkNumber, "1"}, {tkSymbol, "."},
        {tkSymbol, "."}, {tkNumber, "2"}, {tkSymbol, ";"}, {tkEndOfLine, "", 9}}},
      {"NumbersWithoutExponents",
       {"a := $1F + 1.5e3 + 1.;"},
       {{tkIdentifier, "a"}, Sp, {tkSymbol, ":"}, {tkSymbol, "="}, Sp, {tkNumber, "$1F"}, Sp,
        {tkSymbol, "+"}, Sp, {tkNumber, "1.5"}, {tkIdentifier, "e3"}, Sp, {tkSymbol, "+"}, Sp,
        {tkNumber, "1."}, {tkSymbol, ";"}, Eol}},
      {"StringsAndCharacterCodes",
       {"s := 'it''s' + #13#10 + #$0D;"},
       {{tkIdentifier, "s"}, Sp, {tkSymbol, ":"}, {tkSymbol, "="}, Sp, {tkString, "'it''s'"}, Sp,
        {tkSymbol, "+"}, Sp, {tkString, "#13"}, {tkString, "#10"}, Sp, {tkSymbol, "+"}, Sp,
        {tkString, "#"}, {tkNumber, "$0D"}, {tkSymbol, ";"}, Eol}},
      {"BraceCommentOverThreeLines",
       {"{ open", "", "still } y"},
       {{tkComment, "{ open"}, Eol, Eol, {tkComment, "still }"}, Sp, {tkIdentifier, "y"}, Eol}},
      {"BraceInsideParenCommentOpensNothing",
       {"(* a { b *) }"},
       {{tkComment, "(* a { b *)"}, Sp, {tkSymbol, "}"}, Eol}},
      {"ParenOpenerInsideBraceComment",
       {"{ (* } *)"},
       {{tkComment, "{ (* }"}, Sp, {tkSymbol, "*"}, {tkSymbol, ")"}, Eol}},
      {"SlashAndLineComment",
       {"a/b//c"},
       {{tkIdentifier, "a"}, {tkSymbol, "/"}, {tkIdentifier, "b"}, {tkComment, "//c"}, Eol}},
      {"StarOfOpenerDoesNotClose",
       {"(*)", "z *) w"},
       {{tkComment, "(*)"}, Eol, {tkComment, "z *)"}, Sp, {tkIdentifier, "w"}, Eol}},
      {"DirectiveThenEmptyComment",
       {"{$R+}{}"},
       {{tkPreprocessor, "{$R+}"}, {tkComment, "{}"}, Eol}},
      {"DirectiveContinuationIsComment",
       {"{$IFDEF X", "  Y}"},
       {{tkPreprocessor, "{$IFDEF X"}, Eol, {tkComment, "  Y}"}, Eol}},
      {"DollarAsLastByteOpensComment",
       {"{$", "X}"},
       {{tkComment, "{$"}, Eol, {tkComment, "X}"}, Eol}},
      {"UnterminatedStringEndsWithLine",
       {"'abc", "d"},
       {{tkString, "'abc"}, Eol, {tkIdentifier, "d"}, Eol}},
      {"TabAndReservedWordsInAnyCase",
       {"\tBEGIN End"},
       {{tkSpace, "\t", 1}, {tkReserved, "BEGIN", 2}, {tkSpace, " ", 7}, {tkReserved, "End", 8},
        {tkEndOfLine, "", 11}}},
      {"NumbersFollowedByIdentifiers",
       {"12abc $x 3.4.5"},
       {{tkNumber, "12"}, {tkIdentifier, "abc"}, Sp, {tkNumber, "$"}, {tkIdentifier, "x"}, Sp,
        {tkNumber, "3.4.5"}, Eol}},
      {"AsmBlockWithLabelNamedEnd",
       {"asm", "@@end: mov eax, 1 // c", "end;"},
       {{tkReserved, "asm"}, Eol, {tkAssembler, "@"}, {tkAssembler, "@"}, {tkAssembler, "end"},
        {tkAssembler, ":"}, Sp, {tkAssembler, "mov"}, Sp, {tkAssembler, "eax"}, {tkAssembler, ","},
        Sp, {tkAssembler, "1"}, Sp, {tkComment, "// c"}, Eol, {tkReserved, "end"},
        {tkSymbol, ";"}, Eol}},
      {"AsmClosedByEndOnSameLine",
       {"asm {$IFDEF X} @ end END", "mov"},
       {{tkReserved, "asm"}, Sp, {tkAssembler, "{$IFDEF X}"}, Sp, {tkAssembler, "@"}, Sp,
        {tkAssembler, "end"}, Sp, {tkReserved, "END"}, Eol, {tkIdentifier, "mov"}, Eol}},
      {"AsmInstructionLine",
       {"asm", "        MOV     ECX,0FFFFFFFFH"},
       {{tkReserved, "asm"}, Eol, {tkSpace, "        ", 1}, {tkAssembler, "MOV", 9},
        {tkSpace, "     ", 12}, {tkAssembler, "ECX", 17}, {tkAssembler, ","}, {tkAssembler, "0"},
        {tkAssembler, "FFFFFFFFH"}, {tkEndOfLine, "", 31}}},
      // Further rules of the language, one row each.
      {"StringsBesideCharacterCode",
       {"'a'#13'b'"},
       {{tkString, "'a'"}, {tkString, "#13"}, {tkString, "'b'"}, Eol}},
      {"IdentifiersWithDigitsAndUnderscores",
       {"Label5 ANSI_CHARSET _x"},
       {{tkIdentifier, "Label5"}, Sp, {tkIdentifier, "ANSI_CHARSET"}, Sp, {tkIdentifier, "_x"}, Eol}},
      {"HighBytesAreNeverLetters",
       {"a\xE9" "b"},
       {{tkIdentifier, "a"}, {tkSymbol, "\xE9"}, {tkIdentifier, "b"}, Eol}},
      {"HexSuffixIsAnIdentifier",
       {"0FFH"},
       {{tkNumber, "0"}, {tkIdentifier, "FFH"}, Eol}},
      {"SymbolsAreNeverCombined",
       {":=@@()<>"},
       {{tkSymbol, ":"}, {tkSymbol, "="}, {tkSymbol, "@"}, {tkSymbol, "@"}, {tkSymbol, "("},
        {tkSymbol, ")"}, {tkSymbol, "<"}, {tkSymbol, ">"}, Eol}},
      {"ControlBytesAreBlanks",
       {std::string("a\0\x01\x1F b", 6)},
       {{tkIdentifier, "a"}, {tkSpace, std::string("\0\x01\x1F ", 4)}, {tkIdentifier, "b"}, Eol}},
      {"DoubledQuoteAtEndOfLine",
       {"'x''"},
       {{tkString, "'x''"}, Eol}},
      {"NumberRangeAfterFraction",
       {"1.5..9"},
       {{tkNumber, "1.5"}, {tkSymbol, "."}, {tkSymbol, "."}, {tkNumber, "9"}, Eol}},
      {"LoneOpenersAtEndOfLine",
       {"(", "/", "{"},
       {{tkSymbol, "("}, Eol, {tkSymbol, "/"}, Eol, {tkComment, "{"}, Eol}},
      {"ParenCommentOpenedAtEndOfLine",
       {"x(*", "*)y"},
       {{tkIdentifier, "x"}, {tkComment, "(*"}, Eol, {tkComment, "*)"}, {tkIdentifier, "y"}, Eol}},
      {"CloserSplitOverTwoLinesStaysOpen",
       {"(* a *", ") b *)"},
       {{tkComment, "(* a *"}, Eol, {tkComment, ") b *)"}, Eol}},
      {"CommentOpenersInsideStrings",
       {"'{(*//' x"},
       {{tkString, "'{(*//'"}, Sp, {tkIdentifier, "x"}, Eol}},
      {"QuoteInsideCommentOpensNoString",
       {"{ it's } 'a'"},
       {{tkComment, "{ it's }"}, Sp, {tkString, "'a'"}, Eol}},
      {"AsmOnlyAsWholeReservedWord",
       {"asmx { asm } 'asm' x"},
       {{tkIdentifier, "asmx"}, Sp, {tkComment, "{ asm }"}, Sp, {tkString, "'asm'"}, Sp,
        {tkIdentifier, "x"}, Eol}},
      {"WordsOutsideTheTableAreIdentifiers",
       {"stored index implements automated deprecated operator"},
       {{tkIdentifier, "stored"}, Sp, {tkIdentifier, "index"}, Sp, {tkIdentifier, "implements"}, Sp,
        {tkIdentifier, "automated"}, Sp, {tkIdentifier, "deprecated"}, Sp,
        {tkIdentifier, "operator"}, Eol}},
      {"AsmKeepsCommentsAndClosesOnAnyCase",
       {"ASM", "  asm (* c *) 'x' $1 { d", "} eNd x"},
       {{tkReserved, "ASM"}, Eol, {tkSpace, "  "}, {tkAssembler, "asm"}, Sp, {tkComment, "(* c *)"},
        Sp, {tkAssembler, "'x'"}, Sp, {tkAssembler, "$1"}, Sp, {tkComment, "{ d"}, Eol,
        {tkComment, "}"}, Sp, {tkReserved, "eNd"}, Sp, {tkIdentifier, "x"}, Eol}},
      {"AtBeforeEndAcrossBlankAndComment",
       {"asm @ {c} end", "end"},
       {{tkReserved, "asm"}, Sp, {tkAssembler, "@"}, Sp, {tkComment, "{c}"}, Sp,
        {tkAssembler, "end"}, Eol, {tkReserved, "end"}, Eol}},
      {"AsmDirectiveContinuationStaysComment",
       {"asm {$IFDEF X", "Y} nop", "end"},
       {{tkReserved, "asm"}, Sp, {tkAssembler, "{$IFDEF X"}, Eol, {tkComment, "Y}"}, Sp,
        {tkAssembler, "nop"}, Eol, {tkReserved, "end"}, Eol}},
      // Lines lie back to back, so a blank that ends a line has the next
      // line's first byte after it.
      {"OneBlankBetweenTokensAndBeforeLineEnds",
       {"a b", "c ", " d", "e  ", "\tf"},
       {{tkIdentifier, "a", 1}, {tkSpace, " ", 2}, {tkIdentifier, "b", 3}, {tkEndOfLine, "", 4},
        {tkIdentifier, "c", 1}, {tkSpace, " ", 2}, {tkEndOfLine, "", 3},
        {tkSpace, " ", 1}, {tkIdentifier, "d", 2}, {tkEndOfLine, "", 3},
        {tkIdentifier, "e", 1}, {tkSpace, "  ", 2}, {tkEndOfLine, "", 4},
        {tkSpace, "\t", 1}, {tkIdentifier, "f", 2}, {tkEndOfLine, "", 3}}},
      {"CommentOpenAtEndOfText",
       {"{ never closed", "x"},
       {{tkComment, "{ never closed"}, Eol, {tkComment, "x"}, Eol}},
  };
}

class TokenStream : public testing::TestWithParam<TStreamCase> {};

// The token count is asserted before the tokens are compared, so a stream of the wrong length is
// printed whole instead of being indexed past its end.
TEST_P(TokenStream, MatchesExpectedKindsTextsAndColumns) { ExpectStream(GetParam(), TSyntax::Classic); }

// The row's name becomes part of the test's name, so a new row needs a unique one made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Tokenizer, TokenStream, testing::ValuesIn(StreamCases()),
                         [](const testing::TestParamInfo<TStreamCase>& Info) { return Info.param.Name; });

TEST(Tokenizer, EmptyListIsAtEndAtOnce) {
  TTokenizer Parser(TStrings{});
  EXPECT_TRUE(Parser.Eof());
  for (int Call = 0; Call < 2; ++Call) {
    // The token starts with values that differ from each expected one, which shows that NextToken
    // overwrites all four fields even when there is nothing to read. With no line at all the
    // column is -1.
    TToken Token{tkComment, "stale", 7, 7};
    Parser.NextToken(Token);
    EXPECT_EQ(Token.Kind, tkEndOfLine);
    EXPECT_EQ(Token.Text, "");
    EXPECT_EQ(Token.Column, -1);
    EXPECT_EQ(Token.Line, 0);
    EXPECT_TRUE(Parser.Eof());
  }
}

TEST(Tokenizer, OneLineThenCallsAfterTheEnd) {
  TTokenizer Parser(TStrings{"a"});
  TToken Token;
  Parser.NextToken(Token);
  EXPECT_EQ(Token.Kind, tkIdentifier);
  EXPECT_EQ(Token.Text, "a");
  EXPECT_EQ(Token.Column, 1);
  EXPECT_EQ(Token.Line, 0);
  // The line's bytes are used up here, but its end-of-line token is still owed. If Eof were
  // already true, a loop that tests it first would lose that token.
  EXPECT_FALSE(Parser.Eof());

  Parser.NextToken(Token);
  EXPECT_EQ(Token.Kind, tkEndOfLine);
  EXPECT_EQ(Token.Column, 2);
  EXPECT_EQ(Token.Line, 0);
  EXPECT_TRUE(Parser.Eof());

  for (int Call = 0; Call < 2; ++Call) {
    Token.Text = "stale";
    Parser.NextToken(Token);
    EXPECT_EQ(Token.Kind, tkEndOfLine);
    EXPECT_EQ(Token.Text, "");
    EXPECT_EQ(Token.Column, 2);
    EXPECT_EQ(Token.Line, 1);
  }
}

TEST(Tokenizer, OwnsItsCopyOfTheLines) {
  TStrings Lines{"begin", "x"};
  TTokenizer Parser(Lines);
  // The new word is as long as "begin", so a tokenizer still reading the caller's strings would
  // return "zzzzz" as an identifier. Clearing the list then takes the strings away altogether.
  Lines[0] = "zzzzz";
  Lines.clear();
  TToken Token;
  Parser.NextToken(Token);
  EXPECT_EQ(Token.Kind, tkReserved);
  EXPECT_EQ(Token.Text, "begin");
}

TEST(Tokenizer, CopyContinuesOnItsOwnText) {
  const TStrings Lines{"{ open", "still } x", "y"};
  auto Original = std::make_unique<TTokenizer>(Lines);
  TToken Token;
  Original->NextToken(Token);
  // The two calls consume "{ open" and its end-of-line token, so the copy is taken in the middle
  // of a comment and must inherit that state to read "still }" as tkComment.
  Original->NextToken(Token);
  TTokenizer Copy(*Original);
  // The original goes before the copy reads on. A copy that pointed into the original's text would
  // now read freed memory.
  Original.reset();
  std::vector<TToken> Rest;
  while (!Copy.Eof()) {
    Rest.emplace_back();
    Copy.NextToken(Rest.back());
  }
  const std::vector<TToken> All = TokenizeAll(Lines);
  // The first two tokens were taken from the original, so the copy has to deliver the full stream
  // from the third one on.
  EXPECT_EQ(FormatTokens(Rest), FormatTokens(std::vector<TToken>(All.begin() + 2, All.end())));
}

TEST(Tokenizer, BothReadingFormsSeeEveryLineOnce) {
  const TStrings Lines{"a b", "", "c"};
  // Test Eof before each call.
  std::vector<TToken> Checked;
  TTokenizer Parser(Lines);
  while (!Parser.Eof()) {
    Checked.emplace_back();
    Parser.NextToken(Checked.back());
  }
  EXPECT_EQ(FormatTokens(Checked), FormatTokens(TokenizeAll(Lines)));
  EXPECT_EQ(Checked.back().Kind, tkEndOfLine);
  EXPECT_EQ(Checked.back().Line, 2);
}

// Identifier and blank runs of every length around 16 bytes, broken by every
// byte: the run must end exactly where the character classes say.
TEST(CharacterClasses, RunsEndAtTheFirstByteOutsideTheClass) {
  // InClass takes the byte as an int from 0 to 255. With a signed char the bytes from 128 up would
  // be negative, and the test for blanks, C <= 32, would wrongly accept them.
  struct TRun {
    char Fill;
    TTokenKind Kind;
    bool (*InClass)(int);
  };
  const TRun Runs[] = {
      {'x', tkIdentifier,
       [](int C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '_'; }},
      {' ', tkSpace, [](int C) { return C <= 32; }},
  };
  for (const TRun& Run : Runs) {
    // The lengths lie on both sides of 16 and 32 and include 47, so a run can end just before, on
    // or just after a 16-byte step.
    for (const std::size_t Length : {1, 2, 14, 15, 16, 17, 31, 32, 33, 47}) {
      for (int Byte = 0; Byte < 256; ++Byte) {
        // The "!" belongs to neither class and so limits a run to one extra byte. With 15 times
        // 'x', the byte '7' gives a token of 16 bytes and the byte '.' one of 15.
        const std::string Line = std::string(Length, Run.Fill) + static_cast<char>(Byte) + "!";
        const std::vector<TToken> Tokens = TokenizeAll({Line, "zz"});
        const std::size_t Expected = Run.InClass(Byte) ? Length + 1 : Length;
        ASSERT_GE(Tokens.size(), 2u);
        EXPECT_EQ(Tokens[0].Kind, Run.Kind) << "fill '" << Run.Fill << "' length " << Length << " byte " << Byte;
        EXPECT_EQ(Tokens[0].Text.size(), Expected) << "fill '" << Run.Fill << "' length " << Length << " byte " << Byte;
      }
      // A run that reaches the end of its line stops there.
      const std::vector<TToken> Tokens = TokenizeAll({std::string(Length, Run.Fill), std::string(40, Run.Fill)});
      // The next line begins with the same fill byte and lies directly behind this one in memory.
      // A run that looked only at the bytes would read on into it, giving 55 instead of 15 for
      // Length 15.
      EXPECT_EQ(Tokens[0].Text.size(), Length);
      EXPECT_EQ(Tokens[1].Kind, tkEndOfLine);
    }
  }
}

// The words are in lower case, and the tests rely on that: they look a word up after Lower and
// make its other spellings with Upper.
const char* const AllReservedWords[] = {
    "absolute", "abstract", "and", "array", "as", "asm", "assembler", "begin", "case", "cdecl",
    "class", "const", "constructor", "contains", "default", "destructor", "dispid",
    "dispinterface", "div", "do", "downto", "dynamic", "else", "end", "except", "export",
    "exports", "external", "far", "file", "finalization", "finally", "for", "forward",
    "function", "goto", "if", "implementation", "in", "inherited", "initialization", "inline",
    "interface", "is", "label", "library", "message", "mod", "near", "nil", "not", "object", "of",
    "on", "or", "out", "overload", "override", "package", "packed", "pascal", "platform",
    "private", "procedure", "program", "property", "protected", "public", "published", "raise",
    "read", "record", "register", "reintroduce", "repeat", "requires", "resourcestring",
    "safecall", "set", "shl", "shr", "stdcall", "string", "then", "threadvar", "to", "try",
    "type", "unit", "until", "uses", "var", "virtual", "while", "with", "write", "xor",
};
// A word added or dropped by accident stops the build here, so a wanted change to the list has to
// change this number too.
static_assert(std::size(AllReservedWords) == 97);

// The words Delphi reserves everywhere, which the modern syntax reserves in
// every place but after a member ".".
const char* const DelphiAlwaysReserved[] = {
    "and",       "array",          "as",          "asm",        "begin",         "case",
    "class",     "const",          "constructor", "destructor", "dispinterface", "div",
    "do",        "downto",         "else",        "end",        "except",        "exports",
    "file",      "finalization",   "finally",     "for",        "function",      "goto",
    "if",        "implementation", "in",          "inherited",  "initialization", "inline",
    "interface", "is",             "label",       "library",    "mod",           "nil",
    "not",       "object",         "of",          "on",         "or",            "packed",
    "procedure", "program",        "property",    "raise",      "record",        "repeat",
    "resourcestring", "set",       "shl",         "shr",        "string",        "then",
    "threadvar", "to",             "try",         "type",       "unit",          "until",
    "uses",      "var",            "while",       "with",       "xor",
};

// Changes ASCII letters only and does not depend on the locale, so bytes from 128 up and
// underscores stay as they are.
std::string Upper(std::string Text) {
  for (char& C : Text)
    if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
  return Text;
}

// Each word is tried in three spellings, such as "begin", "BEGIN" and "Begin", through both the
// lookup function and the tokenizer, because the two must agree.
TEST(ReservedWords, EveryWordInAnyCaseIsReservedAndTokenizedSo) {
  for (const char* Word : AllReservedWords) {
    std::string Mixed = Word;
    Mixed[0] = Upper(Mixed.substr(0, 1))[0];
    for (const std::string& Form : {std::string(Word), Upper(Word), Mixed}) {
      EXPECT_TRUE(IsReservedWord(Form)) << Form;
      // "asm" opens a block, so each word gets its own tokenizer.
      const std::vector<TToken> Tokens = TokenizeAll({Form});
      // The stream is the word and its end-of-line token. A higher count would mean that the word
      // was split.
      ASSERT_EQ(Tokens.size(), 2u);
      EXPECT_EQ(Tokens[0].Kind, tkReserved) << Form;
    }
  }
}

// The list has prefixes, extensions, words with a blank or underscore attached, a word with a byte
// beyond ASCII, and the empty text, which the lookup must accept as input.
TEST(ReservedWords, NearMissesAreNotReserved) {
  const char* const NearMisses[] = {
      "", "a", "e", "en", "ends", "asmx", "xasm", "beginn", "resourcestrings", "stored", "index",
      "implements", "automated", "deprecated", "operator", "b\xC9gin", "end ", " end", "z", "zz",
      "_end", "absolut", "xor_",
  };
  for (const char* Word : NearMisses) EXPECT_FALSE(IsReservedWord(Word)) << Word;
  // The view is four bytes long, so its NUL counts as part of the word. A comparison that stopped
  // at the NUL would take it for "end".
  EXPECT_FALSE(IsReservedWord(std::string_view("end\0", 4)));
  // The longest reserved word has 14 letters. A length of 300 also shows that the size is not cut
  // to one byte, which would turn it into 44.
  EXPECT_FALSE(IsReservedWord(std::string(300, 'a')));
}

// Words one step from a reserved word, each on its own line before " x":
// every reserved word in several letter cases, each of its letters in the
// other case, each of its bytes changed to every other identifier byte, its
// prefixes, its extensions up to 17 bytes, and bytes 128..255 on either side.
// The tokenizer must agree with the plain word list on each, under both
// syntaxes and in both ways of reading, and open an asm block exactly after
// "asm" in some letter case.
struct TNearWord {
  // At most one of Before and After is filled, with a single byte from 128 up that touches the
  // word.
  std::string Before, Word, After;
};

std::string Lower(std::string Text) {
  for (char& C : Text)
    if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
  return Text;
}

// Written out for ASCII alone, so that the generated words are single identifiers by a rule
// independent of the tokenizer's own.
bool IsWordByte(char C) {
  return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_';
}

// Duplicates are left in, since they cost only time. What matters is that no word begins with a
// digit, as the tokenizer would then read a number first and the expected stream would not fit.
std::vector<TNearWord> NearWords() {
  std::vector<std::string> Words{"asm", "ASM", "aSm", "asm1", "asm_", "_asm", "Asmx", "as", "sm", "a", "_"};
  for (const std::string Word : AllReservedWords) {
    std::string Alternating = Word;
    // Every second letter from the first one on is raised, so "begin" becomes "BeGiN".
    for (std::size_t I = 0; I < Alternating.size(); I += 2) Alternating[I] = Upper(Alternating.substr(I, 1))[0];
    Words.insert(Words.end(), {Word, Upper(Word), Alternating});
    for (std::size_t I = 0; I < Word.size(); ++I) {
      std::string Flipped = Word;
      // The list is in lower case, so raising one letter is the same as flipping it: "begin" with
      // I = 2 gives "beGin".
      Flipped[I] = Upper(Flipped.substr(I, 1))[0];
      Words.push_back(Flipped);
      for (int Byte = 0; Byte < 128; ++Byte) {
        std::string Changed = Word;
        Changed[I] = static_cast<char>(Byte);
        // Of the 63 word bytes one is the unchanged letter and, in first place, ten are digits
        // that would start a number. For "as" this leaves 52 changes of the first letter and 62 of
        // the second.
        if (IsWordByte(Changed[I]) && Changed != Word && !(I == 0 && Byte >= '0' && Byte <= '9'))
          Words.push_back(Changed);
      }
    }
    // A prefix may itself be reserved, as "in" is from "interface". The expected kind is therefore
    // looked up for each word later and not assumed here.
    for (std::size_t Length = 1; Length < Word.size(); ++Length) Words.push_back(Word.substr(0, Length));
    // "do" grows from 3 to 17 bytes with each tail, and the words of 14 letters still get three
    // longer forms. An extension can be reserved as well: "export" with 's' is "exports".
    for (const char Tail : {'s', 'E', '_', '1'})
      for (std::size_t Length = Word.size() + 1; Length <= 17; ++Length)
        Words.push_back(Word + std::string(Length - Word.size(), Tail));
  }
  std::vector<TNearWord> Cases;
  for (const std::string& Word : Words) Cases.push_back({"", Word, ""});
  for (const std::string Word : {"begin", "END", "asm", "Asm", "ends", "resourcestring", "x"})
    for (int Byte = 128; Byte < 256; ++Byte) {
      // One byte from 128 up next to an ASCII letter is not valid UTF-8, so it has to stay a
      // symbol under both syntaxes and leave the word beside it whole.
      const std::string High(1, static_cast<char>(Byte));
      Cases.push_back({High, Word, ""});
      Cases.push_back({"", Word, High});
    }
  return Cases;
}

// "kind:text" for each token, joined by blanks.
std::string KindsAndTexts(const std::vector<TToken>& Tokens) {
  // Each token ends with a blank, the last one too. A token that is itself one blank therefore
  // shows as "tkSpace:" followed by two blanks, and the expected strings must be built the same
  // way.
  std::string Out;
  for (const TToken& Token : Tokens) {
    Out += TokenKindName(Token.Kind);
    Out += ':' + Token.Text + ' ';
  }
  return Out;
}

// The stream of the text Line as the exporter reads a file: without a line
// table, in batches.
std::vector<TToken> BatchedWithoutLineTable(const std::string& Line, TSyntax Syntax) {
  TTokenizer Parser(WithoutLineTable(Line).WithSyntax(Syntax));
  std::vector<TToken> Tokens;
  // A line without a high byte gives four tokens and exactly fills one batch. With such a byte
  // there are five, so reading has to continue correctly in a second batch.
  TTokenView Batch[4];
  // A count of 0 ends the reading. The batch is reused by the next call, so each view's text is
  // copied into a token of its own first.
  while (const std::size_t Count = Parser.NextTokens(Batch, std::size(Batch)))
    for (std::size_t I = 0; I < Count; ++I)
      Tokens.push_back({Batch[I].Kind, std::string(Batch[I].Text), Batch[I].Column, Batch[I].Line});
  return Tokens;
}

TEST(ReservedWords, TokenizerAgreesWithTheWordListNextToReservedWords) {
  std::set<std::string> Reserved(std::begin(AllReservedWords), std::end(AllReservedWords));
  // The modern syntax reserves a directive only where it means something,
  // which a word followed by an identifier at a line's start never does,
  // except "package" as the text's first word.
  const std::set<std::string> AlwaysReserved(std::begin(DelphiAlwaysReserved), std::end(DelphiAlwaysReserved));
  // Mismatches are gathered instead of asserted one by one, because a single fault could fail
  // thousands of the generated lines.
  std::vector<std::string> Wrong;
  for (const TNearWord& Case : NearWords()) {
    const bool IsAsm = Lower(Case.Word) == "asm";
    // The trailing "x" reveals whether a block was opened: it is tkAssembler after "asm" in any
    // letter case and tkIdentifier after every other word.
    const std::string Line = Case.Before + Case.Word + Case.After + " x";
    for (const TSyntax Syntax : {TSyntax::Classic, TSyntax::Modern}) {
      // Classic reserves the whole list wherever a word stands. Modern uses the shorter list and
      // adds "package", but only with nothing before it, since a high byte in front means it is no
      // longer the text's first word.
      const bool IsReserved = Syntax == TSyntax::Classic
                                  ? Reserved.count(Lower(Case.Word)) != 0
                                  : AlwaysReserved.count(Lower(Case.Word)) != 0 ||
                                        (Case.Before.empty() && Lower(Case.Word) == "package");
      // For "ends" this gives "tkIdentifier:ends tkSpace:  tkIdentifier:x tkEndOfLine: ". A byte
      // after "asm" is already inside the block and so counts as tkAssembler, while after other
      // words it is tkSymbol.
      const std::string Expected =
          (Case.Before.empty() ? "" : "tkSymbol:" + Case.Before + ' ') +
          std::string(TokenKindName(IsReserved ? tkReserved : tkIdentifier)) + ':' + Case.Word + ' ' +
          (Case.After.empty() ? "" : (IsAsm ? "tkAssembler:" : "tkSymbol:") + Case.After + ' ') + "tkSpace:  " +
          (IsAsm ? "tkAssembler:x " : "tkIdentifier:x ") + "tkEndOfLine: ";
      for (const std::string& Got :
           {KindsAndTexts(TokenizeAll({Line}, Syntax)), KindsAndTexts(BatchedWithoutLineTable(Line, Syntax))})
        if (Got != Expected) Wrong.push_back(FormatTokens({{tkIdentifier, Line}}) + "  got " + Got);
    }
  }
  std::string First;
  // The message shows the first 20 mismatches at most, while the assertion still reports their
  // full number.
  for (std::size_t I = 0; I < std::min<std::size_t>(Wrong.size(), 20); ++I) First += Wrong[I] + '\n';
  EXPECT_EQ(Wrong.size(), 0u) << First;
}

// In a UTF-8 document a letter beyond ASCII belongs to the word beside it,
// which then is no reserved word, and "asm" so extended opens no block.
TEST(ReservedWords, Utf8LettersExtendTheWordUnderModernSyntax) {
  for (const std::string Word : {"begin", "END", "asm", "resourcestring", "do"}) {
    // The added letters are complete two-byte characters, unlike the lone bytes in the word list
    // test, so they join the word on either side. For "asm" the plain identifier "x" behind it
    // proves that no block was opened.
    for (const std::string& Text : {Word + "\xC3\xA9", "\xC3\xA9" + Word, Word + "\xD0\xB6"}) {
      const std::vector<TToken> Tokens = TokenizeAll({Text + " x"}, TSyntax::Modern);
      EXPECT_EQ(KindsAndTexts(Tokens), "tkIdentifier:" + Text + " tkSpace:  tkIdentifier:x tkEndOfLine: ") << Text;
      EXPECT_EQ(KindsAndTexts(BatchedWithoutLineTable(Text + " x", TSyntax::Modern)), KindsAndTexts(Tokens)) << Text;
    }
  }
}

TEST(TokenKinds, NamesFollowTheEnumeration) {
  const char* const Names[] = {"tkIdentifier", "tkReserved", "tkAssembler", "tkString",
                               "tkSymbol", "tkNumber", "tkComment", "tkSpace",
                               "tkPreprocessor", "tkEndOfLine"};
  // A kind added to the enumeration without a name in this list stops the build, and the loop
  // below can then index Names by kind without leaving it.
  static_assert(std::size(Names) == TokenKindCount);
  for (int Kind = 0; Kind < TokenKindCount; ++Kind)
    EXPECT_EQ(TokenKindName(static_cast<TTokenKind>(Kind)), Names[Kind]);
  // A value one past the last kind gives an empty name and not a read beyond the table.
  EXPECT_EQ(TokenKindName(static_cast<TTokenKind>(TokenKindCount)), "");
}

} // namespace
