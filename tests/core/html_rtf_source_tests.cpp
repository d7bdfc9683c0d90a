// The writers over a TSourceText: the golden bytes from a loaded file, and
// the bytes of a plain token-by-token writer for random texts and styles
// (the token listing's too).
// The plain writers below follow the page and document rules one token at a
// time with no tables, batches or word copies, which is what the real ones
// must amount to.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "export/AnsiExport.h"
#include "export/HtmlExport.h"
#include "export/LatexExport.h"
#include "export/RtfExport.h"
#include "export/OutputCharset.h"
#include "export/TokenList.h"
#include "styles/StyleInfo.h"
#include "tests/support/file_bytes.h"
#include "tests/core/tokenizer_support.h"
#include "tokenizer/LoadSource.h"

namespace {

std::string Html(const TSourceText& Source, const TStyleTable& Styles) {
  TMemorySink Out;
  WriteHtml(Source, Out, "T", Styles);
  return Out.Bytes();
}

std::string Rtf(const TSourceText& Source, const TStyleTable& Styles) {
  TMemorySink Out;
  WriteRtf(Source, Out, Styles);
  return Out.Bytes();
}

std::string TokenList(const TSourceText& Source) {
  TMemorySink Out;
  WriteTokenList(Source, Out);
  return Out.Bytes();
}

std::string PlainTokenList(const TStrings& Lines) {
  std::string List;
  TTokenizer Parser(Lines);
  TToken Token;
  while (!Parser.Eof()) {
    Parser.NextToken(Token);
    List += std::to_string(Token.Line) + "\t" + std::to_string(Token.Column) + "\t" +
            std::string(TokenKindName(Token.Kind)) + "\t" + EscapeTokenText(Token.Text) + "\n";
  }
  return List;
}

// The page body: the lines inside the preformatted block.
std::string PlainHtmlBody(const TStrings& Lines, const TStyleTable& Styles) {
  std::string SpanClass[TokenKindCount];
  SpanClass[tkReserved] = "reserved";
  SpanClass[tkComment] = "comment";
  const std::pair<TTokenKind, std::pair<TStyleIndex, const char*>> Optional[] = {
      {tkAssembler, {siAsm, "assembler"}}, {tkString, {siStr, "string"}},      {tkSymbol, {siSym, "symbol"}},
      {tkNumber, {siNum, "number"}},       {tkPreprocessor, {siPre, "precompiler"}}};
  for (const auto& [Kind, Style] : Optional)
    if (!IsDefaultStyle(Styles[Style.first], Styles)) SpanClass[Kind] = Style.second;

  std::string Body;
  std::string Open; // class of the open span
  TTokenizer Parser(Lines);
  TToken Token;
  while (!Parser.Eof()) {
    Parser.NextToken(Token);
    const std::string& Class = Token.Kind == tkEndOfLine ? std::string() : SpanClass[Token.Kind];
    if (Token.Kind == tkEndOfLine || Class != Open) {
      if (!Open.empty()) Body += "</span>";
      Open = Token.Kind == tkEndOfLine ? "" : Class;
      if (!Open.empty()) Body += "<span class=\"" + Open + "\">";
    }
    if (Token.Kind == tkEndOfLine) Body += "\r\n";
    Body += EscapeHtml(Token.Text);
  }
  return Body;
}

// Bytes above 127 of a text that is not UTF-8, in the code page escape.
std::string HexEscapes(const std::string& Text) {
  static constexpr char Hex[] = "0123456789abcdef";
  std::string Result;
  for (const char C : Text) {
    const auto Byte = static_cast<unsigned char>(C);
    if (Byte < 0x80) Result += C;
    else Result += std::string{'\\', '\'', Hex[Byte >> 4], Hex[Byte & 15]};
  }
  return Result;
}

// The document text after the paragraph settings, closing brace included,
// for texts of ASCII or Windows-1252.
std::string PlainRtfBody(const TStrings& Lines, const TStyleTable& Styles) {
  std::string Body;
  TColor Color = Styles[siDefault].FgColor;
  bool Bold = false, Italic = false;
  const auto Reset = [&] {
    std::string Words;
    if (Color != Styles[siDefault].FgColor) Words += "\\cf0";
    if (Bold) Words += "\\b0";
    if (Italic) Words += "\\i0";
    Color = Styles[siDefault].FgColor;
    Bold = Italic = false;
    if (!Words.empty()) Body += Words + " ";
  };
  const auto Apply = [&](int Index) {
    const TTokenStyle& Style = Styles[static_cast<std::size_t>(Index)];
    std::string Words;
    if (Style.FgColor != Color) Words += "\\cf" + std::to_string(StyleInfos[static_cast<std::size_t>(Index)].ColorIndex);
    if (Style.Bold != Bold) Words += Style.Bold ? "\\b" : "\\b0";
    if (Style.Italic != Italic) Words += Style.Italic ? "\\i" : "\\i0";
    Color = Style.FgColor;
    Bold = Style.Bold;
    Italic = Style.Italic;
    if (!Words.empty()) Body += Words + " ";
  };
  TTokenizer Parser(Lines);
  TToken Token;
  Parser.NextToken(Token);
  // The first token is always written, the end of the last line never
  // (unless it is that first token).
  do {
    if (Token.Kind == tkEndOfLine) {
      Reset();
      Body += "\r\n\\par ";
    } else if (Token.Kind == tkSpace) {
      Body += HexEscapes(Token.Text);
    } else if (Token.Kind == tkIdentifier) {
      Reset();
      Body += HexEscapes(Token.Text);
    } else {
      Apply(StyleOfKind(Token.Kind));
      Body += HexEscapes(EscapeRtf(Token.Text));
    }
    Parser.NextToken(Token);
  } while (!Parser.Eof());
  return Body + "}\r\n";
}

std::string Between(const std::string& Text, const std::string& Begin, const std::string& End) {
  const std::size_t From = Text.find(Begin);
  if (From == std::string::npos) return "<no " + Begin + ">";
  const std::size_t To = Text.rfind(End);
  if (To == std::string::npos || To < From + Begin.size()) return "<no " + End + ">";
  return Text.substr(From + Begin.size(), To - From - Begin.size());
}

constexpr const char* PreOpen = "<pre class=\"default\">\r\n";
constexpr const char* PreClose = "</pre>\r\n";
constexpr const char* FirstPar = "\\viewkind4\\uc1\\pard\\f0\\fs20\\cf0 ";

// Random looks from a few values, so that styles often equal the default
// and each other in some respects and differ in others.
TStyleTable RandomStyles(std::mt19937& Random) {
  std::uniform_int_distribution<int> Pick(0, 2);
  const TColor Colors[] = {0x000000, 0x990000, 0x00CC00};
  TStyleTable Styles = DefaultStyles();
  for (TTokenStyle& Style : Styles) {
    Style.FgColor = Colors[Pick(Random)];
    Style.BkColor = Colors[Pick(Random)];
    Style.Bold = Pick(Random) == 0;
    Style.Italic = Pick(Random) == 0;
  }
  return Styles;
}

// Random lines with the bytes the writers escape, and now and then a long
// comment or string, or enough lines to fill several output blocks. Every
// other round is pure ASCII, which an RTF document writes by its fast loop.
TStrings RandomText(std::mt19937& Random, int Round) {
  constexpr std::string_view Special = "<>&\"\\{}";
  std::uniform_int_distribution<std::size_t> PickSpecial(0, Special.size() - 1), Long(17, 120);
  std::uniform_int_distribution<int> Choice(0, 9);
  TStrings Lines;
  const int Parts = Round % 25 == 0 ? 1500 : 1;
  for (int Part = 0; Part < Parts; ++Part)
    for (std::string& Line : RandomLines(Random, Round % 2 == 0)) Lines.push_back(std::move(Line));
  for (std::string& Line : Lines) {
    const int What = Choice(Random);
    if (What < 3) Line.insert(Line.size() / 2, 1, Special[PickSpecial(Random)]);
    else if (What == 3) Line += "{ " + std::string(Long(Random), Special[PickSpecial(Random)]) + " }";
    else if (What == 4) Line += " '" + std::string(Long(Random), 'q') + "' ";
  }
  return Lines;
}

TEST(WritersOverSourceText, MatchAPlainTokenByTokenWriter) {
  std::mt19937 Random(20261222);
  for (int Round = 0; Round < 400; ++Round) {
    const TStrings Lines = RandomText(Random, Round);
    const TStyleTable Styles = RandomStyles(Random);
    const TSourceText Source(Lines);
    const std::string Page = Html(Source, Styles);
    EXPECT_TRUE(Between(Page, PreOpen, PreClose) == PlainHtmlBody(Lines, Styles)) << "round " << Round;
    const std::string Document = Rtf(Source, Styles);
    // Random bytes are rarely valid UTF-8; such a text has its own cases.
    if (DetectTextEncoding(Source) == TTextEncoding::Utf8) continue;
    EXPECT_TRUE(Document.substr(Document.find(FirstPar) + std::string_view(FirstPar).size()) ==
                PlainRtfBody(Lines, Styles))
        << "round " << Round;
    EXPECT_TRUE(TokenList(Source) == PlainTokenList(Lines)) << "round " << Round;
    if (HasFailure()) break;
  }
}

TEST(WritersOverSourceText, EmptyAndSingleEmptyLine) {
  for (const TStrings& Lines : {TStrings{}, TStrings{""}, TStrings{"", ""}, TStrings{"x"}}) {
    SCOPED_TRACE(Lines.size());
    EXPECT_EQ(Between(Html(TSourceText(Lines), DefaultStyles()), PreOpen, PreClose),
              PlainHtmlBody(Lines, DefaultStyles()));
    const std::string Document = Rtf(TSourceText(Lines), DefaultStyles());
    EXPECT_EQ(Document.substr(Document.find(FirstPar) + std::string_view(FirstPar).size()),
              PlainRtfBody(Lines, DefaultStyles()));
    EXPECT_EQ(TokenList(TSourceText(Lines)), Lines.empty() ? "" : PlainTokenList(Lines));
  }
}

// One byte to convert at every place of texts from one byte to well past
// two words long, in a string, in each kind of comment and among symbols:
// the writers copy short texts as whole words and test them for such bytes
// a word at a time. The byte is ASCII to escape, a Windows-1252 byte or a
// UTF-8 character; RTF writes the character as its code and the code
// page's byte (the plain writer knows only the byte, the one difference).
TEST(WritersOverSourceText, ByteToConvertAtEveryPlace) {
  const std::string_view Bytes[] = {"<", ">", "&", "\"", "\\", "{", "}", "\xE9", "\xC3\xA9"};
  for (const std::string_view Byte : Bytes) {
    const bool Utf8 = Byte.size() > 1;
    for (std::size_t Length = 1; Length <= 70; ++Length) {
      SCOPED_TRACE(std::string(Byte) + " in " + std::to_string(Length) + " bytes");
      TStrings Lines, AsWindows1252;
      for (std::size_t At = 0; At < Length; ++At) {
        for (const std::string_view Shape : {"s := '@';", "(* @ *)", "{@}", "// @", "x@y"}) {
          const std::string Text = std::string(At, 'q') + std::string(Byte) + std::string(Length - At - 1, 'q');
          std::string Line(Shape);
          Line.replace(Line.find('@'), 1, Text);
          Lines.push_back(Line);
          std::string Plain = Line;
          if (Utf8) Plain.replace(Plain.find(Byte), Byte.size(), "\xE9");
          AsWindows1252.push_back(Plain);
        }
      }
      const TSourceText Source(Lines);
      EXPECT_TRUE(Between(Html(Source, DefaultStyles()), PreOpen, PreClose) == PlainHtmlBody(Lines, DefaultStyles()));
      const std::string Document = Rtf(Source, DefaultStyles());
      std::string Expected = PlainRtfBody(AsWindows1252, DefaultStyles());
      for (std::size_t At = 0; Utf8 && (At = Expected.find("\\'e9", At)) != std::string::npos; At += 10)
        Expected.replace(At, 4, "\\u233\\'e9");
      EXPECT_TRUE(Document.substr(Document.find(FirstPar) + std::string_view(FirstPar).size()) == Expected);
      if (HasFailure()) return;
    }
  }
}

// Line numbers and anchors take nothing from the lines: the numbered page
// is the plain one with each line after its prefix, the numbered RTF
// document the plain one with each paragraph after its number, right-aligned
// to the widest. Random texts (some of thousands of lines, so that batches
// of tokens end inside lines and line ends fall at every place of a batch)
// in random looks, and the real files.
TEST(WritersOverSourceText, NumberedLinesAreThePlainLinesAfterTheirPrefix) {
  std::mt19937 Random(20270102);
  std::vector<std::string> Texts;
  for (const std::string& Path : RealSourceFiles()) Texts.push_back(ReadBytes(Path));
  for (int Round = 0; Round < 150; ++Round) {
    std::string Text;
    for (const std::string& Line : RandomText(Random, Round)) Text.append(Line).append(Round % 3 == 0 ? "\r\n" : "\n");
    Texts.push_back(Text);
  }
  const auto Split = [](const std::string& Text, const std::string& Mark) {
    std::vector<std::string> Pieces;
    std::size_t From = 0;
    for (std::size_t At; (At = Text.find(Mark, From)) != std::string::npos; From = At + Mark.size())
      Pieces.push_back(Text.substr(From, At - From));
    Pieces.push_back(Text.substr(From));
    return Pieces;
  };
  const auto BlockBody = [](const std::string& Page) {
    const std::size_t Open = Page.find("\r\n", Page.find("<pre"));
    return Page.substr(Open + 2, Page.rfind(PreClose) - Open - 2);
  };
  for (std::size_t I = 0; I < Texts.size(); ++I) {
    SCOPED_TRACE("text " + std::to_string(I));
    const TSourceText Source = TSourceText::FromText(Texts[I]);
    const TStyleTable Styles = I % 2 == 0 ? DefaultStyles() : RandomStyles(Random);
    const std::uint64_t Start = I % 4 == 0 ? 1 : Random() % 100000;
    const std::vector<std::string> Lines = Split(Between(Html(Source, Styles), PreOpen, PreClose), "\r\n");
    for (const bool Numbers : {true, false}) {
      TDocumentOptions Options;
      (Numbers ? Options.LineNumbers : Options.Anchors) = true;
      Options.LineStart = static_cast<std::uint32_t>(Start);
      TMemorySink Out;
      WriteHtml(Source, Out, "T", Styles, Options);
      std::string Expected;
      for (std::size_t Line = 0; Line + 1 < Lines.size(); ++Line) {
        const std::string N = std::to_string(Start + Line);
        Expected += "<span id=\"L" + N + (Numbers ? "\" class=\"gutter\" data-line=\"" + N : std::string()) + "\"></span>" +
                    Lines[Line] + "\r\n";
      }
      EXPECT_TRUE(BlockBody(Out.Bytes()) == Expected) << (Numbers ? "numbers" : "anchors");
    }
    for (const bool Backgrounds : {false, true}) {
      TDocumentOptions Options;
      Options.LineNumbers = true;
      Options.LineStart = static_cast<std::uint32_t>(Start);
      Options.Backgrounds = Backgrounds;
      TMemorySink Out, PlainOut;
      WriteRtf(Source, Out, Styles, Options);
      Options.LineNumbers = false;
      WriteRtf(Source, PlainOut, Styles, Options);
      const std::string& Document = Out.Bytes();
      const std::vector<std::string> Pars =
          Split(PlainOut.Bytes().substr(PlainOut.Bytes().find(FirstPar) + std::strlen(FirstPar)), "\r\n\\par ");
      const std::size_t Digits = std::to_string(Start + (Source.Empty() ? 0 : Source.LineCount() - 1)).size();
      std::string Expected;
      for (std::size_t Par = 0; Par < Pars.size(); ++Par) {
        const std::string N = std::to_string(Start + Par);
        if (Par > 0) Expected += "\r\n\\par ";
        // A text without lines has no number, but still its paragraph.
        if (!Source.Empty()) Expected += std::string(Digits - std::min(Digits, N.size()), ' ') + N + " ";
        Expected += Pars[Par];
      }
      EXPECT_TRUE(Document.substr(Document.find(FirstPar) + std::strlen(FirstPar)) == Expected)
          << (Backgrounds ? "with backgrounds" : "");
    }
    if (HasFailure()) return;
  }
}

// Every writer, over a text loaded without a line table, as the exporter
// loads it when no line numbers are asked for: the same bytes as over the
// text with its table, and the same encoding found. The texts end with and
// without breaks of every kind and hold ASCII, UTF-8, broken UTF-8 (a
// sequence cut by a break) and Windows-1252.
TEST(WritersOverSourceText, SameBytesWithoutLineTable) {
  std::vector<std::string> Texts = {"",
                                    "\n",
                                    "\r\n",
                                    "x",
                                    "a\n\n",
                                    "a\n\r",
                                    "begin\r\n  s := '<&\">';\r\nend.\r\n",
                                    "{ caf\xC3\xA9 }\nx := 1;\r",
                                    "s := 'bad \xC3\n\xA9';",
                                    "\xE9t\xE9 := \t'\xFC';\r\n\r\n",
                                    "asm\n  mov eax, 1\nend;\n{$IFDEF X}\n(* open"};
  for (const std::string& Path : RealSourceFiles()) Texts.push_back(ReadBytes(Path));
  TDocumentOptions Options;
  Options.Anchors = true;
  Options.TabWidth = 4;
  const TStyleTable Styles = DefaultStyles();
  const auto Formats = [&](const TSourceText& Source) {
    std::vector<std::string> Out;
    const auto Add = [&](auto&& Write) {
      TMemorySink Sink;
      Write(Sink);
      Out.push_back(Sink.Bytes());
    };
    Add([&](TByteSink& Sink) { WriteHtml(Source, Sink, "T", Styles); });
    Add([&](TByteSink& Sink) { WriteHtml(Source, Sink, "T", Styles, Options); });
    Add([&](TByteSink& Sink) { WriteRtf(Source, Sink, Styles); });
    Add([&](TByteSink& Sink) { WriteRtf(Source, Sink, Styles, Options); });
    Add([&](TByteSink& Sink) { WriteAnsi(Source, Sink, Styles, TAnsiColors::TrueColor, Options); });
    Add([&](TByteSink& Sink) { WriteLatex(Source, Sink, Styles, Options); });
    Add([&](TByteSink& Sink) { WriteTokenList(Source, Sink); });
    return Out;
  };
  for (const std::string& Text : Texts) {
    for (const TSyntax Syntax : {TSyntax::Classic, TSyntax::Modern}) {
      SCOPED_TRACE(Text.substr(0, 40) + (Syntax == TSyntax::Modern ? " (modern)" : ""));
      const TSourceText Split = TSourceText::FromText(Text).WithSyntax(Syntax);
      TFileBuffer Bytes(new char[Text.size() + TSourceText::Padding]);
      std::copy(Text.begin(), Text.end(), Bytes.get());
      const TSourceText Unsplit = TSourceText::WithoutLineTable(std::move(Bytes), Text.size()).WithSyntax(Syntax);
      EXPECT_EQ(Unsplit.LinesEnd(), Split.LinesEnd());
      EXPECT_EQ(DetectTextEncoding(Unsplit), DetectTextEncoding(Split));
      EXPECT_EQ(Formats(Unsplit), Formats(Split));
    }
  }
}

// The listing's own rule for a text's bytes, written out apart from the
// writer's tables.
std::string ListedText(std::string_view Text) {
  static constexpr char Hex[] = "0123456789abcdef";
  std::string Result;
  for (const char C : Text) {
    const auto Byte = static_cast<unsigned char>(C);
    if (C == '\\') Result += "\\\\";
    else if (C == '\t') Result += "\\t";
    else if (C == '\r') Result += "\\r";
    else if (C == '\n') Result += "\\n";
    else if (Byte < 32 || Byte >= 127) Result += std::string{'\\', 'x', Hex[Byte >> 4], Hex[Byte & 15]};
    else Result += C;
  }
  return Result;
}

// Every byte value in comments of many lengths, at the first and last
// places of the 16-byte words the listing copies and past them, in a text made from
// lines (whose lines may hold a CR or an LF) and in texts loaded with and
// without a line table (whose breaks end lines). Each line is one comment.
TEST(TokenListOverSourceText, EscapesEveryByteWhereverItStands) {
  struct TPlace {
    std::size_t Length; // of the comment's inside
    std::size_t At;     // where the byte stands in it
  };
  const TPlace Places[] = {{1, 0},   {14, 0},  {14, 13}, {15, 14}, {16, 0},  {30, 15}, {30, 29},
                           {31, 16}, {40, 31}, {40, 32}, {80, 47}, {80, 79}, {300, 150}};
  for (int Value = 0; Value < 256; ++Value) {
    const char Byte = static_cast<char>(Value);
    if (Byte == '}') continue;
    TStrings Lines;
    std::string Want;
    for (const TPlace& Place : Places) {
      std::string Inside(Place.Length, 'a');
      Inside[Place.At] = Byte;
      const std::string Line = "{ " + Inside + "}"; // "{$" would open a directive
      const std::string Number = std::to_string(Lines.size());
      Want += Number + "\t1\ttkComment\t" + ListedText(Line) + "\n" + Number + "\t" +
              std::to_string(Line.size() + 1) + "\ttkEndOfLine\t\n";
      Lines.push_back(Line);
    }
    SCOPED_TRACE("byte " + std::to_string(Value));
    EXPECT_EQ(TokenList(TSourceText(Lines)), Want) << "made from lines";
    if (Byte == '\r' || Byte == '\n') continue;
    std::string Text;
    for (const std::string& Line : Lines) Text += Line + "\r\n";
    EXPECT_EQ(TokenList(TSourceText::FromText(Text)), Want) << "with a line table";
    EXPECT_EQ(TokenList(WithoutLineTable(Text)), Want) << "without a line table";
  }
}

// Texts longer than a word, longer than the claimed room for a batch, and
// longer than a whole output block, plain and escaped (a run of tabs is an
// escape on every byte), between short tokens.
TEST(TokenListOverSourceText, LongTextsOfEverySize) {
  const std::size_t Sizes[] = {33, 200, 5000, 16000, 17000, 40000, 70000, 140000};
  for (const std::size_t Size : Sizes) {
    for (const char Fill : {'x', '\t', '\\', '\xE9'}) {
      SCOPED_TRACE(std::to_string(Size) + " of byte " + std::to_string(static_cast<unsigned char>(Fill)));
      const std::string Inside(Size, Fill);
      const TStrings Lines = {"a := 1; {" + Inside + "} b;", "'" + Inside + "'", Inside, "end."};
      std::string Text;
      for (const std::string& Line : Lines) Text += Line + "\n";
      const std::string Want = PlainTokenList(Lines);
      EXPECT_TRUE(TokenList(TSourceText(Lines)) == Want);
      EXPECT_TRUE(TokenList(WithoutLineTable(Text)) == Want);
      EXPECT_NE(Want.find(ListedText(Inside)), std::string::npos);
    }
  }
}

// Names of every length up to past two words, right before and right
// after bytes to escape, and last in a text that ends with and without a
// break: where a text's end meets the next byte to escape, and where it
// nears the end of the bytes, the listing decides without a scan whether it
// may copy the text as two words.
TEST(TokenListOverSourceText, TextsBesideAnEscapeAndAtTheEnd) {
  for (std::size_t Length = 1; Length <= 34; ++Length) {
    const std::string Name(Length, 'n');
    for (const std::string Escape : {"\t", "\\", "\xE9", "\x01", "\t\t"}) {
      for (const std::string& End : std::vector<std::string>{"", "\n", "\r\n", " ", "\t", Escape + Name}) {
        const std::string Text = Name + Escape + Name + " := '" + Name + "'" + Escape + ";" + Escape + Name + End;
        SCOPED_TRACE(std::to_string(Length) + " " + ListedText(Escape) + " " + ListedText(End));
        const TStrings Lines = TSourceText::FromText(Text).ToLines();
        const std::string Want = PlainTokenList(Lines);
        ASSERT_NE(Want.find(ListedText(Escape)), std::string::npos);
        EXPECT_EQ(TokenList(TSourceText(Lines)), Want) << "made from lines";
        EXPECT_EQ(TokenList(TSourceText::FromText(Text)), Want) << "with a line table";
        EXPECT_EQ(TokenList(WithoutLineTable(Text)), Want) << "without a line table";
      }
    }
  }
}

// Line numbers and columns where their fields change width: columns below,
// at and past the end of the column table, and lines numbered from where a
// piece starts, up to the largest a line can have (the last lines made
// ahead for a batch stand below a million).
TEST(TokenListOverSourceText, NumbersWhereTheirFieldsGrow) {
  std::string Long;
  while (Long.size() < 2100) Long += "a ";
  const std::string Text = "x\n\ny := 1;\n" + Long + "\n\tz\n";
  const std::string Plain = PlainTokenList(TSourceText::FromText(Text).ToLines());
  ASSERT_NE(Plain.find("\t999\t"), std::string::npos);
  ASSERT_NE(Plain.find("\t1000\t"), std::string::npos);
  const std::int32_t FirstLines[] = {0,       5,         96,        997,         9'996,        99'999,
                                      999'994, 999'995,   999'997,   9'999'996,   99'999'997,   2'147'483'642};
  for (const std::int32_t FirstLine : FirstLines) {
    SCOPED_TRACE(FirstLine);
    // The plain listing with its lines renumbered.
    std::string Want;
    for (std::size_t From = 0; From < Plain.size();) {
      const std::size_t Tab = Plain.find('\t', From), End = Plain.find('\n', From) + 1;
      Want += std::to_string(std::stoll(Plain.substr(From, Tab - From)) + FirstLine) + Plain.substr(Tab, End - Tab);
      From = End;
    }
    const TSourceText Source = WithoutLineTable(Text);
    const TTokenizer Whole(Source);
    TDocumentPiece Piece{TTokenizer(Whole, 0, Source.Size(), FirstLine, {}), TokenBytes(Source), FirstLine,
                         true, true};
    TMemorySink Out;
    TokenListDocument(Source)->Body(Out, Piece);
    EXPECT_EQ(Out.Bytes(), Want);
  }
}

} // namespace
