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
  // need no copy of their own. Neighbouring tokens of one style go in as
  // one run: the view draws them alike either way, and a run for each
  // identifier and blank between them costs memory for nothing (a fifth
  // of the store on real code: view_bench's BM_Fill, store_per_source).
  // Tokens of a line lie back to back in the
  // source, so such a run is one stretch of its bytes.
  if (Source.Empty()) {
    View.EndLine();
    return;
  }
  TDelphiParser Parser(Source);
  TTokenView Batch[256];
  const char* RunBegin = nullptr;
  std::size_t RunLength = 0;
  int RunStyle = -1; // none pending
  const auto AddRun = [&] {
    if (RunStyle < 0) return;
    const TTokenStyle& Style = Styles[static_cast<std::size_t>(RunStyle)];
    View.AddFmtBlock(std::string_view(RunBegin, RunLength), Style.FgColor, Style.BkColor, Style.Bold, Style.Italic);
    RunStyle = -1;
  };
  while (const std::size_t Count = Parser.NextTokens(Batch, std::size(Batch))) {
    for (std::size_t I = 0; I < Count; ++I) {
      const TTokenView& Token = Batch[I];
      if (Token.Kind == tkEndOfLine) {
        AddRun();
        View.EndLine();
        continue;
      }
      const int Style = StyleByKind[Token.Kind];
      if (Style == RunStyle) {
        RunLength += Token.Text.size();
        continue;
      }
      AddRun();
      RunBegin = Token.Text.data();
      RunLength = Token.Text.size();
      RunStyle = Style;
    }
  }
}
