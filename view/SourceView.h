#pragma once
// The highlighted line view: a read-only scrolling widget that shows lines
// made of formatted runs, with an optional line-number gutter.
//
// TLineView scrolls whole lines vertically (FTopLine) and pixels
// horizontally (FHorzOffset), assuming a fixed-pitch font. The scroll bars
// work in a 16-bit scroll-code model: bar values are halved
// (FVertShift, FHorzShift times) until the largest fits in 32766, every bar
// action arrives as a scroll code (line, page, thumb track) and all codes,
// keys and wheel steps go through the same clamping.
//
// TSourceView keeps its runs compactly: each run is its length and a style
// index, starting where the run before it in its line ends, and each line
// is the index of its first run (view/RunList.h).
// The text is either its own growing buffer, which AddFmtBlock appends to
// (lines back to back), or a document's bytes, shared with it (SetSource:
// lines where the document has them, breaks between them). A shared
// document's lines may be shown before they hold runs: such a line is drawn
// in the first style until its runs come, in order from the top. Text is
// 8-bit; it is drawn as UTF-8 when every byte added so far (every byte of a
// shared document) forms valid UTF-8, else as Windows-1252; a character whose
// bytes were added as several runs is drawn whole, in the style of the run
// where it starts. Tabs are drawn as blanks to the next multiple of 8 columns
// and line lengths are counted in those columns.
//
// The view is read-only but selectable: a selection runs between two text
// positions (line, byte), set by the mouse, Shift with the scroll keys or
// the owner, and painted in the palette's highlight colors; the X11 primary
// selection follows it. The owner may also give it matches to paint. Its
// moving end is the caret: a click puts it there, and Home / End move it to
// its line's start / end (with Ctrl to the document's), scrolling it into
// sight.

#include <QAbstractScrollArea>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "styles/TokenStyles.h"
#include "tokenizer/SourceText.h"
#include "tokenizer/Utf8.h"
#include "view/Canvas.h"
#include "view/LineColumns.h"
#include "view/RunList.h"

// Scroll codes: what a user's action on a scroll bar asks for.
enum TScrollCode : int {
  SB_LINEUP = 0,
  SB_LINELEFT = 0,
  SB_LINEDOWN = 1,
  SB_LINERIGHT = 1,
  SB_PAGEUP = 2,
  SB_PAGELEFT = 2,
  SB_PAGEDOWN = 3,
  SB_PAGERIGHT = 3,
  SB_THUMBPOSITION = 4,
  SB_THUMBTRACK = 5,
  SB_TOP = 6,
  SB_BOTTOM = 7,
  SB_ENDSCROLL = 8,
};

// What was last sent to one scroll bar, in the view's own form: Max is the
// last line (or pixel) index, Page the part shown. The Qt bar gets
// range 0..max(0, Max - Page + 1), page step Page and value Pos.
struct TScrollInfo {
  int Min = 0;
  int Max = 0;
  int Page = 0;
  int Pos = 0;
};

class TLineView : public QAbstractScrollArea {
  Q_OBJECT
public:
  // Paints the gutter cell Rect (x from 0 to the left margin) of one line.
  using TPaintGutterEvent =
      std::function<void(TLineView* Sender, int LineIndex, const TRect& Rect)>;
  // Called first on every key press; may change Key (a Qt::Key value).
  using TKeyEvent =
      std::function<void(TLineView* Sender, int& Key, Qt::KeyboardModifiers Shift)>;

  explicit TLineView(QWidget* Parent = nullptr);
  ~TLineView() override;

  // Scrolls to the first line and column, updates both bars and repaints.
  void ResetView();

  // The color of everything no run covers (and of the gutter); clWhite at
  // creation. Setting it repaints.
  TColor Color() const { return FColor; }
  void SetColor(TColor Color);

  // The scroll position: first line shown, pixels scrolled out on the left.
  int TopLine() const { return FTopLine; }
  // Pixels: a line of hundreds of millions of columns is wider than an int.
  std::int64_t HorzOffset() const { return FHorzOffset; }
  int LineHeight() const { return FLineHeight; }
  int CharWidth() const { return FCharWidth; }
  int VertShift() const { return FVertShift; }
  int HorzShift() const { return FHorzShift; }
  // Blank bands around the text area; the left one is the gutter.
  const TRect& Margins() const { return FMargins; }
  // Whole lines / characters that fit in the text area; 0 before the font
  // has been measured.
  int VisibleLines() const;
  int VisibleColumns() const;
  const TScrollInfo& VertScrollInfo() const { return FVertInfo; }
  const TScrollInfo& HorzScrollInfo() const { return FHorzInfo; }

