// The selection of TSourceView: positions in the store, hit-testing, the
// mouse and Shift-key gestures that set it, scrolling to a position, the
// matches the owner gives it, and zooming.

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QCursor>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>
#include <new>

#include "tokenizer/Tokenizer.h"
#include "tokenizer/DocumentCharacters.h"
#include "view/SourceView.h"
#include "view/LineColumns.h"
#include "view/SelectionCopy.h"

namespace {

// How a double click groups the bytes of a line: a word (identifier
// characters; any byte of a non-ASCII character counts as one), a run of
// blanks, or one other character.
enum TCharClass { ccBlank, ccWord, ccOther };

// Bytes are classed one at a time without decoding. Since both the lead and the continuation bytes
// of a non-ASCII character count as ccWord, a run of words extended byte by byte never ends inside
// a character.
TCharClass ClassOf(unsigned char Byte) {
  if (Byte == ' ' || Byte == '\t') return ccBlank;
  if (Byte >= 0x80 || IsIdentifierChar(Byte)) return ccWord;
  return ccOther;
}

// Milliseconds between auto-scroll steps while a drag is outside the text.
constexpr int AutoScrollInterval = 40;

} // namespace

void TSourceView::InitSelection() {
  // The name under the pointer is marked while Ctrl is held.
  viewport()->setMouseTracking(true);
  FAutoScroll = new QTimer(this);
  FAutoScroll->setInterval(AutoScrollInterval);
  connect(FAutoScroll, &QTimer::timeout, this, [this] { AutoScrollStep(); });
  // A zero-length single shot: each SetSelection starts it again, so several changes made before
  // the event loop runs end in one PublishPrimary.
  FPrimaryUpdate = new QTimer(this);
  FPrimaryUpdate->setSingleShot(true);
  FPrimaryUpdate->setInterval(0);
  connect(FPrimaryUpdate, &QTimer::timeout, this, [this] { PublishPrimary(); });
}

// The line count itself is a valid argument and gives the end of the store, so a caller may ask
// where the line after the last would begin. A shared document reads the starts from its spans,
// other text from FTextLineStarts.
std::uint32_t TSourceView::LineOffset(int Line) const {
  if (Line >= GetLineCount()) return static_cast<std::uint32_t>(FBytes.size());
  if (FSpans) return FSpans[static_cast<std::size_t>(Line)].Start;
  return FTextLineStarts[static_cast<std::size_t>(Line)];
}

std::string_view TSourceView::LineText(int Line) const {
  if (Line < 0 || Line >= GetLineCount()) return {};
  const std::uint32_t Begin = LineOffset(Line);
  return FBytes.substr(Begin, LineEnd(Line) - Begin);
}

std::vector<std::uint32_t> TSourceView::LineOffsets() const {
  std::vector<std::uint32_t> Offsets(static_cast<std::size_t>(GetLineCount()));
  for (std::size_t Line = 0; Line < Offsets.size(); ++Line)
    Offsets[Line] = FSpans ? FSpans[Line].Start : FTextLineStarts[Line];
  return Offsets;
}

// Binary search over the line starts. An offset that lies beyond its line's text, such as one
// inside the line break, comes back as the end of that line through Clamped.
TTextPos TSourceView::PosOfOffset(std::uint32_t Offset) const {
  // The last line that starts at or before Offset.
  int Low = 0;
  int High = GetLineCount() - 1;
  if (High < 0) return {};
  while (Low < High) {
    // Rounded up, because Low = Mid must make progress: with Low 3 and High 4, rounding down would
    // give 3 again and the loop would not end.
    const int Mid = Low + (High - Low + 1) / 2;
    if (LineOffset(Mid) <= Offset)
      Low = Mid;
    else
      High = Mid - 1;
  }
  return Clamped({Low, Offset - LineOffset(Low)});
}

