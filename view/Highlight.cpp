#include "view/Highlight.h"

#include <memory>

#include "styles/StyleInfo.h"

namespace {

// One pass of the tokenizer over a document into a view, which may stop
// after any line and go on later: the tokenizer keeps its state (an open
// comment, an asm block) between the pieces.
class THighlightPass {
public:
  THighlightPass(TSourceView& View, const TSourceText& Source) : FView(View), FParser(Source) {}

  // Adds lines until the view holds UntilLine lines and their runs cover
  // at least MinBytes bytes more; returns whether lines remain.
  bool Run(int UntilLine, std::size_t MinBytes) {
    std::size_t Bytes = 0;
    for (;;) {
      if (FNext == FCount) {
        FNext = 0;
        FCount = FParser.NextTokens(FBatch, std::size(FBatch));
        if (FCount == 0) return false;
      }
      for (; FNext < FCount; ++FNext) {
        const TTokenView& Token = FBatch[FNext];
        if (Token.Kind == tkEndOfLine) {
          AddRun();
          FView.EndLine();
          if (FView.HighlightedLines() >= UntilLine && Bytes >= MinBytes) {
            ++FNext;
            return FNext < FCount || !FParser.Eof();
          }
          continue;
        }
        Bytes += Token.Text.size();
        // Neighbouring tokens of one style go in as one run: the view draws
        // them alike either way, and a run for each identifier and blank
        // between them costs memory for nothing (a fifth of the store on
        // real code: view_bench's BM_Fill, store_per_source).
        const int Style = StyleByKind[Token.Kind];
        if (Style == FRunStyle) {
          FRunLength += static_cast<std::uint32_t>(Token.Text.size());
          continue;
        }
        AddRun();
        FRunLength = static_cast<std::uint32_t>(Token.Text.size());
        FRunStyle = Style;
      }
    }
  }

private:
  void AddRun() {
    if (FRunStyle < 0) return;
    FView.AddRun(FRunLength, static_cast<std::uint8_t>(FRunStyle));
    FRunStyle = -1;
  }

  TSourceView& FView;
  TTokenizer FParser;
  TTokenView FBatch[256];
  std::size_t FNext = 0;
  std::size_t FCount = 0;
  std::uint32_t FRunLength = 0;
  int FRunStyle = -1; // none pending
};

// Clears View and sets it up for Source; false when Source is empty, which
// leaves one empty line and nothing to highlight.
bool Prepare(TSourceView& View, const TSourceText& Source, const TStyleTable& Styles) {
  View.SetColor(Styles[siDefault].BkColor);
  View.SetSource(Source, Styles);
  if (!Source.Empty()) return true;
  View.EndLine();
  return false;
}

// Reset and gutter run however the fill ends, so that a failure still
// leaves a consistent, repainted view of what was added.
struct TFinish {
  TSourceView& View;
  ~TFinish() {
    View.ResetView();
    View.UpdateGutterWidth();
  }
};

} // namespace

void HighlightLines(TSourceView& View, const TSourceText& Source, const TStyleTable& Styles) {
  TFinish Finish{View};
  if (!Prepare(View, Source, Styles)) return;
  THighlightPass(View, Source).Run(View.GetLineCount(), 0);
}

void StartHighlight(TSourceView& View, const TSourceText& Source, const TStyleTable& Styles,
                    std::size_t FirstBytes, std::size_t SliceBytes) {
  TFinish Finish{View};
  if (!Prepare(View, Source, Styles)) return;
  // Shared with the steps, which the view may copy and drops when it is
  // cleared or refilled.
  auto Pass = std::make_shared<THighlightPass>(View, Source);
  // The view is at its top: the first screen, and the line above and below
  // it that a paint may reach.
  if (!Pass->Run(View.VisibleLines() + 2, FirstBytes)) return;
  View.SetBackgroundFill([Pass, SliceBytes] { return Pass->Run(0, SliceBytes); });
}
