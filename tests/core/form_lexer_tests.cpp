// Form files: the text of .dfm, .lfm and .fmx read into the token kinds of
// Pascal, chosen by the file's name; a binary form refused when loaded.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/token_stream_cases.h"
#include "tests/support/temp_folder.h"
#include "tokenizer/Dialect.h"
#include "tokenizer/FormLexer.h"
#include "tokenizer/LoadSource.h"
#include "tokenizer/UnitStructure.h"

namespace {

// Feeds short form texts to TTokenizer and compares the tokens with lists written out by hand. The
// form dialect is set directly on the source text, so the token tests depend on no file name;
// picking the dialect from a path and loading from disk have tests of their own further down. The
// table of snippets is read one token at a time, and a later test holds batch reading of a whole
// form against that same one-at-a-time reading, so a change to either way of reading shows up as a
// difference.
TSourceText FormText(const TStrings& Lines, TSyntax Syntax = TSyntax::Classic) {
  return TSourceText(Lines).WithSyntax(Syntax).WithDialect(DialectDefaults(TDialect::Form));
}

// Collects the stream through NextToken, one token per call, each written straight into the
// vector's new last element. Eof is asked only after a read, so the token that reaches the end is
// kept, and even an empty source is asked for one token.
std::vector<TToken> FormTokens(const TSourceText& Source) {
  std::vector<TToken> Tokens;
  TTokenizer Parser(Source);
  do {
    Tokens.emplace_back();
    Parser.NextToken(Tokens.back());
  } while (!Parser.Eof());
  return Tokens;
}

// Shorthand for the table below, used beside Sp and Eol.
const TExpected Eq{tkSymbol, "="};

// Empty fixture that only carries the parameter. GoogleTest registers its cases under the prefix
// Snippets/, which keeps them a separate suite from the plain TEST that also uses the name
// FormStream.
class FormStream : public ::testing::TestWithParam<TStreamCase> {};

// The syntax picks Pascal's rules only: a form reads the same under both.
TEST_P(FormStream, GivesTheTokens) {
  const TStreamCase& Case = GetParam();
  for (const TSyntax Syntax : {TSyntax::Classic, TSyntax::Modern}) {
    // Both rounds run the same case, so without this a failure would not tell which syntax it came
    // from.
    SCOPED_TRACE(std::string(SyntaxName(Syntax)));
    ExpectTokens(FormTokens(FormText(Case.Lines, Syntax)), Case);
  }
}

// A third value is the column, counted from 1: "object Form1: TForm1" has 20 characters, so its
// line end is at 21, and a tab counts as one column, so the word after it is at 2. The last line
// gets an end-of-line token too. A number takes an exponent only with digits after it, and a
// suffix letter only if no further letter follows: 1.5s is one token, 1sx is 1 and sx. Binary data
// gives one comment token per line, leading blanks included, and an empty line inside it gives
// only its line end.
INSTANTIATE_TEST_SUITE_P(
    Snippets, FormStream,
    ::testing::Values(
        TStreamCase{"ObjectHeader",
                    {"object Form1: TForm1"},
                    {{tkReserved, "object"}, Sp, {tkIdentifier, "Form1"}, {tkSymbol, ":"}, Sp,
                     {tkIdentifier, "TForm1"}, {tkEndOfLine, "", 21}}},
        TStreamCase{"InheritedWithItsPlaceAndEnd",
                    {"  INHERITED Frame1: TFrame1 [2]", "  End"},
                    {{tkSpace, "  "}, {tkReserved, "INHERITED", 3}, Sp, {tkIdentifier, "Frame1"}, {tkSymbol, ":"}, Sp,
                     {tkIdentifier, "TFrame1"}, Sp, {tkSymbol, "["}, {tkNumber, "2"}, {tkSymbol, "]"}, Eol,
                     {tkSpace, "  "}, {tkReserved, "End"}, Eol}},
        TStreamCase{"Inline", {"inline Panel: TPanel"},
                    {{tkReserved, "inline"}, Sp, {tkIdentifier, "Panel"}, {tkSymbol, ":"}, Sp,
                     {tkIdentifier, "TPanel"}, Eol}},
        TStreamCase{"DottedProperty",
                    {"  Font.Name = 'Tahoma'"},
                    {{tkSpace, "  "}, {tkIdentifier, "Font"}, {tkSymbol, "."}, {tkIdentifier, "Name"}, Sp, Eq, Sp,
                     {tkString, "'Tahoma'"}, Eol}},
        // A reserved word only where a form puts one: first on its line, and
        // not a property's name.
        TStreamCase{"WordsThatAreNames",
                    {"End = 3", "Item.Index = 1", "Kind = object", "object Item: TMenuItem"},
                    {{tkIdentifier, "End"}, Sp, Eq, Sp, {tkNumber, "3"}, Eol,
                     {tkIdentifier, "Item"}, {tkSymbol, "."}, {tkIdentifier, "Index"}, Sp, Eq, Sp, {tkNumber, "1"}, Eol,
                     {tkIdentifier, "Kind"}, Sp, Eq, Sp, {tkIdentifier, "object"}, Eol,
                     {tkReserved, "object"}, Sp, {tkIdentifier, "Item"}, {tkSymbol, ":"}, Sp, {tkIdentifier, "TMenuItem"},
                     Eol}},
        TStreamCase{"StringsJoinedAndCharCodes",
                    {"Caption = 'It''s'#13#10'x' +", "  ' more'#$0D#9"},
                    {{tkIdentifier, "Caption"}, Sp, Eq, Sp, {tkString, "'It''s'"}, {tkString, "#13"}, {tkString, "#10"},
                     {tkString, "'x'"}, Sp, {tkSymbol, "+"}, Eol,
                     {tkSpace, "  "}, {tkString, "' more'"}, {tkString, "#$0D"}, {tkString, "#9"}, Eol}},
        TStreamCase{"HashAndDollarAlone", {"# #$ $ #x"},
                    {{tkSymbol, "#"}, Sp, {tkSymbol, "#"}, {tkSymbol, "$"}, Sp, {tkSymbol, "$"}, Sp, {tkSymbol, "#"},
                     {tkIdentifier, "x"}, Eol}},
        TStreamCase{"Numbers",
                    {"-11 1.5 2.5E-5 1E10 1.5s 3c $00FFFFFF 1. 12abc 1e 1sx"},
                    {{tkSymbol, "-"}, {tkNumber, "11"}, Sp, {tkNumber, "1.5"}, Sp, {tkNumber, "2.5E-5"}, Sp,
                     {tkNumber, "1E10"}, Sp, {tkNumber, "1.5s"}, Sp, {tkNumber, "3c"}, Sp, {tkNumber, "$00FFFFFF"}, Sp,
                     {tkNumber, "1"}, {tkSymbol, "."}, Sp, {tkNumber, "12"}, {tkIdentifier, "abc"}, Sp,
                     {tkNumber, "1"}, {tkIdentifier, "e"}, Sp, {tkNumber, "1"}, {tkIdentifier, "sx"}, Eol}},
        TStreamCase{"Sets",
                    {"Anchors = [akLeft, akTop]", "Style = []"},
                    {{tkIdentifier, "Anchors"}, Sp, Eq, Sp, {tkSymbol, "["}, {tkIdentifier, "akLeft"}, {tkSymbol, ","},
                     Sp, {tkIdentifier, "akTop"}, {tkSymbol, "]"}, Eol,
                     {tkIdentifier, "Style"}, Sp, Eq, Sp, {tkSymbol, "["}, {tkSymbol, "]"}, Eol}},
        TStreamCase{"StringList", {"Lines.Strings = (", "  'a'", "  'b')"},
                    {{tkIdentifier, "Lines"}, {tkSymbol, "."}, {tkIdentifier, "Strings"}, Sp, Eq, Sp, {tkSymbol, "("},
                     Eol, {tkSpace, "  "}, {tkString, "'a'"}, Eol, {tkSpace, "  "}, {tkString, "'b'"}, {tkSymbol, ")"},
                     Eol}},
        TStreamCase{"Collection",
                    {"Columns = <", "  item", "    Width = 64", "  end>", "Panels = <>"},
                    {{tkIdentifier, "Columns"}, Sp, Eq, Sp, {tkSymbol, "<"}, Eol,
                     {tkSpace, "  "}, {tkReserved, "item"}, Eol,
                     {tkSpace, "    "}, {tkIdentifier, "Width"}, Sp, Eq, Sp, {tkNumber, "64"}, Eol,
                     {tkSpace, "  "}, {tkReserved, "end"}, {tkSymbol, ">"}, Eol,
                     {tkIdentifier, "Panels"}, Sp, Eq, Sp, {tkSymbol, "<"}, {tkSymbol, ">"}, Eol}},
        TStreamCase{"BinaryOverLines",
                    {"Picture.Data = {", "  0954506963", "", "  FFFF}  Left"},
                    {{tkIdentifier, "Picture"}, {tkSymbol, "."}, {tkIdentifier, "Data"}, Sp, Eq, Sp,
                     {tkComment, "{"}, Eol, {tkComment, "  0954506963"}, Eol, Eol, {tkComment, "  FFFF}"},
                     {tkSpace, "  "}, {tkIdentifier, "Left"}, Eol}},
        TStreamCase{"BinaryOnOneLine", {"Data = {0A 0B} x"},
                    {{tkIdentifier, "Data"}, Sp, Eq, Sp, {tkComment, "{0A 0B}"}, Sp, {tkIdentifier, "x"}, Eol}},
        // Broken input: each mistake stays where it is, or runs to its end.
        TStreamCase{"UnclosedStringEndsWithItsLine", {"Caption = 'abc", "end"},
                    {{tkIdentifier, "Caption"}, Sp, Eq, Sp, {tkString, "'abc"}, Eol, {tkReserved, "end"}, Eol}},
        TStreamCase{"UnclosedBinaryRunsToTheEnd", {"Data = { 0A", "end", "end"},
                    {{tkIdentifier, "Data"}, Sp, Eq, Sp, {tkComment, "{ 0A"}, Eol, {tkComment, "end"}, Eol,
                     {tkComment, "end"}, Eol}},
        TStreamCase{"StrayClosers", {"> } end>"},
                    {{tkSymbol, ">"}, Sp, {tkSymbol, "}"}, Sp, {tkIdentifier, "end"}, {tkSymbol, ">"}, Eol}},
        TStreamCase{"BraceInAString", {"Caption = '{'", "end"},
                    {{tkIdentifier, "Caption"}, Sp, Eq, Sp, {tkString, "'{'"}, Eol, {tkReserved, "end"}, Eol}},
        TStreamCase{"BytesAbove127",
                    {"Caption = '\xC3\xA9t\xC3\xA9' \xC3\xA9"},
                    {{tkIdentifier, "Caption"}, Sp, Eq, Sp, {tkString, "'\xC3\xA9t\xC3\xA9'"}, Sp, {tkSymbol, "\xC3"},
                     {tkSymbol, "\xA9"}, Eol}},
        TStreamCase{"TabsAndControlBytesAreBlanks", {"\tobject\x01X: T"},
                    {{tkSpace, "\t"}, {tkReserved, "object", 2}, {tkSpace, "\x01"}, {tkIdentifier, "X"},
                     {tkSymbol, ":"}, Sp, {tkIdentifier, "T"}, Eol}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// A whole form: the same stream with every kind of line break, with or
// without a line table, a token or a batch at a time.
TEST(FormStream, SameWhicheverWayItIsRead) {
  // The text has to hold plain \n breaks only, because the variants below are made by replacing
  // them. Breaks fall inside the binary value, after a + that joins strings and inside a
  // collection, where the tokenizer must carry its state from one line to the next.
  const std::string Form = "object F: TF\n  Data = {\n    0A0B\n    0C}\n  Caption = 'a'#13 +\n    'b'\n"
                           "  Items = <\n    item\n    end>\nend\n";
  // Sets the form dialect itself, so callers pass plain source text.
  const auto Read = [](const TSourceText& Source) {
    std::vector<TToken> Tokens;
    TTokenizer Parser(Source.WithDialect(DialectDefaults(TDialect::Form)));
    // Smaller than a line on purpose: "object F: TF" alone is seven tokens with its line end, so a
    // batch stops in the middle of lines.
    TTokenView Batch[3];
    // A count of zero is the end. The array is filled anew each round, so the texts are copied
    // into strings before the next call.
    while (const std::size_t Count = Parser.NextTokens(Batch, std::size(Batch)))
      for (std::size_t I = 0; I < Count; ++I)
        Tokens.push_back({Batch[I].Kind, std::string(Batch[I].Text), Batch[I].Column, Batch[I].Line});
    return FormatTokens(Tokens);
  };
  const std::string Expected = FormatTokens(FormTokens(TSourceText::FromText(Form).WithDialect(DialectDefaults(TDialect::Form))));
  // Guards the comparisons that follow: if the form dialect were not in effect, both ways of
  // reading could agree on the wrong tokens. The four blanks show that the indent belongs to the
  // binary data.
  EXPECT_NE(Expected.find("tkComment\t    0A0B"), std::string::npos) << Expected;
  EXPECT_EQ(Read(TSourceText::FromText(Form)), Expected);
  // The streams can be equal whatever the break, since an end-of-line token has an empty text.
  EXPECT_EQ(Read(TSourceText::FromText(Replace(Form, '\n', "\r\n"))), Expected);
  EXPECT_EQ(Read(TSourceText::FromText(Replace(Form, '\n', "\r"))), Expected);
  EXPECT_EQ(Read(WithoutLineTable(Replace(Form, '\n', "\r\n"))), Expected);
}

TEST(FormStructure, IsEmpty) {
  // The words object and end get the same tkReserved kind here as in Pascal, yet the scan must
  // list nothing for a form.
  const TStrings Lines = {"object Form1: TForm1", "  OnClick = FormClick", "end"};
  EXPECT_TRUE(ScanStructure(FormText(Lines)).Items().empty());
}

TEST(DialectForPath, FormsByTheirExtensionWhateverTheChoice) {
  // Letter case does not matter, both kinds of slash separate folders, and only the last extension
  // counts, so Unit1.dfm.bak is no form. A name that is nothing but .dfm has no extension, and dfm
  // has no dot.
  struct {
    const char* Path;
    bool Form;
  } const Cases[] = {
      {"Unit1.dfm", true},  {"src/Main.LFM", true},   {"a.b/Frame.Fmx", true}, {"C:\\x\\Unit1.dfm", true},
      {"Unit1.pas", false}, {"Unit1.dfm.bak", false}, {".dfm", false},         {"dfm", false},
      {"", false},
  };
  // An explicit choice of a Pascal dialect must not override a form's extension. For the other
  // paths this checks only that the result is not Form, not which dialect it is.
  for (const auto& Case : Cases)
    for (const TDialectChoice Choice : {TDialectChoice::Auto, TDialectChoice::Delphi, TDialectChoice::FreePascal})
      EXPECT_EQ(DialectForPath(Case.Path, Choice).Dialect == TDialect::Form, Case.Form)
          << Case.Path << " " << DialectChoiceName(Choice);
}

// A binary form is named as one, by its first bytes and only in a form
// file; the same bytes in another file are that file's text.
TEST(LoadSource, RefusesABinaryForm) {
  TTempFolder Folder;
  // The literal is split before Form1 because F is a hex digit and would otherwise become part of
  // the \x05 escape.
  static constexpr char Bytes[] = "TPF0\x06TForm1\x05" "Form1\x00\x00";
  // The length is given because the data ends in two zero bytes, where a plain C string would stop
  // early. Taking one off drops the literal's own terminator, which leaves 19 bytes.
  const std::string Binary(Bytes, sizeof Bytes - 1);
  for (const char* Name : {"Unit1.dfm", "Main.LFM", "x.fmx"}) {
    const std::string Path = Folder.Write(Name, Binary).string();
    try {
      LoadSource(Path);
      // Records the failure without leaving the test, so the remaining names are still tried.
      ADD_FAILURE() << Name << " loaded";
    } catch (const EFOpenError& E) {
      EXPECT_EQ(E.FileName(), Path);
      EXPECT_EQ(E.Reason(), "A binary form (TPF0); convert it to text first");
    }
  }
  // Loaded whole, zero bytes included; TPF0 in the file's name plays no part.
  EXPECT_EQ(LoadSource(Folder.Write("TPF0.pas", Binary).string()).Size(), Binary.size());
  // Differs from the signature in its fourth byte only, so all four must be compared. The final
  // break does not start a fourth line.
  EXPECT_EQ(LoadSource(Folder.Write("Text.dfm", "TPF1\nobject F: TF\nend\n").string()).LineCount(), 3u);
  // Shorter than the signature: the check has to cope with three bytes and take them as ordinary
  // text, one line without a break.
  EXPECT_EQ(LoadSource(Folder.Write("Short.dfm", "TPF").string()).LineCount(), 1u);
}

} // namespace