// Brings any position onto a character boundary of an existing line: a negative line gives the
// default position, a line past the last gives the end of the text, and a byte past the line's end
// gives that end.
TTextPos TSourceView::Clamped(TTextPos Pos) const {
  const int Count = GetLineCount();
  if (Count == 0 || Pos.Line < 0) return {};
  if (Pos.Line >= Count) Pos = {Count - 1, static_cast<std::uint32_t>(LineText(Count - 1).size())};
  const std::string_view Line = LineText(Pos.Line);
  Pos.Byte = std::min<std::uint32_t>(Pos.Byte, static_cast<std::uint32_t>(Line.size()));
  // In UTF-8, step back from a continuation byte to the start of its character. The end of the
  // line is already a boundary and there is no byte there to test.
  if (IsUtf8())
    while (Pos.Byte > 0 && Pos.Byte < Line.size() &&
           IsUtf8Continuation(static_cast<unsigned char>(Line[Pos.Byte])))
      --Pos.Byte;
  return Pos;
}

// Anchor stays put while Caret moves, so Caret may come before Anchor. Both are clamped before the
// comparison, so a request that ends up at the current selection neither repaints nor emits. The
// fields are set before the signal, and its receivers see the new selection.
void TSourceView::SetSelection(TTextPos Anchor, TTextPos Caret) {
  Anchor = Clamped(Anchor);
  Caret = Clamped(Caret);
  if (Anchor == FAnchor && Caret == FCaret) return;
  FAnchor = Anchor;
  FCaret = Caret;
  viewport()->update();
  FPrimaryUpdate->start();
  emit SelectionChanged();
}

void TSourceView::SelectAll() {
  const int Last = GetLineCount() - 1;
  if (Last < 0) return;
  SetSelection({0, 0}, {Last, static_cast<std::uint32_t>(LineText(Last).size())});
}

// Ends at the start of the next line so that the line break is part of the selection; the last
// line has no next one and ends with its text.
void TSourceView::SelectLine(int Line) {
  if (Line + 1 < GetLineCount())
    SetSelection({Line, 0}, {Line + 1, 0});
  else
    SetSelection({Line, 0}, {Line, static_cast<std::uint32_t>(LineText(Line).size())});
}

void TSourceView::PublishPrimary() {
  // Not while a drag is still choosing: a middle click elsewhere gets the
  // selection as it was let go.
  if (FDrag != TDragUnit::None || !HasSelection()) return;
  QClipboard* Clipboard = QApplication::clipboard();
  if (!Clipboard || !Clipboard->supportsSelection()) return;
  if (FSpans) {
    // A shared document's selection is text made when a program asks for
    // it and not kept, so that selecting all of a large file costs nothing
    // until a middle click, and memory that runs out then leaves the
    // window as it was.
    TClipboardLimits TextAlone;
    TextAlone.StyledSelectionBytes = 0;
    // The clipboard takes ownership of the mime data, hence release().
    Clipboard->setMimeData(
        SelectionMimeData(TSelection{FSource, SelStart(), SelEnd(), IsUtf8()}, {}, TStyleTable{}, TextAlone).release(),
        QClipboard::Selection);
    return;
  }
  try {
    Clipboard->setText(QString::fromUtf8(SelectionPlainText(*this)), QClipboard::Selection);
  } catch (const std::bad_alloc&) {
    // The primary selection stays what it was.
  }
}

// Maps a viewport point to the nearest character boundary. Points above the first line give the
// default position, points below the last line the end of the text.
TTextPos TSourceView::PosAt(QPoint Point) const {
  const int Count = GetLineCount();
  if (Count == 0 || FLineHeight == 0 || FCharWidth == 0) return {};
  const int Dy = Point.y() - FMargins.Top;
  // Above the top margin the division rounds away from zero: with a line height of 16, Dy = -1
  // gives (1 + 15) / 16 = 1, the line above the top one. Plain division would give 0, and a drag
  // just over the edge would stay on the top line.
  const int Line = FTopLine + (Dy >= 0 ? Dy / FLineHeight : -((-Dy + FLineHeight - 1) / FLineHeight));
  if (Line < 0) return {};
  if (Line >= Count) return Clamped({Count, 0});
  const std::int64_t Dx = static_cast<std::int64_t>(Point.x()) - (FMargins.Left - FHorzOffset);
  // Counted in half columns, so that NearestBoundary can tell the halves of a character apart.
  // With 8-pixel characters, Dx = 13 gives 26 / 8 = 3 halves: the right half of column 1, so the
  // boundary at column 2 is taken.
  const std::int64_t Halves = Dx <= 0 ? 0 : 2 * Dx / FCharWidth;
  const std::string_view Text = LineText(Line);
  return {Line, static_cast<std::uint32_t>(NearestBoundary(Text, Layout(), Halves))};
}

