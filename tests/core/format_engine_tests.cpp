// The engine behind the highlighting formats, over a format of the test's
// own whose markup is easy to strip: its three roads (the kernel over
// batches, the kernel over lines, token by token) write the same bytes, and
// what is left without the markup is each line with its tabs expanded to
// the right columns and its text converted, over random texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "export/ByteSearch.h"
#include "export/FormatEngine.h"
#include "export/TokenWriter.h"
#include "tests/core/tokenizer_support.h"

namespace {

constexpr char MarkupOpen = '\x01';
constexpr char MarkupClose = '\x02';
constexpr char Prefix = '\x03';

// The state is the kind of the last token that was not a blank; each
// change of it writes the new kind's letter between the two marks, padded
// with Padding dots, so that a large Padding leaves the kernel's entries.
// '#' is converted to "##".
class TMarkedFormat {
public:
  static constexpr std::size_t States = TokenKindCount;
  static constexpr std::size_t EntryBytes = 48;
  static constexpr bool ScanFindsTabs = true;

  TMarkedFormat(std::string_view Bytes, std::size_t Padding) : FScan(Bytes) {
    for (std::size_t Kind = 0; Kind < TokenKindCount; ++Kind)
      FMarkup.SetAfter(Kind, Kind == tkSpace ? FMarkup.Keep : static_cast<std::uint8_t>(Kind));
    for (std::size_t State = 0; State < States; ++State) {
      for (std::size_t Kind = 0; Kind < TokenKindCount; ++Kind) {
        if (Kind == tkSpace || (State == Kind && Kind != tkEndOfLine)) continue;
        std::string Markup = std::string(1, MarkupOpen) + static_cast<char>('a' + Kind) + std::string(Padding, '.') + MarkupClose;
        if (Kind == tkEndOfLine) Markup += '\n';
        FMarkup.Set(State, Kind, Markup);
      }
    }
  }

  const TMarkupTable<States>& Markup() const { return FMarkup; }

  template <class TRun>
  void WithText(TRun&& Run) {
    auto Convert = [](TByteSink& Sink, std::string_view Text) {
      SplitAtAnyOf<'#'>(Text, [&](std::string_view Plain) { Sink.Append(Plain); }, [&](char) { Sink.Append("##"); });
    };
    Run(FScan, Convert);
  }

  void LinePrefix(TByteSink& Sink) { Sink.Put(Prefix); }

private:
  TSpecialScan<'#', '\t'> FScan;
  TMarkupTable<States> FMarkup;
};

std::string Write(const TSourceText& Source, const TBodyLayout& Layout, std::size_t Padding) {
  TMemorySink Sink;
  TDocumentPiece Whole = WholeDocument(Source);
  TMarkedFormat Format(Whole.Bytes, Padding);
  TFormatEngine Engine(Sink, Format, Layout);
  Engine.Start();
  FeedTokens(Whole, Engine);
  return Sink.Bytes();
}

std::string WithoutMarkup(const std::string& Text) {
  std::string Plain;
  bool Inside = false;
  for (const char C : Text) {
    if (C == MarkupOpen) Inside = true;
    else if (C == MarkupClose) Inside = false;
    else if (!Inside && C != Prefix) Plain += C;
  }
  return Plain;
}

// Each line with its tabs expanded by columns of characters (of bytes
// unless Utf8) and '#' doubled, each followed by a line break.
std::string Expected(const TSourceText& Source, unsigned TabWidth, bool Utf8) {
  std::string Text;
  for (std::size_t Line = 0; Line < Source.LineCount(); ++Line) {
    std::size_t Column = 0;
    for (const char C : Source.Line(Line)) {
      if (C == '\t' && TabWidth != 0) {
        const std::size_t Next = (Column / TabWidth + 1) * TabWidth;
        Text.append(Next - Column, ' ');
        Column = Next;
        continue;
      }
      Text += C == '#' ? std::string("##") : std::string(1, C);
      Column += !Utf8 || (static_cast<unsigned char>(C) & 0xC0) != 0x80;
    }
    Text += '\n';
  }
  return Text;
}

TEST(FormatEngine, EveryRoadWritesTheSameTextWithTabsAtTheirColumns) {
  std::mt19937 Random(25);
  for (int Round = 0; Round < 400; ++Round) {
    const bool Utf8 = Round % 2 == 0;
    TStrings Lines = RandomLines(Random, !Utf8);
    // The marks are the markup's alone.
    for (std::string& Line : Lines)
      std::replace_if(Line.begin(), Line.end(), [](char C) { return C == MarkupOpen || C == MarkupClose || C == Prefix; }, 'x');
    // Lines laid back to back, and a text whose lines lie between breaks.
    std::string Joined;
    for (const std::string& Line : Lines) Joined += Line + (Round % 3 == 0 ? "\r\n" : "\n");
    for (const TSourceText& Source : {TSourceText(Lines), TSourceText::FromText(Joined)}) {
      for (const unsigned TabWidth : {0u, 1u, 4u}) {
        SCOPED_TRACE(::testing::Message() << "round " << Round << " tabs " << TabWidth);
        const TTextEncoding Encoding = Utf8 ? TTextEncoding::Utf8 : TTextEncoding::Windows1252;
        const std::string Kernel = Write(Source, {TabWidth, Encoding, false, false, {}}, 0);
        EXPECT_EQ(Write(Source, {TabWidth, Encoding, false, true, {}}, 0), Kernel);
        // As the formats ask for them: a text without lines has no prefix.
        const bool Prefixes = !Source.Empty();
        const std::string Lined = Write(Source, {TabWidth, Encoding, Prefixes, false, {}}, 0);
        EXPECT_EQ(Write(Source, {TabWidth, Encoding, Prefixes, true, {}}, 0), Lined);
        // Markup too long for the kernel's entries: token by token.
        EXPECT_EQ(WithoutMarkup(Write(Source, {TabWidth, Encoding, false, false, {}}, 60)), WithoutMarkup(Kernel));
        EXPECT_EQ(WithoutMarkup(Kernel), Expected(Source, TabWidth, Utf8));
        EXPECT_EQ(WithoutMarkup(Lined), WithoutMarkup(Kernel));
        EXPECT_EQ(std::count(Lined.begin(), Lined.end(), Prefix), static_cast<long>(Source.LineCount()));
      }
    }
  }
}

} // namespace