  // The scroll-bar message handlers, also run by the keys and the bars:
  // Pos is the thumb position of SB_THUMBTRACK (taken as a signed 16-bit
  // number). Unknown codes are ignored. Returns whether the view moved.
  bool VScroll(int Code, int Pos = 0);
  bool HScroll(int Code, int Pos = 0);

  virtual int GetLineCount() const = 0;
  // Length of the longest line in characters (columns); 64 bits, since a
  // line of tabs counts eight columns a byte.
  virtual std::int64_t GetMaxLineLength() const = 0;

  TKeyEvent OnKeyDown;

signals:
  // The top line or the horizontal offset changed.
  void Scrolled();

protected:
  // Paints line LineIndex on FCanvas, its text starting at viewport x X and
  // its top at viewport y Y.
  virtual void PaintLine(int LineIndex, std::int64_t X, int Y) = 0;

  void UpdateVertShift();
  void UpdateHorzShift();
  void UpdateVertScrollBar();
  void UpdateHorzScrollBar();
  void ScrollVert(int OldTop, int NewTop);
  void ScrollHorz(std::int64_t OldOffset, std::int64_t NewOffset);

  void changeEvent(QEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  // The bars' own value changes are ignored: every move goes through
  // VScroll/HScroll, which scroll the viewport themselves.
  void scrollContentsBy(int Dx, int Dy) override;

  TCanvas FCanvas;
  int FLineHeight = 0;
  int FCharWidth = 0;
  std::int64_t FHorzOffset = 0;
  int FTopLine = 0;
  TRect FMargins{10, 5, 5, 5};
  int FHorzShift = 0;
  int FVertShift = 0;
  TPaintGutterEvent FOnPaintGutter;

  // Move to NewTop / NewOffset, clamped as the scroll codes clamp.
  void MoveVertTo(int NewTop);
  void MoveHorzTo(std::int64_t NewOffset);
  // The largest offset: the longest line's last pixel at the text area's
  // right edge.
  std::int64_t LastHorzOffset() const;
  // The bar position that shows Offset.
  int HorzThumbPos(std::int64_t Offset) const;
  int TextAreaWidth() const;

private:
  void MeasureFont();
  void BarAction(Qt::Orientation Orientation, int Action);

  TColor FColor = clWhite;
  TScrollInfo FVertInfo;
  TScrollInfo FHorzInfo;
  // Wheel deltas not yet turned into whole steps (eighths of a degree or
  // pixels), per direction.
  int FWheelAngleV = 0;
  int FWheelAngleH = 0;
  int FWheelPixelsV = 0;
};

// A place in the text: a line (from 0) and a byte of it, on a character
// boundary; Byte equal to the line's length is its end.
struct TTextPos {
  int Line = 0;
  std::uint32_t Byte = 0;
  friend auto operator<=>(const TTextPos&, const TTextPos&) = default;
};

// One formatted run as the store reports it. Text views the store's own
// buffer, valid until the next AddFmtBlock, EndLine or Clear, or a shared
// document's bytes, valid until the next Clear or SetSource.
struct TFmtBlock {
  std::string_view Text;
  std::int32_t TextLen = 0;
  TColor FgColor = clBlack;
  TColor BkColor = clWhite;
  bool Bold = false;
  bool Italic = false;
  bool EndOfLine = false;
};

class QTimer;

// Behind the matches the view is given, under black text: a yellow that
// stands out on light and dark palettes alike.
inline constexpr TColor MatchColor = 0x00D7FF;

class TSourceView : public TLineView {
  Q_OBJECT
public:
  explicit TSourceView(QWidget* Parent = nullptr);
  ~TSourceView() override;

  // Drops every run and line; keeps the scroll position, does not repaint.
  void Clear();
  // Appends a run to the current line, opening a new line first if the
  // last one is closed. Empty text is stored like any other.
  void AddFmtBlock(std::string_view Text, TColor FgColor, TColor BkColor, bool Bold,
                   bool Italic);
  // Closes the current line; a line with no run gets an empty filler run
  // (clBlack on clWindow, plain).
  void EndLine();
  // Room for at least TextBytes more bytes of text and Lines more lines;
  // a hint only, nothing changes but the speed of the appends.
  void Reserve(std::size_t TextBytes, std::size_t Lines);
  // Gives back room reserved but not used; the content stays as it is.
  void Compact();

