#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cstdint>

#include "view/SourceView.h"

namespace {

// The view's bars (TScrollInfo) count from Min to Max with a thumb Page
// long; a Qt bar counts thumb positions, so its maximum is the last
// position the thumb's top can take.
void SetScrollInfo(QScrollBar* Bar, const TScrollInfo& Info) {
  Bar->setRange(Info.Min, std::max(Info.Min, Info.Max - Info.Page + 1));
  Bar->setPageStep(Info.Page);
  Bar->setSingleStep(1);
  Bar->setValue(Info.Pos);
}

int ShiftFor(std::int64_t N) {
  int Shift = 0;
  while (N > 32766) {
    ++Shift;
    N /= 2;
  }
  return Shift;
}

// Thumb positions travel as signed 16-bit numbers; shifted back, a
// position may stand for more pixels than an int holds.
std::int64_t ThumbValue(int Pos, int Shift) {
  return static_cast<std::int64_t>(static_cast<std::int16_t>(Pos)) * (std::int64_t(1) << Shift);
}

// One notch of a mouse wheel is 120 eighths of a degree and scrolls three
// lines (or three characters sideways).
constexpr int WheelUnitsPerStep = 120 / 3;

} // namespace

TLineView::TLineView(QWidget* Parent) : QAbstractScrollArea(Parent) {
  setFocusPolicy(Qt::StrongFocus);
  // The paint handler fills every pixel itself.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setAttribute(Qt::WA_NoSystemBackground);
  viewport()->setAutoFillBackground(false);

  QFont Face(QStringLiteral("Courier New"));
  Face.setStyleHint(QFont::TypeWriter);
  Face.setFixedPitch(true);
  setFont(Face);
  MeasureFont();

  connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
          [this](int Action) { BarAction(Qt::Vertical, Action); });
  connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
          [this](int Action) { BarAction(Qt::Horizontal, Action); });
  // The bars are first set when the widget gets its size: the line count
  // is not known while the base is being built.
}

TLineView::~TLineView() = default;

void TLineView::SetColor(TColor Color) {
  if (Color == FColor) return;
  FColor = Color;
  viewport()->update();
}

int TLineView::VisibleLines() const {
  if (FLineHeight == 0) return 0;
  return std::max(0, (viewport()->height() - FMargins.Top - FMargins.Bottom) / FLineHeight);
}

int TLineView::VisibleColumns() const {
  if (FCharWidth == 0) return 0;
  return std::max(0, TextAreaWidth() / FCharWidth);
}

int TLineView::TextAreaWidth() const {
  return viewport()->width() - FMargins.Left - FMargins.Right;
}

void TLineView::MeasureFont() {
  // Measured as the canvas draws it.
  FCanvas.AssignFont(font());
  const QFontMetrics& Metrics = FCanvas.Metrics();
  // The advance of one character: a font's widest glyph is often far wider
  // than anything a fixed-pitch line holds.
  FCharWidth = Metrics.horizontalAdvance(QLatin1Char('0'));
  FLineHeight = Metrics.height() + std::max(0, Metrics.leading());
  viewport()->update();
}

void TLineView::UpdateVertShift() { FVertShift = ShiftFor(GetLineCount()); }

void TLineView::UpdateHorzShift() { FHorzShift = ShiftFor(GetMaxLineLength() * FCharWidth); }

void TLineView::UpdateVertScrollBar() {
  FVertInfo.Min = 0;
  FVertInfo.Max = static_cast<int>(std::max(0, GetLineCount() - 1) >> FVertShift);
  FVertInfo.Pos = FTopLine >> FVertShift;
  FVertInfo.Page = VisibleLines() >> FVertShift;
  SetScrollInfo(verticalScrollBar(), FVertInfo);
}

