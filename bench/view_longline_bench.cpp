// One 100 MB line with the thumb dragged to its end: the screen shows its
// last characters, and everything left of them is stepped over. ASCII
// (Arg 0) against two-byte UTF-8 characters (Arg 1): the two should paint
// alike. Uses only the view's oldest interface, so that the same file
// measures earlier builds side by side.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <memory>
#include <string>

#include "view/SourceView.h"

namespace {

void BM_PaintLongLineEnd(benchmark::State& State) {
  constexpr std::size_t LineBytes = 100u << 20;
  const bool Utf8 = State.range(0) != 0;
  std::string Line;
  Line.reserve(LineBytes + 16);
  const std::string Piece = Utf8 ? "\xC3\xA9\xC3\xBC\xC3\xB6\xC3\xA4" : "eauoeauo";
  while (Line.size() < LineBytes) Line += Piece;
  Line += " end";
  auto View = std::make_unique<TSourceView>();
  View->setFrameShape(QFrame::NoFrame);
  View->resize(1200, 900);
  View->SetShowLineNums(true);
  View->show();
  QApplication::processEvents();
  View->AddFmtBlock(Line, clBlack, clWhite, false, false);
  View->EndLine();
  View->AddFmtBlock("x := 1;", clBlack, clWhite, false, false);
  View->EndLine();
  std::string().swap(Line);
  View->ResetView();
  View->UpdateGutterWidth();
  View->HScroll(SB_THUMBTRACK, 0x7FFF);
  QImage Image(View->viewport()->size(), QImage::Format_RGB32);
  for (auto _ : State) {
    View->viewport()->render(&Image);
    benchmark::DoNotOptimize(Image.constBits());
  }
  State.SetLabel(Utf8 ? "utf8" : "ascii");
  State.counters["horz_offset"] = View->HorzOffset();
}
BENCHMARK(BM_PaintLongLineEnd)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