  // Clears the view and shows Source's lines over its own bytes, shared,
  // not copied: every line counts, and is drawn in Styles' default style,
  // at once; AddRun and EndLine then give the lines their runs, one line
  // after the other from the top (HighlightedLines of them so far). Styles
  // take style indexes 0 to StyleCount - 1, in the table's order. The
  // longest line and the encoding are the whole document's from the start.
  // An empty Source gives no lines and leaves the store as Clear does,
  // for AddFmtBlock and EndLine; a Source without a line table is copied
  // once to get one.
  void SetSource(TSourceText Source, const TStyleTable& Styles);
  // Appends the next Length bytes of the current line of the shared
  // document as a run in style index Style; EndLine closes the line. The
  // runs of a line must cover it exactly. Inline but for a line's first
  // run: a fill adds millions (view_bench BM_Fill).
  void AddRun(std::uint32_t Length, std::uint8_t Style) {
    if (!FLineOpen || FRuns.size() >= MaxRuns) [[unlikely]]
      return AddFirstRun(Length, Style);
    FRuns.push_back(Length, Style);
  }
  // Lines that hold their runs: all of them unless a shared document is
  // still being filled.
  int HighlightedLines() const { return static_cast<int>(FLineStarts.size()); }

  // Work that fills the view from the event loop a slice at a time: each
  // call of Step adds what it can in a moment and returns whether more
  // remains. The lines it adds are repainted where they are shown. Clear,
  // SetSource and another SetBackgroundFill drop the work left.
  void SetBackgroundFill(std::function<bool()> Step);
  bool Filling() const { return static_cast<bool>(FFillStep); }

  int GetLineCount() const override;
  std::int64_t GetMaxLineLength() const override;

  // Gutter width for the current line count when numbers are shown.
  void UpdateGutterWidth();
  bool ShowLineNums() const { return FShowLineNums; }
  void SetShowLineNums(bool Value);

  // Read access to the store.
  int BlockCount() const { return static_cast<int>(FRuns.size()); }
  TFmtBlock Block(int Index) const;
  // Index of the first run of line Line (0-based, below HighlightedLines).
  int LineStart(int Line) const { return static_cast<int>(FLineStarts[static_cast<std::size_t>(Line)]); }
  // Whether the text is drawn as UTF-8 (else as Windows-1252).
  bool IsUtf8() const;
  // Whether a line of UTF-8 text holds a bidirectional or invisible
  // character (tokenizer/HiddenChars.h); with marks on (the default), each
  // is drawn as its mark, "<U+202E>", in a box of its own colors
  // (styles/HiddenMarkStyle.h), and takes the mark's columns.
  bool HasHiddenChars() const { return FHidden && IsUtf8(); }
  bool ShowHiddenMarks() const { return FShowHiddenMarks; }
  void SetShowHiddenMarks(bool Value);
  // How the lines' bytes take columns as they are drawn now
  // (view/LineColumns.h).
  TTextLayout Layout() const;
  // Bytes held by the store's buffers (capacity, not just size).
  std::size_t MemoryBytes() const;

  // The bytes of every line, in order: back to back, or a shared
  // document's whole text with its breaks between them. Line Line starts at
  // LineOffset(Line) and holds LineText(Line); LineOffset(GetLineCount()) is
  // the end.
  std::string_view Text() const { return FBytes; }
  std::uint32_t LineOffset(int Line) const;
  std::string_view LineText(int Line) const;
  // LineOffset of every line, in order.
  std::vector<std::uint32_t> LineOffsets() const;
  // The position of byte Offset of Text(); Offset at most Text().size().
  TTextPos PosOfOffset(std::uint32_t Offset) const;
  std::uint32_t OffsetOf(TTextPos Pos) const { return LineOffset(Pos.Line) + Pos.Byte; }

  // The selection runs from the anchor to the moving end (either may come
  // first); it is empty when they are equal. Positions are clamped to the
  // text and to character boundaries. Setting it repaints and emits
  // SelectionChanged.
  TTextPos SelAnchor() const { return FAnchor; }
  TTextPos SelCaret() const { return FCaret; }
  bool HasSelection() const { return FAnchor != FCaret; }
  TTextPos SelStart() const { return std::min(FAnchor, FCaret); }
  TTextPos SelEnd() const { return std::max(FAnchor, FCaret); }
  void SetSelection(TTextPos Anchor, TTextPos Caret);
  void SelectAll();
  void ClearSelection() { SetSelection(FCaret, FCaret); }
  // Line Line with its break (the last line up to its end).
  void SelectLine(int Line);

