#include "view/Highlight.h"

#include "styles/StyleInfo.h"

void HighlightLines(TColorLines& View, const TSourceText& Source, const TStyleTable& Styles) {
  View.Clear();
  View.SetColor(Styles[siDefault].BkColor);
  View.Reserve(Source.TextBytes(), Source.LineCount() + 1);

  // Reset and gutter run however the fill ends, so that a failure still
  // leaves a consistent, repainted view of what was added.
  struct TFinish {
    TColorLines& View;
    ~TFinish() {
      View.Compact();
      View.ResetView();
      View.UpdateGutterWidth();
    }
  } Finish{View};

  // The view copies each run's text into its own buffer, so the tokens
  // need no copy of their own.
  TDelphiParser Parser(Source);
  TTokenView Token;
  do {
    Parser.NextToken(Token);
    if (Token.Kind == tkEndOfLine) {
      View.EndLine();
    } else {
      const TTokenStyle& Style = Styles[static_cast<std::size_t>(StyleByKind[Token.Kind])];
      View.AddFmtBlock(Token.Text, Style.FgColor, Style.BkColor, Style.Bold, Style.Italic);
    }
  } while (!Parser.Eof());
}