// Scrolls no farther than needed to show Pos with the given context around it; a position already
// inside those margins leaves both offsets as they are.
void TSourceView::EnsureVisible(TTextPos Pos, int ContextLines, int ContextColumns) {
  Pos = Clamped(Pos);
  const int Visible = VisibleLines();
  // At most half of the other lines, so that the margins above and below cannot overlap: 11
  // visible lines allow 5 on each side.
  ContextLines = std::clamp(ContextLines, 0, std::max(0, (Visible - 1) / 2));
  int Top = FTopLine;
  if (Pos.Line < Top + ContextLines)
    Top = Pos.Line - ContextLines;
  else if (Pos.Line > Top + Visible - 1 - ContextLines)
    Top = Pos.Line - Visible + 1 + ContextLines;
  MoveVertTo(Top);

  if (FCharWidth == 0) return;
  const int Width = TextAreaWidth();
  const int Columns = Width / FCharWidth;
  ContextColumns = std::clamp(ContextColumns, 0, std::max(0, (Columns - 1) / 2));
  // Measured with the view's layout, since tabs, multi-byte characters and marks make the column
  // differ from the byte offset.
  const std::int64_t Column =
      ColumnAfter(LineText(Pos.Line).substr(0, Pos.Byte), Layout());
  const std::int64_t X = Column * FCharWidth;
  const std::int64_t Margin = static_cast<std::int64_t>(ContextColumns) * FCharWidth;
  std::int64_t Offset = FHorzOffset;
  if (X < Offset + Margin)
    Offset = X - Margin;
  else if (X + FCharWidth > Offset + Width - Margin)
    Offset = X + FCharWidth - Width + Margin;
  MoveHorzTo(static_cast<int>(std::clamp<std::int64_t>(Offset, 0, INT32_MAX)));
}

void TSourceView::ScrollLineToThird(int Line) { MoveVertTo(Line - VisibleLines() / 3); }

void TSourceView::ScrollTo(int TopLine, std::int64_t HorzOffset) {
  MoveVertTo(TopLine);
  MoveHorzTo(HorzOffset);
}

// Replaces the former matches as a whole. All matches share one length, which is 0 when there are
// none.
void TSourceView::SetMatches(std::vector<std::uint32_t> Offsets, std::uint32_t Length) {
  FMatches = std::move(Offsets);
  FMatchLength = FMatches.empty() ? 0 : Length;
  viewport()->update();
}

void TSourceView::ApplyFont(const QFont& Font) {
  // The horizontal position is kept as a column, read before setFont changes the character width:
  // offset 80 at 8 pixels is column 10, which becomes offset 100 at 10 pixels.
  const int Column = FCharWidth > 0 ? FHorzOffset / FCharWidth : 0;
  const int Top = FTopLine;
  setFont(Font); // measures it again
  UpdateGutterWidth();
  UpdateVertShift();
  UpdateHorzShift();
  // The top line stays on top even where that leaves room below the last
  // line, as a taller window does.
  FTopLine = Top;
  FHorzOffset = 0;
  UpdateVertScrollBar();
  UpdateHorzScrollBar();
  MoveHorzTo(Column * FCharWidth);
  viewport()->update();
  emit Scrolled();
}

// The unit a double click selects, also used to extend a drag by words. In "foo(bar", byte 3 gives
// just "(" and byte 5 gives "bar".
std::pair<TTextPos, TTextPos> TSourceView::UnitAt(TTextPos Pos) const {
  Pos = Clamped(Pos);
  const std::string_view Text = LineText(Pos.Line);
  const bool Utf8 = IsUtf8();
  std::size_t At = Pos.Byte;
  // At the end of a line there is no character under the position, so the one before it decides;
  // an empty line gives an empty unit.
  if (At == Text.size()) {
    if (At == 0) return {Pos, Pos};
    At = PreviousBoundary(Text, Utf8, At);
  }
  const TCharClass Class = ClassOf(static_cast<unsigned char>(Text[At]));
  std::size_t Begin = At;
  std::size_t End = NextBoundary(Text, Utf8, At);
  if (Class != ccOther) {
    while (Begin > 0 && ClassOf(static_cast<unsigned char>(Text[Begin - 1])) == Class) --Begin;
    while (End < Text.size() && ClassOf(static_cast<unsigned char>(Text[End])) == Class) ++End;
  }
  return {TTextPos{Pos.Line, static_cast<std::uint32_t>(Begin)},
          TTextPos{Pos.Line, static_cast<std::uint32_t>(End)}};
}

