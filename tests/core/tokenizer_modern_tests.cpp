// The modern syntax: each row a source and its complete token stream, then
// the rules that keep it apart from the classic one.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/core/token_stream_cases.h"
#include "tests/core/tokenizer_support.h"
#include "tokenizer/Tokenizer.h"
#include "tokenizer/LoadSource.h"

namespace {

// Checks the modern syntax of the tokenizer against hand-written streams, then against other ways
// of reading the same text. The table rows run as one parameterised test, which hands its source
// lines and expected tokens to ExpectStream. The tests after it compare readings instead: a few
// modern forms read under the classic syntax, random text read under both, and a source handle
// read token by token against its list of lines. The last one follows the syntax through copies of
// a handle. The tests keep no state between them, and the random one starts from a fixed seed.
const TExpected Assign[] = {{tkSymbol, ":"}, {tkSymbol, "="}};

std::vector<TStreamCase> ModernCases() {
  // A row holds a test name, the source lines and the expected tokens. Every source line ends in
  // an Eol, the last one too, so an empty line shows up as an Eol with nothing before it. A form
  // that turns out incomplete must give back what it looked at: "2E+" followed by a space is the
  // number 2, the identifier E and the symbol +. Literals such as "\x9F" "e" are split because a
  // hex escape takes every hex digit after it, and the e would become part of the byte's value.
  return {
      {"Exponents",
       {"x:=1.5e-3+1E+10+2e5;"},
       {{tkIdentifier, "x"}, Assign[0], Assign[1], {tkNumber, "1.5e-3"}, {tkSymbol, "+"}, {tkNumber, "1E+10"},
        {tkSymbol, "+"}, {tkNumber, "2e5"}, {tkSymbol, ";"}, Eol}},
      {"ExponentWithoutDigitsIsNotTaken",
       {"1e 2E+ 3.e"},
       {{tkNumber, "1"}, {tkIdentifier, "e"}, Sp, {tkNumber, "2"}, {tkIdentifier, "E"}, {tkSymbol, "+"}, Sp,
        {tkNumber, "3."}, {tkIdentifier, "e"}, Eol}},
      {"RangesAndSecondDots",
       {"1..2 3.4.5 1.5..9"},
       {{tkNumber, "1"}, {tkSymbol, "."}, {tkSymbol, "."}, {tkNumber, "2"}, Sp, {tkNumber, "3.4"},
        {tkSymbol, "."}, {tkNumber, "5"}, Sp, {tkNumber, "1.5"}, {tkSymbol, "."}, {tkSymbol, "."},
        {tkNumber, "9"}, Eol}},
      {"BinaryOctalHexAndSeparators",
       {"%1010_0101 &17 $FF_FF 1_000.000_1 1__2"},
       {{tkNumber, "%1010_0101"}, Sp, {tkNumber, "&17"}, Sp, {tkNumber, "$FF_FF"}, Sp,
        {tkNumber, "1_000.000_1"}, Sp, {tkNumber, "1__2"}, Eol}},
      {"SeparatorsOnlyBetweenDigits",
       {"12_abc 1_ $_F %_1 1._5"},
       {{tkNumber, "12"}, {tkIdentifier, "_abc"}, Sp, {tkNumber, "1"}, {tkIdentifier, "_"}, Sp, {tkNumber, "$"},
        {tkIdentifier, "_F"}, Sp, {tkSymbol, "%"}, {tkIdentifier, "_1"}, Sp, {tkNumber, "1."},
        {tkIdentifier, "_5"}, Eol}},
      {"DigitsOutsideTheBase",
       {"%102 &8 &78 %"},
       {{tkNumber, "%10"}, {tkNumber, "2"}, Sp, {tkSymbol, "&"}, {tkNumber, "8"}, Sp, {tkNumber, "&7"},
        {tkNumber, "8"}, Sp, {tkSymbol, "%"}, Eol}},
      {"HexCharacterCodeIsOneToken",
       {"#$0D#13#$0a #$ #$G"},
       {{tkString, "#$0D"}, {tkString, "#13"}, {tkString, "#$0a"}, Sp, {tkString, "#"}, {tkNumber, "$"}, Sp,
        {tkString, "#"}, {tkNumber, "$"}, {tkIdentifier, "G"}, Eol}},
      {"AmpersandEscapesReservedWords",
       {"&begin &asm &End x", "begin"},
       {{tkIdentifier, "&begin"}, Sp, {tkIdentifier, "&asm"}, Sp, {tkIdentifier, "&End"}, Sp,
        {tkIdentifier, "x"}, Eol, {tkReserved, "begin"}, Eol}},
      {"EscapedEndDoesNotCloseAsm",
       {"asm &end mov &17 end"},
       {{tkReserved, "asm"}, Sp, {tkAssembler, "&end"}, Sp, {tkAssembler, "mov"}, Sp, {tkAssembler, "&17"}, Sp,
        {tkReserved, "end"}, Eol}},
      {"ParenDirective",
       {"(*$R-*) (*R*) (*$", "X*)"},
       {{tkPreprocessor, "(*$R-*)"}, Sp, {tkComment, "(*R*)"}, Sp, {tkComment, "(*$"}, Eol, {tkComment, "X*)"},
        Eol}},
      {"ParenDirectiveContinuesAsComment",
       {"(*$IFDEF X", "  Y*) z"},
       {{tkPreprocessor, "(*$IFDEF X"}, Eol, {tkComment, "  Y*)"}, Sp, {tkIdentifier, "z"}, Eol}},
      {"MultiLineString",
       {"s := '''", "  {not a comment} 'x'", "", "  ''';"},
       {{tkIdentifier, "s"}, Sp, Assign[0], Assign[1], Sp, {tkString, "'''"}, Eol,
        {tkString, "  {not a comment} 'x'"}, Eol, Eol, {tkString, "  '''"}, {tkSymbol, ";"}, Eol}},
      {"MultiLineStringClosedOnlyAtLineStart",
       {"'''  ", "a ''' b", "'''x"},
       {{tkString, "'''  "}, Eol, {tkString, "a ''' b"}, Eol, {tkString, "'''"}, {tkIdentifier, "x"}, Eol}},
      {"FiveQuotesHoldThree",
       {"'''''", "'''", "'''''"},
       {{tkString, "'''''"}, Eol, {tkString, "'''"}, Eol, {tkString, "'''''"}, Eol}},
      {"QuoteRunsThatOpenNoMultiLineString",
       {"'''a' ''''", "b"},
       {{tkString, "'''a'"}, Sp, {tkString, "''''"}, Eol, {tkIdentifier, "b"}, Eol}},
      {"MultiLineStringOpenAtEndOfText",
       {"'''", "never closed"},
       {{tkString, "'''"}, Eol, {tkString, "never closed"}, Eol}},
      {"Utf8LettersInIdentifiers",
       {"Gr\xC3\xB6\xC3\x9F" "e:=\xD0\xB7\xD0\xBD" "a1;"},
       {{tkIdentifier, "Gr\xC3\xB6\xC3\x9F" "e"}, Assign[0], Assign[1], {tkIdentifier, "\xD0\xB7\xD0\xBD" "a1"},
        {tkSymbol, ";"}, Eol}},
      {"Utf8SignsAreOneSymbolEach",
       {"a\xC3\x97" "b\xE2\x82\xAC\xC2\xA0\xF0\x9F\x98\x80"},
       {{tkIdentifier, "a"}, {tkSymbol, "\xC3\x97"}, {tkIdentifier, "b"}, {tkSymbol, "\xE2\x82\xAC"},
        {tkSymbol, "\xC2\xA0"}, {tkSymbol, "\xF0\x9F\x98\x80"}, Eol}},
      {"Utf8LetterMayStartAnIdentifierAndFollowAmpersand",
       {"\xC3\xA9t\xC3\xA9 &\xC3\xA9"},
       {{tkIdentifier, "\xC3\xA9t\xC3\xA9"}, Sp, {tkIdentifier, "&\xC3\xA9"}, Eol}},
      {"OneForeignByteKeepsTheWholeTextToBytes",
       {"Gr\xC3\xB6\xC3\x9F" "e", "caf\xE9"},
       {{tkIdentifier, "Gr"}, {tkSymbol, "\xC3"}, {tkSymbol, "\xB6"}, {tkSymbol, "\xC3"}, {tkSymbol, "\x9F"},
        {tkIdentifier, "e"}, Eol, {tkIdentifier, "caf"}, {tkSymbol, "\xE9"}, Eol}},
      {"ReservedWordBesideUtf8LetterIsAnIdentifier",
       {"begin\xC3\xA9 end"},
       {{tkIdentifier, "begin\xC3\xA9"}, Sp, {tkReserved, "end"}, Eol}},
      {"ClassicFormsStayWhereModernAddsNothing",
       {"'it''s' {$R+} $1F // c"},
       {{tkString, "'it''s'"}, Sp, {tkPreprocessor, "{$R+}"}, Sp, {tkNumber, "$1F"}, Sp, {tkComment, "// c"},
        Eol}},
  };
}

// Empty on purpose: it only gives the parameterised test its suite name and parameter type.
class ModernTokenStream : public testing::TestWithParam<TStreamCase> {};

TEST_P(ModernTokenStream, MatchesExpectedKindsAndTexts) { ExpectStream(GetParam(), TSyntax::Modern); }

// The row's name becomes the end of the test's name, so it must be unique in the table and hold
// only letters, digits and underscores. ValuesIn copies the rows, so the temporary vector may go.
INSTANTIATE_TEST_SUITE_P(Tokenizer, ModernTokenStream, testing::ValuesIn(ModernCases()),
                         [](const testing::TestParamInfo<TStreamCase>& Info) { return Info.param.Name; });

// The forms the modern rules read give the classic stream without them.
TEST(ClassicSyntax, ReadsNoneOfTheModernForms) {
  // The names stay empty because these rows run in a plain loop and name no test. In the second
  // row the three quotes are a string of their own line, so x on the next line is an identifier
  // and not string text.
  const TStreamCase Cases[] = {
      {"", {"1E+10 %1 &17 &end"},
       {{tkNumber, "1"}, {tkIdentifier, "E"}, {tkSymbol, "+"}, {tkNumber, "10"}, Sp, {tkSymbol, "%"},
        {tkNumber, "1"}, Sp, {tkSymbol, "&"}, {tkNumber, "17"}, Sp, {tkSymbol, "&"}, {tkReserved, "end"}, Eol}},
      {"", {"(*$R-*) '''", "x"},
       {{tkComment, "(*$R-*)"}, Sp, {tkString, "'''"}, Eol, {tkIdentifier, "x"}, Eol}},
      {"", {"\xC3\xA9"}, {{tkSymbol, "\xC3"}, {tkSymbol, "\xA9"}, Eol}},
  };
  for (const TStreamCase& Case : Cases) {
    // Stands in for the missing name, so a failure tells which source it came from.
    SCOPED_TRACE(Case.Lines[0]);
    ExpectStream(Case, TSyntax::Classic);
  }
}

// Text built only of bytes whose meaning the modern rules leave alone must
// give the classic stream exactly, comments and asm blocks included.
TEST(ModernSyntax, AgreesWithClassicOnEverythingElse) {
  // Digits, quotes, #, $, % and & are left out, as they begin or make up modern forms. Without
  // digits the e and E can start no exponent.
  static constexpr std::string_view Bytes = "{}()*/@.;:= \t_aeEdmsnNDAxyz+-<>[],^!\"?";
  // Random bytes would seldom spell these. The $ comes in only behind a brace, so "(*$", which the
  // two syntaxes read differently, can never arise.
  const char* const Words[] = {"asm", "end", "@@end", "(*", "*)", "{$", "//", "begin", "{$R+}"};
  std::mt19937 Random(1001);
  std::uniform_int_distribution<int> Count(0, 6), Length(0, 30), Choice(0, 3);
  // Both ends of the distribution are included, hence the - 1 to stay inside the arrays.
  std::uniform_int_distribution<std::size_t> PickByte(0, Bytes.size() - 1), PickWord(0, std::size(Words) - 1);
  for (int Round = 0; Round < 2000; ++Round) {
    TStrings Lines(Count(Random));
    for (std::string& Line : Lines)
      for (int Wanted = Length(Random); static_cast<int>(Line.size()) < Wanted;)
        Line += Choice(Random) == 0 ? std::string(Words[PickWord(Random)]) : std::string(1, Bytes[PickByte(Random)]);
    // Which words are reserved is the place rules' concern (their own tests).
    const auto Unreserved = [](std::vector<TToken> Tokens) {
      // Only reserved and identifier are made equal. A word that one syntax reads as assembler or
      // comment and the other as reserved still differs.
      for (TToken& Token : Tokens)
        if (Token.Kind == tkReserved) Token.Kind = tkIdentifier;
      return FormatTokens(Tokens);
    };
    const std::string Classic = Unreserved(TokenizeAll(Lines, TSyntax::Classic));
    // Stops at the first differing round, since the rounds after it would mostly repeat the
    // failure.
    ASSERT_EQ(Unreserved(TokenizeAll(Lines, TSyntax::Modern)), Classic) << "round " << Round;
  }
}

// The zero-copy form decides UTF-8 over the same lines the list form does,
// and a sequence split by a line break is no character of either line.
TEST(ModernSyntax, SourceTextAndLinesAgreeOnUtf8) {
  // The second text puts the two bytes of one letter on either side of a line break; the third has
  // CRLF breaks and a three-byte sign.
  const std::string Texts[] = {
      "Gr\xC3\xB6\xC3\x9F" "e\n\xC3\xA9t\xC3\xA9\n",
      "a\xC3\n\xA9" "b\n",
      "x\r\n\xE2\x82\xAC y\r\n",
  };
  for (const std::string& Text : Texts) {
    const TStrings Lines = TSourceText::FromText(Text).ToLines();
    std::vector<TToken> FromSource;
    TTokenizer Parser(TSourceText::FromText(Text).WithSyntax(TSyntax::Modern));
    // Eof is asked only after a token is read, so the stream's last token is collected as well.
    do {
      FromSource.emplace_back();
      Parser.NextToken(FromSource.back());
    } while (!Parser.Eof());
    EXPECT_EQ(FormatTokens(FromSource), FormatTokens(TokenizeAll(Lines, TSyntax::Modern))) << Text;
  }
  // The split sequence reads as single bytes.
  const std::vector<TToken> Split = TokenizeAll(TSourceText::FromText(Texts[1]).ToLines(), TSyntax::Modern);
  // Must be an ASSERT, because the next line indexes the second token. The first line is "a" and a
  // lone \xC3, so the tokens begin with a, then \xC3.
  ASSERT_GE(Split.size(), 2u);
  EXPECT_EQ(Split[1].Text, "\xC3");
}

} // namespace

namespace {

// The syntax belongs to the handle: a copy reads as its original, and giving
// one handle other rules leaves the others sharing its bytes as they were.
TEST(ModernSyntax, TravelsWithTheTextHandle) {
  const TSourceText Classic = TSourceText::FromText("x := &17;\n");
  const TSourceText Modern = Classic.WithSyntax(TSyntax::Modern);
  const TSourceText Copy = Modern;
  // Counts x, space, :, = and space, so the sixth token is the first one the two syntaxes read
  // differently.
  auto SixthToken = [](const TSourceText& Source) {
    TTokenizer Parser(Source);
    TToken Token;
    for (int I = 0; I < 6; ++I) Parser.NextToken(Token);
    return Token.Text;
  };
  EXPECT_EQ(SixthToken(Classic), "&");
  EXPECT_EQ(SixthToken(Modern), "&17");
  EXPECT_EQ(SixthToken(Copy), "&17");
  // The copy of the modern handle still points at the classic handle's bytes, so neither step
  // duplicated the text.
  EXPECT_EQ(Copy.Data(), Classic.Data());
}

} // namespace