void TLineView::UpdateHorzScrollBar() {
  // Range and page in the pixels the clamp goes by: the last pixel of the
  // longest line, and the whole text area, so that the thumb at its end
  // shows the last character whole (whole columns and one character less
  // would stop up to a character short).
  const std::int64_t Range = std::max<std::int64_t>(0, GetMaxLineLength() * FCharWidth - 1);
  FHorzInfo.Min = 0;
  FHorzInfo.Max = static_cast<int>(Range >> FHorzShift);
  FHorzInfo.Page = std::max(0, TextAreaWidth()) >> FHorzShift;
  FHorzInfo.Pos = HorzThumbPos(FHorzOffset);
  SetScrollInfo(horizontalScrollBar(), FHorzInfo);
}

int TLineView::HorzThumbPos(std::int64_t Offset) const {
  // The end of the line is the thumb's end, which halving may put a little
  // past the halved offset.
  const int Pos = static_cast<int>(Offset >> FHorzShift);
  if (Offset > 0 && Offset == LastHorzOffset())
    return std::max(Pos, std::max(FHorzInfo.Min, FHorzInfo.Max - FHorzInfo.Page + 1));
  return Pos;
}

bool TLineView::VScroll(int Code, int Pos) {
  int NewTop = 0;
  switch (Code) {
  case SB_LINEUP: NewTop = FTopLine - 1; break;
  case SB_LINEDOWN: NewTop = FTopLine + 1; break;
  case SB_PAGEUP: NewTop = FTopLine - VisibleLines(); break;
  case SB_PAGEDOWN: NewTop = FTopLine + VisibleLines(); break;
  case SB_THUMBTRACK: NewTop = ThumbValue(Pos, FVertShift); break;
  default: return false;
  }
  const int Before = FTopLine;
  MoveVertTo(NewTop);
  return FTopLine != Before;
}

bool TLineView::HScroll(int Code, int Pos) {
  const int W = TextAreaWidth();
  std::int64_t NewOffset = 0;
  switch (Code) {
  case SB_LINELEFT: NewOffset = FHorzOffset - FCharWidth; break;
  case SB_LINERIGHT: NewOffset = FHorzOffset + FCharWidth; break;
  case SB_PAGELEFT: NewOffset = FHorzOffset - W; break;
  case SB_PAGERIGHT: NewOffset = FHorzOffset + W; break;
  case SB_THUMBTRACK:
    // The thumb's last position is the end of the line, whatever the
    // halving of the bar's values rounded away.
    NewOffset = static_cast<std::int16_t>(Pos) >= horizontalScrollBar()->maximum() &&
                        horizontalScrollBar()->maximum() > 0
                    ? LastHorzOffset()
                    : ThumbValue(Pos, FHorzShift);
    break;
  default: return false;
  }
  const std::int64_t Before = FHorzOffset;
  MoveHorzTo(NewOffset);
  return FHorzOffset != Before;
}

void TLineView::MoveVertTo(int NewTop) {
  const int Last = GetLineCount() - VisibleLines();
  if (NewTop < 0)
    NewTop = 0;
  else if (NewTop > Last)
    NewTop = std::max(0, Last);
  if (NewTop != FTopLine) ScrollVert(FTopLine, NewTop);
}

std::int64_t TLineView::LastHorzOffset() const {
  return std::max<std::int64_t>(0, GetMaxLineLength() * FCharWidth - TextAreaWidth());
}

void TLineView::MoveHorzTo(std::int64_t NewOffset) {
  NewOffset = std::clamp<std::int64_t>(NewOffset, 0, LastHorzOffset());
  if (NewOffset != FHorzOffset) ScrollHorz(FHorzOffset, NewOffset);
}

void TLineView::ScrollVert(int OldTop, int NewTop) {
  FTopLine = NewTop;
  FVertInfo.Pos = NewTop >> FVertShift;
  verticalScrollBar()->setValue(FVertInfo.Pos);
  // With a gutter painter the line numbers move with the text.
  const QRect Area(QPoint(FOnPaintGutter ? 0 : FMargins.Left, FMargins.Top),
                   QPoint(viewport()->width() - FMargins.Right - 1,
                          viewport()->height() - FMargins.Bottom - 1));
  if (Area.isValid())
    viewport()->scroll(0, (OldTop - NewTop) * FLineHeight, Area);
  emit Scrolled();
}

