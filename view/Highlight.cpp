#include "view/Highlight.h"

#include <array>

void HighlightLines(TColorLines& View, const TStrings& Lines, const TStyleTable& Styles) {
  HighlightLines(View, TSourceText(Lines), Styles);
}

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

  // The kind-to-style table, looked up once rather than per token.
  std::array<const TTokenStyle*, TokenKindCount> StyleOf{};
  for (int Kind = 0; Kind < TokenKindCount; ++Kind) {
    const int Style = StyleOfKind(static_cast<TTokenKind>(Kind));
    StyleOf[static_cast<std::size_t>(Kind)] =
        Style < 0 ? nullptr : &Styles[static_cast<std::size_t>(Style)];
  }

  // The view copies each run's text into its own buffer, so the tokens
  // need no copy of their own.
  TDelphiParser Parser(Source);
  TTokenView Token;
  do {
    Parser.NextToken(Token);
    if (Token.Kind == tkEndOfLine) {
      View.EndLine();
    } else {
      const TTokenStyle& Style = *StyleOf.at(Token.Kind);
      View.AddFmtBlock(Token.Text, Style.FgColor, Style.BkColor, Style.Bold, Style.Italic);
    }
  } while (!Parser.Eof());
}