// Where Key would move the caret; nothing is changed here. No value means that the key does not
// move the caret, or that there are no lines. At either end of the text Left and Right return the
// caret unchanged, so the key still counts as handled.
std::optional<TTextPos> TSourceView::CaretAfterKey(int Key, Qt::KeyboardModifiers Modifiers) const {
  const bool Utf8 = IsUtf8();
  const int Count = GetLineCount();
  if (Count == 0) return std::nullopt;
  TTextPos Caret = FCaret;
  const std::string_view Text = LineText(Caret.Line);
  // The column comes from the present caret, not from where a series of moves began: after passing
  // a short line, the caret goes on from that line's end.
  const auto Vertical = [&](int Lines) {
    const std::int64_t Column = ColumnAfter(Text.substr(0, Caret.Byte), Layout());
    const int Line = std::clamp(Caret.Line + Lines, 0, Count - 1);
    // Doubled because NearestBoundary counts in halves. Column 5 inside a tab that covers columns
    // 0 to 7 gives 10 halves, at least the tab's width of 8, so the caret lands after the tab.
    return TTextPos{Line, static_cast<std::uint32_t>(NearestBoundary(LineText(Line), Layout(), 2 * Column))};
  };
  const bool Ctrl = (Modifiers & Qt::ControlModifier) != 0;
  switch (Key) {
  case Qt::Key_Left:
    if (Caret.Byte > 0) return TTextPos{Caret.Line, static_cast<std::uint32_t>(PreviousBoundary(Text, Utf8, Caret.Byte))};
    if (Caret.Line > 0) return TTextPos{Caret.Line - 1, static_cast<std::uint32_t>(LineText(Caret.Line - 1).size())};
    return Caret;
  case Qt::Key_Right:
    if (Caret.Byte < Text.size()) return TTextPos{Caret.Line, static_cast<std::uint32_t>(NextBoundary(Text, Utf8, Caret.Byte))};
    if (Caret.Line + 1 < Count) return TTextPos{Caret.Line + 1, 0};
    return Caret;
  case Qt::Key_Up: return Vertical(-1);
  case Qt::Key_Down: return Vertical(1);
  case Qt::Key_PageUp: return Vertical(-std::max(1, VisibleLines()));
  case Qt::Key_PageDown: return Vertical(std::max(1, VisibleLines()));
  case Qt::Key_Home: return Ctrl ? TTextPos{0, 0} : TTextPos{Caret.Line, 0};
  case Qt::Key_End:
    if (Ctrl) return TTextPos{Count - 1, static_cast<std::uint32_t>(LineText(Count - 1).size())};
    return TTextPos{Caret.Line, static_cast<std::uint32_t>(Text.size())};
  default: return std::nullopt;
  }
}

void TSourceView::keyPressEvent(QKeyEvent* Event) {
  // Pressing Ctrl updates the mark under a resting pointer, for which no mouse move would arrive.
  if (Event->key() == Qt::Key_Control) HoverAt(viewport()->mapFromGlobal(QCursor::pos()), Event->modifiers());
  if (Event->key() == Qt::Key_Escape && HasSelection()) {
    ClearSelection();
    Event->accept();
    return;
  }
  const bool Shift = Event->modifiers() & Qt::ShiftModifier;
  const bool LineEnds = Event->key() == Qt::Key_Home || Event->key() == Qt::Key_End;
  if (Shift || LineEnds) {
    if (!HasSelection()) {
      // Without a selection the moving end starts where the user looks:
      // at the last click if it is on screen, else at the top line.
      const bool Shown = FCaret.Line >= FTopLine && FCaret.Line < FTopLine + std::max(1, VisibleLines());
      FAnchor = FCaret = Shown ? FCaret : Clamped({FTopLine, 0});
    }
    if (const std::optional<TTextPos> Caret = CaretAfterKey(Event->key(), Event->modifiers())) {
      int Key = Event->key();
      // This branch returns without reaching the base class, so the owner's key handler is called
      // here.
      if (OnKeyDown) OnKeyDown(this, Key, Event->modifiers());
      // Home and End alone carry the caret and drop the selection.
      FCaretPlaced = true;
      SetSelection(Shift ? FAnchor : *Caret, *Caret);
      EnsureVisible(FCaret);
      Event->accept();
      return;
    }
  }
  TLineView::keyPressEvent(Event);
}

