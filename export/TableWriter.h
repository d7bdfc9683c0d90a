#pragma once
// The token loop shared by the writers whose output is UTF-8 text with
// markup from a TMarkupTable (the terminal's and LaTeX's): the markup goes
// before each token, and the token's text goes whole, a column a byte, when
// the Plain scan finds nothing in it to convert, else piece by piece between
// the tab stops through the writer's AppendText(Piece). A writer derives
// from TTableWriter<itself, its state count, its scan>, fills FTable in its
// constructor and converts the characters FChars hands it.

#include <cstddef>
#include <string_view>

#include "export/ByteSink.h"
#include "export/CharacterStream.h"
#include "export/MarkupTable.h"
#include "export/TabStops.h"
#include "export/TextEncoding.h"
#include "tokenizer/DelphiParse.h"

template <class TDerived, std::size_t States, class TPlainScan>
class TTableWriter {
public:
  void Token(const TTokenView& Token) {
    const std::string_view Markup = FTable.Step(Token.Kind);
    if (FPlain.Clean(Token.Text)) {
      FSink.Append(Markup, Token.Text);
      FTabs.Advance(Token.Text.size());
      return;
    }
    FSink.Append(Markup);
    FTabs.Expand(Token.Text, [this](std::string_view Piece) { static_cast<TDerived&>(*this).AppendText(Piece); });
  }

  void EndLine(const TTokenView&, bool) {
    FSink.Append(FTable.Step(tkEndOfLine));
    FTabs.NewLine();
  }

  void Finish() {}
  // Text of Columns characters went to the sink past the writer.
  void AdvanceColumns(std::size_t Columns) { FTabs.Advance(Columns); }

protected:
  // Bytes: all the tokens' bytes, for the scan ahead.
  TTableWriter(TByteSink& Sink, std::string_view Bytes, unsigned TabWidth, TTextEncoding Encoding)
      : FSink(Sink), FPlain(Bytes), FTabs(TabWidth, Encoding), FChars(Encoding) {}

  TByteSink& FSink;
  TPlainScan FPlain;
  TMarkupTable<States> FTable;
  TTabStops FTabs;
  TCharacterStream FChars;
};
