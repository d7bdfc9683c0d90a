// The marks TSourceView draws over its text for the reader's navigation:
// the pair of a block, the occurrences of a word, the name under Ctrl; and
// the gestures that ask to follow a name or walk the jump history.

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>

#include <algorithm>

#include "view/SourceView.h"
#include "view/LineColumns.h"
#include "view/PlatformColors.h"

// Marks are kept sorted by Offset because PaintTextMarks finds a line's first mark by binary
// search. Sorting before the comparison also lets the same marks, handed over in another order,
// count as unchanged and cost no repaint.
void TSourceView::SetTextMarks(std::vector<TTextMark> Marks) {
  std::sort(Marks.begin(), Marks.end(),
            [](const TTextMark& A, const TTextMark& B) { return A.Offset < B.Offset; });
  if (Marks == FTextMarks) return;
  FTextMarks = std::move(Marks);
  viewport()->update();
}

// Adds up run lengths from the line's start until they pass Offset. With a line at 100 and runs of
// 4 and 6, offset 104 is not below 104, so it falls in the second run. The result is -1 for a line
// not highlighted yet or an offset beyond its runs.
int TSourceView::StyleIndexAt(std::uint32_t Offset) const {
  const TTextPos Pos = PosOfOffset(Offset);
  if (Pos.Line >= HighlightedLines()) return -1;
  std::uint32_t Begin = LineOffset(Pos.Line);
  const std::size_t End = LineRunsEnd(Pos.Line);
  for (std::size_t Run = FLineStarts[static_cast<std::size_t>(Pos.Line)]; Run < End; ++Run) {
    // The last run of a closed line takes whatever is left of it, so its length is not consulted.
    if (Run + 1 == End && LineClosed(Pos.Line)) return FRuns.Style(Run);
    Begin += FRuns.Length(Run);
    if (Offset < Begin) return FRuns.Style(Run);
  }
  return -1;
}

// Draws the marks that start on this line; one that reaches past the line's end is cut there and
// not continued on the next.
void TSourceView::PaintTextMarks(int LineIndex, std::int64_t X, int Y) {
  if (FTextMarks.empty() || LineIndex < 0 || LineIndex >= GetLineCount()) return;
  const std::uint32_t Begin = LineOffset(LineIndex);
  const std::uint32_t End = LineEnd(LineIndex);
  auto Mark = std::lower_bound(FTextMarks.begin(), FTextMarks.end(), Begin,
                               [](const TTextMark& M, std::uint32_t At) { return M.Offset < At; });
  const bool Utf8 = IsUtf8();
  const std::string_view Line = FBytes.substr(Begin, End - Begin);
  for (; Mark != FTextMarks.end() && Mark->Offset < End; ++Mark) {
    const std::size_t From = Mark->Offset - Begin;
    // Mark->Offset is below End here, so From is less than Line.size() and the subtraction cannot
    // wrap.
    const std::size_t Length = std::min<std::size_t>(Mark->Length, Line.size() - From);
    const std::int64_t StartColumn = ColumnAfter(Line.substr(0, From), Utf8);
    const std::int64_t EndColumn = ColumnAfter(Line.substr(From, Length), Utf8, StartColumn);
    const std::int64_t Left64 = X + StartColumn * FCharWidth;
    // The last pixel inside the mark: with X 0 and a width of 8, columns 3 to 5 span pixels 24 to
    // 39.
    const std::int64_t Right64 = X + EndColumn * FCharWidth - 1;
    if (Right64 < 0 || Left64 >= viewport()->width()) continue;
    // Clamping to one pixel outside the viewport keeps the cut side of a box out of sight, and
    // keeps far columns within int.
    const int Left = static_cast<int>(std::max<std::int64_t>(Left64, -1));
    const int Right = static_cast<int>(std::min<std::int64_t>(Right64, viewport()->width()));
    const int Bottom = Y + FLineHeight - 1;
    switch (Mark->Kind) {
    case TTextMarkKind::Link:
      FCanvas.PenColor = FromQColor(palette().color(QPalette::Link));
      FCanvas.MoveTo(Left, Bottom);
      FCanvas.LineTo(Right + 1, Bottom);
      break;
    case TTextMarkKind::Pair:
    case TTextMarkKind::Occurrence:
      FCanvas.PenColor = Mark->Kind == TTextMarkKind::Pair ? FromQColor(palette().color(QPalette::Highlight))
                                                           : FromQColor(palette().color(QPalette::Mid));
      FCanvas.MoveTo(Left, Y);
      FCanvas.LineTo(Right, Y);
      FCanvas.LineTo(Right, Bottom);
      FCanvas.LineTo(Left, Bottom);
      FCanvas.LineTo(Left, Y);
      break;
    }
  }
}

void TSourceView::HoverAt(QPoint Point, Qt::KeyboardModifiers Modifiers) {
  const bool Ctrl = (Modifiers & Qt::ControlModifier) && viewport()->rect().contains(Point);
  // With no hover before or now there is nothing to report; a hover that ends still emits
  // LinkHover once, with false.
  if (!Ctrl && !FHovering) return;
  FHovering = Ctrl;
  if (Ctrl)
    viewport()->setCursor(Qt::PointingHandCursor);
  else
    viewport()->unsetCursor();
  emit LinkHover(PosAt(Point), Ctrl);
}

void TSourceView::keyReleaseEvent(QKeyEvent* Event) {
  // A key event carries no mouse position, so the cursor is asked for it.
  if (Event->key() == Qt::Key_Control) HoverAt(viewport()->mapFromGlobal(QCursor::pos()), Event->modifiers());
  TLineView::keyReleaseEvent(Event);
}

void TSourceView::leaveEvent(QEvent* Event) {
  // A point outside the viewport and no modifier end any hover under way.
  HoverAt(QPoint(-1, -1), Qt::NoModifier);
  TLineView::leaveEvent(Event);
}