  // The character boundary nearest to viewport point Point: lines above the
  // first give (0, 0), below the last the end of the text; x left of the
  // text the line's start, right of it its end.
  TTextPos PosAt(QPoint Point) const;
  // Scrolls as little as needed to show Pos with ContextLines lines above
  // and below it and ContextColumns columns beside it.
  void EnsureVisible(TTextPos Pos, int ContextLines = 0, int ContextColumns = 0);
  // Scrolls so that Line is about a third from the top.
  void ScrollLineToThird(int Line);
  // Scrolls to top line TopLine and HorzOffset pixels, clamped as the
  // scroll codes clamp: a reader's place taken back after a refill.
  void ScrollTo(int TopLine, std::int64_t HorzOffset);

  // Matches to paint, as offsets into Text(), ascending, each Length bytes.
  void SetMatches(std::vector<std::uint32_t> Offsets, std::uint32_t Length);
  const std::vector<std::uint32_t>& Matches() const { return FMatches; }
  std::uint32_t MatchLength() const { return FMatchLength; }

  // Another font (a zoom step, or a face): the top line and the first
  // column shown stay, the gutter and the scroll ranges follow.
  void ApplyFont(const QFont& Font);

  // Marks drawn over the text without changing its colours: a box around a
  // block word or bracket and its pair, a thinner one around each
  // occurrence of the word under the caret, and an underline under the
  // name a Ctrl+click would follow. Offsets into Text(), each mark within
  // one line; any order. Setting them repaints.
  enum class TTextMarkKind : std::uint8_t { Pair, Occurrence, Link };
  struct TTextMark {
    std::uint32_t Offset = 0;
    std::uint32_t Length = 0;
    TTextMarkKind Kind = TTextMarkKind::Occurrence;
    friend bool operator==(const TTextMark&, const TTextMark&) = default;
  };
  void SetTextMarks(std::vector<TTextMark> Marks);
  const std::vector<TTextMark>& TextMarks() const { return FTextMarks; }
  // The style index (as SetSource numbers them) of the run holding byte
  // Offset of Text(); -1 where the line has no runs yet.
  int StyleIndexAt(std::uint32_t Offset) const;

signals:
  void SelectionChanged();
  // Ctrl + wheel: Steps notches away from the user (zoom in) or, negative,
  // toward the user.
  void ZoomRequested(int Steps);
  // A click with Ctrl held, at Pos: follow the name there. The selection
  // is left as it was.
  void FollowRequested(TTextPos Pos);
  // The pointer moved over Pos with Ctrl held (Hovering), or Ctrl or the
  // pointer left (not Hovering): the owner marks or unmarks the name there.
  void LinkHover(TTextPos Pos, bool Hovering);
  // The mouse's back (Steps -1) or forward (+1) side button.
  void HistoryRequested(int Steps);

protected:
  void PaintLine(int LineIndex, std::int64_t X, int Y) override;
  void PaintLineText(int LineIndex, std::int64_t X, int Y);
  // A bar at the caret, two pixels wide, while the view has the focus and
  // no selection, once a click or a key has put the caret somewhere.
  bool CaretShown() const;
  void PaintCaret(std::int64_t X, int Y);
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  void PaintGutter(TLineView* Sender, int LineIndex, const TRect& Rect);