void TLineView::ScrollHorz(std::int64_t OldOffset, std::int64_t NewOffset) {
  FHorzOffset = NewOffset;
  FHorzInfo.Pos = HorzThumbPos(NewOffset);
  horizontalScrollBar()->setValue(FHorzInfo.Pos);
  // The gutter never moves sideways.
  const QRect Area(QPoint(FMargins.Left, FMargins.Top),
                   QPoint(viewport()->width() - FMargins.Right - 1,
                          viewport()->height() - FMargins.Bottom - 1));
  // A jump of more than the area keeps no pixel: repaint it whole (and keep
  // the distance, which may exceed an int, out of the scroll call).
  const std::int64_t Dx = OldOffset - NewOffset;
  if (Area.isValid()) {
    if (Dx <= -Area.width() || Dx >= Area.width())
      viewport()->update(Area);
    else
      viewport()->scroll(static_cast<int>(Dx), 0, Area);
  }
  emit Scrolled();
}

void TLineView::ResetView() {
  FHorzOffset = 0;
  FTopLine = 0;
  UpdateVertScrollBar();
  UpdateHorzScrollBar();
  viewport()->update();
  emit Scrolled();
}

void TLineView::BarAction(Qt::Orientation Orientation, int Action) {
  const bool Vertical = Orientation == Qt::Vertical;
  QScrollBar* Bar = Vertical ? verticalScrollBar() : horizontalScrollBar();
  int Code = -1;
  switch (Action) {
  case QAbstractSlider::SliderSingleStepSub: Code = SB_LINEUP; break;
  case QAbstractSlider::SliderSingleStepAdd: Code = SB_LINEDOWN; break;
  case QAbstractSlider::SliderPageStepSub: Code = SB_PAGEUP; break;
  case QAbstractSlider::SliderPageStepAdd: Code = SB_PAGEDOWN; break;
  case QAbstractSlider::SliderMove: Code = SB_THUMBTRACK; break;
  case QAbstractSlider::SliderToMinimum: Code = SB_TOP; break;
  case QAbstractSlider::SliderToMaximum: Code = SB_BOTTOM; break;
  default: break;
  }
  const int Pos = Bar->sliderPosition();
  if (Vertical)
    VScroll(Code, Pos);
  else
    HScroll(Code, Pos);
  // The bar would otherwise go on to the position it computed itself.
  Bar->setSliderPosition(Vertical ? FVertInfo.Pos : FHorzInfo.Pos);
}

void TLineView::scrollContentsBy(int, int) {}

void TLineView::changeEvent(QEvent* Event) {
  QAbstractScrollArea::changeEvent(Event);
  if (Event->type() == QEvent::FontChange) MeasureFont();
}

void TLineView::resizeEvent(QResizeEvent* Event) {
  QAbstractScrollArea::resizeEvent(Event);
  UpdateVertScrollBar();
  UpdateHorzScrollBar();
}