void TSourceView::mousePressEvent(QMouseEvent* Event) {
  TLineView::mousePressEvent(Event);
  if (Event->button() == Qt::BackButton || Event->button() == Qt::ForwardButton) {
    emit HistoryRequested(Event->button() == Qt::BackButton ? -1 : 1);
    Event->accept();
    return;
  }
  if (Event->button() != Qt::LeftButton) return;
  const QPoint Point = Event->position().toPoint();
  const TTextPos Pos = PosAt(Point);
  // Ctrl+click follows the name and leaves the selection alone. Forgetting the double click keeps
  // the next press from counting as a triple click.
  if (Event->modifiers() & Qt::ControlModifier) {
    FDoubleClickTime = 0;
    emit FollowRequested(Pos);
    Event->accept();
    return;
  }
  const qint64 Now = QDateTime::currentMSecsSinceEpoch();
  // Qt reports the second click as a double-click event and the third as an ordinary press, so a
  // triple click is recognised here by its time and distance from the double click. A time of 0
  // means none is pending.
  const bool Triple = FDoubleClickTime != 0 &&
                      Now - FDoubleClickTime <= QApplication::doubleClickInterval() &&
                      (Point - FDoubleClickPoint).manhattanLength() <= QApplication::startDragDistance();
  FDoubleClickTime = 0;
  FDragPoint = Point;
  FCaretPlaced = true;
  if (Triple) {
    SelectLine(Pos.Line);
    FDrag = TDragUnit::Line;
    // The selected line's two ends, which DragTo uses to keep that line selected in whichever
    // direction the drag goes.
    FDragFrom = FAnchor;
    FDragTo = FCaret;
  } else if (Event->modifiers() & Qt::ShiftModifier) {
    FDrag = TDragUnit::Char;
    // The anchor stays where it was, and the drag that may follow extends from it too.
    FDragFrom = FDragTo = FAnchor;
    SetSelection(FAnchor, Pos);
  } else {
    FDrag = TDragUnit::Char;
    FDragFrom = FDragTo = Pos;
    SetSelection(Pos, Pos);
  }
  Event->accept();
}

void TSourceView::focusInEvent(QFocusEvent* Event) {
  TLineView::focusInEvent(Event);
  if (CaretShown()) viewport()->update();
}

void TSourceView::focusOutEvent(QFocusEvent* Event) {
  TLineView::focusOutEvent(Event);
  if (FCaretPlaced) viewport()->update();
}

void TSourceView::mouseDoubleClickEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton) {
    TLineView::mouseDoubleClickEvent(Event);
    return;
  }
  const QPoint Point = Event->position().toPoint();
  const auto [Begin, End] = UnitAt(PosAt(Point));
  FDrag = TDragUnit::Word;
  FDragFrom = Begin;
  FDragTo = End;
  FDragPoint = Point;
  SetSelection(Begin, End);
  // Remembered for mousePressEvent, which takes a press soon after and close by as the third
  // click.
  FDoubleClickTime = QDateTime::currentMSecsSinceEpoch();
  FDoubleClickPoint = Point;
  Event->accept();
}