  void keyPressEvent(QKeyEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;
  void leaveEvent(QEvent* Event) override;

private:
  void PaintTextMarks(int LineIndex, std::int64_t X, int Y);
  void HoverAt(QPoint Point, Qt::KeyboardModifiers Modifiers);
  struct TRunStyle {
    TColor FgColor;
    TColor BkColor;
    bool Bold;
    bool Italic;
    friend bool operator==(const TRunStyle&, const TRunStyle&) = default;
  };
  struct TRunStyleHash {
    std::size_t operator()(const TRunStyle& S) const noexcept;
  };
  std::uint32_t InternStyle(const TRunStyle& Style);
  std::uint32_t LookUpStyle(const TRunStyle& Style, std::uint64_t Colors, std::uint8_t Type);
  void ClearStyles();
  // Where line Line's runs end in FRuns, and where its bytes end in the text.
  std::size_t LineRunsEnd(int Line) const;
  std::uint32_t LineEnd(int Line) const;
  // Whether line Line holds all its runs: its last run then ends where the
  // line does, whatever its length says.
  bool LineClosed(int Line) const;
  // AddRun when the line is still to be opened or the runs are too many.
  void AddFirstRun(std::uint32_t Length, std::uint8_t Style);
  static constexpr std::size_t MaxRuns = 0x7FFFFFFF;
  void FillStep();
  void ScanText(std::string_view Bytes);
  void InitSelection();
  TTextPos Clamped(TTextPos Pos) const;
  // What Shift + a scroll key makes of the moving end; nullopt for another key.
  std::optional<TTextPos> CaretAfterKey(int Key, Qt::KeyboardModifiers Modifiers) const;
  // The word, run of blanks or single character at Pos.
  std::pair<TTextPos, TTextPos> UnitAt(TTextPos Pos) const;
  void DragTo(QPoint Point);
  void AutoScrollStep();
  void PublishPrimary();

  // The selection and the way a drag extends it: by characters, words
  // (after a double click) or lines (after a triple click), from the unit
  // [FDragFrom, FDragTo) first picked.
  enum class TDragUnit { None, Char, Word, Line };
  TTextPos FAnchor;
  TTextPos FCaret;
  // A click or a caret key has put the caret where the reader looks.
  bool FCaretPlaced = false;
  TDragUnit FDrag = TDragUnit::None;
  TTextPos FDragFrom;
  TTextPos FDragTo;
  QPoint FDragPoint;
  QTimer* FAutoScroll = nullptr;
  QTimer* FPrimaryUpdate = nullptr;
  // When and where the last double click was: a press soon after, near it,
  // is a triple click.
  qint64 FDoubleClickTime = 0;
  QPoint FDoubleClickPoint;
  int FZoomAngle = 0;
  std::vector<std::uint32_t> FMatches;
  std::uint32_t FMatchLength = 0;
  std::vector<TTextMark> FTextMarks;  // sorted by offset
  bool FHovering = false;

  bool FShowLineNums = false;
  bool FShowHiddenMarks = true;
  // A hidden character was added (or the shared document holds one).
  bool FHidden = false;
  // The line being filled holds a byte that may start one.
  bool FLineMayHide = false;
  // Longest closed line in columns, counted as Windows-1252, as UTF-8 and
  // as UTF-8 with marks; GetMaxLineLength picks by Layout.
  std::int64_t FLongestLine = 0;
  std::int64_t FLongestLineUtf8 = 0;
  std::int64_t FLongestLineMarked = 0;
  // Columns of the line being filled, counted the same two ways.
  std::int64_t FLineColumns = 0;
  std::int64_t FLineColumnsUtf8 = 0;
  // The last run does not end its line (false when there is no run).
  bool FLineOpen = false;
  TLineRunStarts FLineStarts;
  TRunList FRuns;
  // The store's own text, which AddFmtBlock fills, and where each of its
  // lines starts; both empty while a document is shared.
  std::string FText;
  std::vector<std::uint32_t> FTextLineStarts;
  // The shared document (no lines when there is none) and its line table.
  TSourceText FSource;
  const TLineSpan* FSpans = nullptr;
  // The text the lines lie in: FText or the shared document's bytes.
  std::string_view FBytes;
  // Every style index in use.
  std::vector<TRunStyle> FStyles;
  // FStyles packed for a quick compare: both colors in one word, the type
  // (bit 0 bold, bit 1 italic) in a byte.
  std::vector<std::uint64_t> FStyleColors;
  std::vector<std::uint8_t> FStyleTypes;
  // Direct-mapped cache in front of the hash index, by a hash of the packed
  // style; an entry holds its style index + 1, 0 when empty.
  static constexpr unsigned StyleCacheBits = 6;
  std::array<std::uint32_t, std::size_t(1) << StyleCacheBits> FStyleCache{};
  std::unordered_map<TRunStyle, std::uint32_t, TRunStyleHash> FStyleIndex;
  // Running UTF-8 check over every byte added since Clear, broken at each
  // line's end.
  TUtf8Check FUtf8;
  // Reused while painting a line.
  QString FPaintText;
  std::function<bool()> FFillStep;
  QTimer* FFillTimer = nullptr;
};