void TLineView::paintEvent(QPaintEvent* Event) {
  QPainter Painter(viewport());
  FCanvas.Attach(&Painter);
  struct TDetach {
    TCanvas& Canvas;
    ~TDetach() { Canvas.Detach(); }
  } Detach{FCanvas};

  const QRect Update = Event->rect();
  const TRect UpdateRect{Update.left(), Update.top(), Update.left() + Update.width(),
                         Update.top() + Update.height()};
  FCanvas.BrushColor = FColor;
  FCanvas.FillRect(UpdateRect);
  if (FLineHeight == 0) return;

  // The top margin is not subtracted before dividing; the extra line above
  // makes up for it.
  const int First = std::max(0, UpdateRect.Top / FLineHeight + FTopLine - 1);
  const int Last = std::min(GetLineCount() - 1, UpdateRect.Bottom / FLineHeight + FTopLine);
  for (int Line = First; Line <= Last; ++Line) {
    const int Y = (Line - FTopLine) * FLineHeight + FMargins.Top;
    PaintLine(Line, FMargins.Left - FHorzOffset, Y);
    // After the text, so that the gutter hides text scrolled to its left.
    if (FOnPaintGutter) FOnPaintGutter(this, Line, TRect{0, Y, FMargins.Left, Y + FLineHeight});
  }

  // The bands hide what the lines drew into the margins.
  const TRect Client{0, 0, viewport()->width(), viewport()->height()};
  FCanvas.BrushColor = FColor;
  if (!FOnPaintGutter)
    FCanvas.FillRect({Client.Left, Client.Top, Client.Left + FMargins.Left, Client.Bottom});
  FCanvas.FillRect({Client.Left, Client.Top, Client.Right, Client.Top + FMargins.Top});
  FCanvas.FillRect({Client.Left, Client.Bottom - FMargins.Bottom, Client.Right, Client.Bottom});
  FCanvas.FillRect({Client.Right - FMargins.Right, Client.Top, Client.Right, Client.Bottom});
}

void TLineView::keyPressEvent(QKeyEvent* Event) {
  int Key = Event->key();
  if (OnKeyDown) OnKeyDown(this, Key, Event->modifiers());
  // Modifiers are ignored: Ctrl+Home acts as Home.
  switch (Key) {
  case Qt::Key_PageUp: VScroll(SB_PAGEUP); break;
  case Qt::Key_PageDown: VScroll(SB_PAGEDOWN); break;
  case Qt::Key_End: VScroll(SB_THUMBTRACK, 0x7FFF); break;
  case Qt::Key_Home: VScroll(SB_THUMBTRACK, 0); break;
  case Qt::Key_Left: HScroll(SB_LINELEFT); break;
  case Qt::Key_Up: VScroll(SB_LINEUP); break;
  case Qt::Key_Right: HScroll(SB_LINERIGHT); break;
  case Qt::Key_Down: VScroll(SB_LINEDOWN); break;
  default: Event->ignore(); return;
  }
  Event->accept();
}

void TLineView::mousePressEvent(QMouseEvent* Event) {
  QAbstractScrollArea::mousePressEvent(Event);
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
}

void TLineView::wheelEvent(QWheelEvent* Event) {
  QPoint Pixels = Event->pixelDelta();
  QPoint Angle = Event->angleDelta();
  // Shift turns a plain wheel sideways; a tilting wheel or a touchpad
  // already reports a horizontal part.
  if ((Event->modifiers() & Qt::ShiftModifier) && Angle.x() == 0 && Pixels.x() == 0) {
    Angle = QPoint(Angle.y(), 0);
    Pixels = QPoint(Pixels.y(), 0);
  }
  int Lines = 0;
  int Columns = 0;
  int PixelsRight = 0;
  if (!Pixels.isNull()) {
    // A touchpad: its pixels add up to whole lines; sideways they are
    // pixels already.
    FWheelPixelsV += Pixels.y();
    if (FLineHeight > 0) {
      Lines = FWheelPixelsV / FLineHeight;
      FWheelPixelsV -= Lines * FLineHeight;
    }
    PixelsRight = -Pixels.x();
  } else {
    FWheelAngleV += Angle.y();
    FWheelAngleH += Angle.x();
    Lines = FWheelAngleV / WheelUnitsPerStep;
    FWheelAngleV -= Lines * WheelUnitsPerStep;
    Columns = FWheelAngleH / WheelUnitsPerStep;
    FWheelAngleH -= Columns * WheelUnitsPerStep;
  }
  // A positive delta turns the wheel away from the user: the text moves
  // down, the view up.
  if (Lines != 0) MoveVertTo(FTopLine - Lines);
  if (Columns != 0) MoveHorzTo(FHorzOffset - static_cast<std::int64_t>(Columns) * FCharWidth);
  if (PixelsRight != 0) MoveHorzTo(FHorzOffset + PixelsRight);
  Event->accept();
}