// Extends the selection to the point in the unit the gesture began with. FDragFrom and FDragTo
// bound the first unit, which stays selected throughout.
void TSourceView::DragTo(QPoint Point) {
  const TTextPos Pos = PosAt(Point);
  switch (FDrag) {
  case TDragUnit::None: return;
  case TDragUnit::Char: SetSelection(FDragFrom, Pos); return;
  case TDragUnit::Word: {
    const auto [Begin, End] = UnitAt(Pos);
    // Going backwards, the anchor moves to the far end of the first word. With "bar"
    // double-clicked in "foo bar baz", dragging into "foo" selects from byte 7 back to 0, dragging
    // into "baz" from 4 to 11.
    if (Pos < FDragFrom)
      SetSelection(FDragTo, Begin);
    else
      SetSelection(FDragFrom, std::max(End, FDragTo));
    return;
  }
  case TDragUnit::Line:
    if (Pos.Line < FDragFrom.Line) {
      SetSelection(FDragTo, {Pos.Line, 0});
    } else {
      const TTextPos End = Pos.Line + 1 < GetLineCount()
                               ? TTextPos{Pos.Line + 1, 0}
                               : TTextPos{Pos.Line, static_cast<std::uint32_t>(LineText(Pos.Line).size())};
      SetSelection(FDragFrom, std::max(End, FDragTo));
    }
    return;
  }
}

void TSourceView::mouseMoveEvent(QMouseEvent* Event) {
  if (FDrag == TDragUnit::None || !(Event->buttons() & Qt::LeftButton)) {
    if (Event->buttons() == Qt::NoButton) HoverAt(Event->position().toPoint(), Event->modifiers());
    TLineView::mouseMoveEvent(Event);
    return;
  }
  FDragPoint = Event->position().toPoint();
  DragTo(FDragPoint);
  const bool Outside = FDragPoint.y() < FMargins.Top ||
                       FDragPoint.y() >= viewport()->height() - FMargins.Bottom ||
                       FDragPoint.x() < FMargins.Left ||
                       FDragPoint.x() >= viewport()->width() - FMargins.Right;
  // Started only when idle, since starting a running QTimer restarts its interval: a steadily
  // moving pointer would keep putting off the next step.
  if (Outside && !FAutoScroll->isActive())
    FAutoScroll->start();
  else if (!Outside)
    FAutoScroll->stop();
  Event->accept();
}

// Works from the last known pointer position, because a pointer held still outside the text sends
// no move events.
void TSourceView::AutoScrollStep() {
  if (FDrag == TDragUnit::None) {
    FAutoScroll->stop();
    return;
  }
  // The farther out the pointer, the faster: one more line per line
  // height (one more column per character width) beyond the edge.
  const auto Speed = [](int Distance, int Unit) { return Unit > 0 ? 1 + Distance / Unit : 1; };
  const int Top = FMargins.Top;
  const int Bottom = viewport()->height() - FMargins.Bottom;
  if (FDragPoint.y() < Top)
    MoveVertTo(FTopLine - Speed(Top - FDragPoint.y(), FLineHeight));
  else if (FDragPoint.y() >= Bottom)
    MoveVertTo(FTopLine + Speed(FDragPoint.y() - Bottom, FLineHeight));
  const int Left = FMargins.Left;
  const int Right = viewport()->width() - FMargins.Right;
  if (FDragPoint.x() < Left)
    MoveHorzTo(FHorzOffset - Speed(Left - FDragPoint.x(), FCharWidth) * FCharWidth);
  else if (FDragPoint.x() >= Right)
    MoveHorzTo(FHorzOffset + Speed(FDragPoint.x() - Right, FCharWidth) * FCharWidth);
  // After scrolling, the same point lies over other text, so the selection has to be extended
  // again.
  DragTo(FDragPoint);
}

void TSourceView::mouseReleaseEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton || FDrag == TDragUnit::None) {
    TLineView::mouseReleaseEvent(Event);
    return;
  }
  FAutoScroll->stop();
  FDrag = TDragUnit::None;
  // PublishPrimary does nothing during a drag, so the final selection is published from here, once
  // FDrag is None.
  FPrimaryUpdate->start();
  Event->accept();
}

void TSourceView::wheelEvent(QWheelEvent* Event) {
  if (!(Event->modifiers() & Qt::ControlModifier)) {
    TLineView::wheelEvent(Event);
    return;
  }
  // Whole notches of 120 eighths of a degree; smaller touchpad steps add up.
  FZoomAngle += Event->angleDelta().y();
  // Division truncates toward zero, so both directions work alike: two turns of 80 give no step,
  // then 160 / 120 = 1 step with 40 left over.
  const int Steps = FZoomAngle / 120;
  FZoomAngle -= Steps * 120;
  if (Steps != 0) emit ZoomRequested(Steps);
  Event->accept();
}
