#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "view/SourceView.h"
#include "view/PlatformColors.h"

#include "styles/HiddenMarkStyle.h"
#include "tokenizer/HiddenChars.h"
#include "tokenizer/DocumentCharacters.h"
#include "view/LineColumns.h"

namespace {

// Bytes decoded, measured and drawn at a time within one run.
constexpr std::size_t PaintPieceBytes = 256;
constexpr TColor GutterGray = 0xEEEEEE;
constexpr TColor clGray = 0x808080;
constexpr TColor MatchBack = MatchColor;
constexpr TColor MatchText = clBlack;

// The number box, its digits and the two bevel lines at its right edge.
struct TGutterColors {
  TColor Box;
  TColor Digits;
  TColor Light;
  TColor Shadow;
};

// On a light palette the box keeps its fixed light gray with digits in the
// text color; on a dark one light gray under light digits would be
// unreadable, so box, digits and bevel all come from the palette.
TGutterColors GutterColorsFor(const QPalette& Palette) {
  if (!IsDarkPalette(Palette)) return {GutterGray, clWindowText, clWhite, clGray};
  return {FromQColor(Palette.color(QPalette::Window)), FromQColor(Palette.color(QPalette::WindowText)),
          FromQColor(Palette.color(QPalette::Light)), FromQColor(Palette.color(QPalette::Dark))};
}

bool IsContinuation(unsigned char Byte) { return IsUtf8Continuation(Byte); }

void AppendBlanks(QString& Text, std::int64_t& Column) {
  const std::int64_t Next = (Column / TabSize + 1) * TabSize;
  Text.append(QString(static_cast<qsizetype>(Next - Column), QLatin1Char(' ')));
  Column = Next;
}

// Decodes Bytes into Text, expanding tabs from Column on. Utf8 bytes must be
// whole, valid characters.
void Decode(std::string_view Bytes, bool Utf8, QString& Text, std::int64_t& Column) {
  const auto* P = reinterpret_cast<const unsigned char*>(Bytes.data());
  const auto* End = P + Bytes.size();
  while (P < End) {
    const unsigned char Byte = *P;
    if (Byte == '\t') {
      AppendBlanks(Text, Column);
      ++P;
      continue;
    }
    ++Column;
    if (!Utf8 || Byte < 0x80) {
      Text.append(QChar(Cp1252ToUtf16(Byte)));
      ++P;
      continue;
    }
    int Need = Byte >= 0xF0 ? 3 : Byte >= 0xE0 ? 2 : 1;
    char32_t Code = Byte & (0x3F >> Need);
    ++P;
    for (; Need > 0 && P < End; --Need, ++P) Code = (Code << 6) | (*P & 0x3F);
    if (Code >= 0x10000) {
      Text.append(QChar(QChar::highSurrogate(Code)));
      Text.append(QChar(QChar::lowSurrogate(Code)));
    } else {
      Text.append(QChar(char16_t(Code)));
    }
  }
}

} // namespace

std::size_t TSourceView::TRunStyleHash::operator()(const TRunStyle& S) const noexcept {
  const std::uint64_t Key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(S.FgColor)) << 32) ^
                            static_cast<std::uint32_t>(S.BkColor) ^
                            (static_cast<std::uint64_t>(S.Bold) << 62) ^
                            (static_cast<std::uint64_t>(S.Italic) << 63);
  return std::hash<std::uint64_t>()(Key);
}

TSourceView::TSourceView(QWidget* Parent) : TLineView(Parent) {
  FOnPaintGutter = [this](TLineView* Sender, int LineIndex, const TRect& Rect) {
    PaintGutter(Sender, LineIndex, Rect);
  };
  InitSelection();
}

TSourceView::~TSourceView() = default;

void TSourceView::Clear() {
  FFillStep = nullptr;
  if (FFillTimer) FFillTimer->stop();
  // Give the memory back: the next document may be far smaller.
  FLineStarts.clear();
  FRuns.clear();
  std::string().swap(FText);
  std::vector<std::uint32_t>().swap(FTextLineStarts);
  FSource = TSourceText();
  FSpans = nullptr;
  FBytes = {};
  ClearStyles();
  FLongestLine = 0;
  FLongestLineUtf8 = 0;
  FLongestLineMarked = 0;
  FHidden = false;
  FLineMayHide = false;
  FLineColumns = 0;
  FLineColumnsUtf8 = 0;
  FLineOpen = false;
  FUtf8 = {};
  FAnchor = FCaret = TTextPos{};
  FCaretPlaced = false;
  FDrag = TDragUnit::None;
  FMatches.clear();
  FMatchLength = 0;
  UpdateHorzShift();
  UpdateVertShift();
}

void TSourceView::Reserve(std::size_t TextBytes, std::size_t Lines) {
  if (FSpans) return; // a shared document's room is known already
  FText.reserve(FText.size() + TextBytes);
  FBytes = FText;
  FLineStarts.reserve(FLineStarts.size() + Lines);
  FTextLineStarts.reserve(FTextLineStarts.size() + Lines);
}

void TSourceView::Compact() {
  // Only a large surplus is worth the copy.
  const auto Shrink = [](auto& Container) {
    if (Container.capacity() - Container.size() > Container.size() / 8) Container.shrink_to_fit();
  };
  Shrink(FText);
  if (!FSpans) FBytes = FText;
  Shrink(FTextLineStarts);
  FLineStarts.shrink_to_fit();
}

void TSourceView::ClearStyles() {
  std::vector<TRunStyle>().swap(FStyles);
  std::vector<std::uint64_t>().swap(FStyleColors);
  std::vector<std::uint8_t>().swap(FStyleTypes);
  FStyleCache.fill(0);
  decltype(FStyleIndex)().swap(FStyleIndex);
}

void TSourceView::SetSource(TSourceText Source, const TStyleTable& Styles) {
  Clear();
  // Style index i is the table's style i, even where two of them look
  // alike; the look-up for AddFmtBlock finds the first of those.
  for (const TTokenStyle& Style : Styles) {
    const TRunStyle Run{Style.FgColor, Style.BkColor, Style.Bold, Style.Italic};
    const auto Index = static_cast<std::uint32_t>(FStyles.size());
    FStyles.push_back(Run);
    FStyleColors.push_back((static_cast<std::uint64_t>(static_cast<std::uint32_t>(Run.FgColor)) << 32) |
                           static_cast<std::uint32_t>(Run.BkColor));
    FStyleTypes.push_back(static_cast<std::uint8_t>((Run.Bold ? 1 : 0) | (Run.Italic ? 2 : 0)));
    FStyleIndex.emplace(Run, Index);
  }
  if (Source.Empty()) return;
  if (!Source.HasLineTable())
    Source = TSourceText::FromText({Source.Data(), Source.Size()}).WithSyntax(Source.Syntax()).WithDialect(Source.Dialect());
  if (Source.LineCount() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw std::length_error("The document has too many lines for the line view.");
  FSource = std::move(Source);
  FSpans = FSource.Spans();
  FBytes = std::string_view(FSource.Data(), FSource.Size());
  FLineStarts.reserve(FSource.LineCount());
  const TLineWidths Widths = LongestLine(FSource);
  FLongestLine = Widths.Bytes;
  FLongestLineUtf8 = Widths.Utf8;
  FLongestLineMarked = Widths.Marked;
  FHidden = Widths.Hidden;
  // The running check answers for the whole document: a byte that no
  // UTF-8 text holds stands for whatever made it fail.
  if (!IsUtf8Document(FSource)) FUtf8.Feed(0xFF);
  UpdateVertShift();
  UpdateHorzShift();
}

void TSourceView::AddFirstRun(std::uint32_t Length, std::uint8_t Style) {
  if (FRuns.size() >= MaxRuns) throw std::length_error("The document is too large for the line view.");
  if (!FLineOpen) {
    FLineStarts.push_back(FRuns.size());
    FLineOpen = true;
  }
  FRuns.push_back(Length, Style);
}

void TSourceView::SetBackgroundFill(std::function<bool()> Step) {
  FFillStep = std::move(Step);
  if (!FFillStep) return;
  if (!FFillTimer) {
    FFillTimer = new QTimer(this);
    FFillTimer->setInterval(0);
    connect(FFillTimer, &QTimer::timeout, this, [this] { FillStep(); });
  }
  FFillTimer->start();
}

void TSourceView::FillStep() {
  if (!FFillStep) {
    FFillTimer->stop();
    return;
  }
  const int Before = HighlightedLines();
  // The step may end the work, and with it the function that runs.
  const std::function<bool()> Step = FFillStep;
  const bool More = Step();
  const int After = HighlightedLines();
  if (After > Before && Before <= FTopLine + VisibleLines() && After > FTopLine)
    viewport()->update();
  if (!More && FFillStep) {
    FFillStep = nullptr;
    FFillTimer->stop();
  }
}

std::uint32_t TSourceView::InternStyle(const TRunStyle& Style) {
  const std::uint64_t Colors =
      (static_cast<std::uint64_t>(static_cast<std::uint32_t>(Style.FgColor)) << 32) |
      static_cast<std::uint32_t>(Style.BkColor);
  const auto Type = static_cast<std::uint8_t>((Style.Bold ? 1 : 0) | (Style.Italic ? 2 : 0));
  const auto Matches = [&](std::size_t Index) {
    return FStyleColors[Index] == Colors && FStyleTypes[Index] == Type;
  };
  // Straight to the cache: runs change style too often for a test of the
  // last one to pay.
  const std::size_t Slot = ((Colors ^ (static_cast<std::uint64_t>(Type) << 7)) *
                           0x9E3779B97F4A7C15ull) >> (64 - StyleCacheBits);
  if (const std::uint32_t Cached = FStyleCache[Slot]; Cached != 0 && Matches(Cached - 1))
    return Cached - 1;
  const std::uint32_t Index = LookUpStyle(Style, Colors, Type);
  FStyleCache[Slot] = Index + 1;
  return Index;
}

std::uint32_t TSourceView::LookUpStyle(const TRunStyle& Style, std::uint64_t Colors,
                                       std::uint8_t Type) {
  if (const auto Found = FStyleIndex.find(Style); Found != FStyleIndex.end()) return Found->second;
  const auto Index = static_cast<std::uint32_t>(FStyles.size());
  FStyles.push_back(Style);
  FStyleColors.push_back(Colors);
  FStyleTypes.push_back(Type);
  FStyleIndex.emplace(Style, Index);
  return Index;
}

void TSourceView::ScanText(std::string_view Bytes) {
  // Most runs are plain ASCII without tabs: one column per byte both ways.
  if (FUtf8.AtBoundary() &&
      std::all_of(Bytes.begin(), Bytes.end(), [](char C) {
        return C != '\t' && static_cast<unsigned char>(C) < 0x80;
      })) {
    FLineColumns += static_cast<std::int64_t>(Bytes.size());
    FLineColumnsUtf8 += static_cast<std::int64_t>(Bytes.size());
    return;
  }
  // One pass over the run's bytes: the line's columns both ways it may be
  // drawn, and the running UTF-8 check.
  for (const char Char : Bytes) {
    const auto Byte = static_cast<unsigned char>(Char);
    if (Byte == '\t') {
      FLineColumns = (FLineColumns / TabSize + 1) * TabSize;
      FLineColumnsUtf8 = (FLineColumnsUtf8 / TabSize + 1) * TabSize;
    } else {
      ++FLineColumns;
      if (!IsContinuation(Byte)) ++FLineColumnsUtf8;
      FLineMayHide = FLineMayHide || Byte == 0xE2 || Byte == 0xEF;
    }
    FUtf8.Feed(Byte);
  }
}

bool TSourceView::IsUtf8() const { return FUtf8.Valid(); }

TTextLayout TSourceView::Layout() const {
  const bool Utf8 = IsUtf8();
  return {Utf8, Utf8 && FHidden && FShowHiddenMarks, FBytes.data()};
}

void TSourceView::SetShowHiddenMarks(bool Value) {
  if (Value == FShowHiddenMarks) return;
  FShowHiddenMarks = Value;
  // The lines that hold marks change their width.
  UpdateHorzShift();
  UpdateHorzScrollBar();
  MoveHorzTo(FHorzOffset);
  viewport()->update();
}

void TSourceView::AddFmtBlock(std::string_view Text, TColor FgColor, TColor BkColor, bool Bold,
                              bool Italic) {
  if (FSpans) throw std::logic_error("AddFmtBlock on a line view that shows a shared document");
  // Line offsets are 32-bit, which bounds a document at 4 GiB of text.
  if (Text.size() > std::numeric_limits<std::uint32_t>::max() - FText.size() ||
      FRuns.size() >= MaxRuns)
    throw std::length_error("The document is too large for the line view (4 GiB at most).");
  if (!FLineOpen) {
    FTextLineStarts.push_back(static_cast<std::uint32_t>(FText.size()));
    FLineStarts.push_back(FRuns.size());
    FLineOpen = true;
  }
  const std::uint32_t Style = InternStyle({FgColor, BkColor, Bold, Italic});
  FText.append(Text);
  FBytes = FText;
  FRuns.push_back(static_cast<std::uint32_t>(Text.size()), Style);
  ScanText(Text);
}

void TSourceView::EndLine() {
  if (FSpans) {
    // The document's lines and their widths are all known already.
    if (!FLineOpen) {
      if (FLineStarts.size() >= FSource.LineCount()) return;
      AddRun(0, static_cast<std::uint8_t>(InternStyle({clBlack, clWindow, false, false})));
    }
    FLineOpen = false;
    return;
  }
  if (!FLineStarts.empty()) {
    FLongestLine = std::max(FLongestLine, FLineColumns);
    FLongestLineUtf8 = std::max(FLongestLineUtf8, FLineColumnsUtf8);
    std::int64_t Marked = FLineColumnsUtf8;
    if (FLineMayHide) {
      // Only a line with a byte that may start a hidden character is
      // counted again.
      const std::string_view Line = std::string_view(FText).substr(FTextLineStarts.back());
      if (::HasHiddenChars(Line, FText.data())) {
        FHidden = true;
        Marked = ColumnAfter(Line, {true, true, FText.data()});
      }
    }
    FLongestLineMarked = std::max(FLongestLineMarked, Marked);
  }
  FLineMayHide = false;
  if (!FLineOpen) AddFmtBlock({}, clBlack, clWindow, false, false);
  FLineOpen = false;
  FLineColumns = 0;
  FLineColumnsUtf8 = 0;
  // No character continues into the next line.
  FUtf8.Break();
  UpdateVertShift();
  UpdateHorzShift();
}

int TSourceView::GetLineCount() const {
  return FSpans ? static_cast<int>(FSource.LineCount()) : static_cast<int>(FLineStarts.size());
}

std::int64_t TSourceView::GetMaxLineLength() const {
  if (!IsUtf8()) return FLongestLine;
  return Layout().Marks ? FLongestLineMarked : FLongestLineUtf8;
}

std::size_t TSourceView::LineRunsEnd(int Line) const {
  const auto Next = static_cast<std::size_t>(Line) + 1;
  return Next < FLineStarts.size() ? FLineStarts[Next] : FRuns.size();
}

std::uint32_t TSourceView::LineEnd(int Line) const {
  if (FSpans) {
    const TLineSpan& Span = FSpans[static_cast<std::size_t>(Line)];
    return Span.Start + Span.Length;
  }
  return LineOffset(Line + 1);
}

bool TSourceView::LineClosed(int Line) const { return !(FLineOpen && Line + 1 == HighlightedLines()); }

TFmtBlock TSourceView::Block(int Index) const {
  const auto At = static_cast<std::size_t>(Index);
  if (Index < 0 || At >= FRuns.size()) throw std::out_of_range("no such run in the line view");
  const int Line = static_cast<int>(FLineStarts.LineOf(At));
  std::uint32_t Offset = LineOffset(Line);
  for (std::size_t Run = FLineStarts[static_cast<std::size_t>(Line)]; Run < At; ++Run) Offset += FRuns.Length(Run);
  const bool EndOfLine = At + 1 == LineRunsEnd(Line) && LineClosed(Line);
  const std::size_t Length = EndOfLine ? LineEnd(Line) - Offset : FRuns.Length(At);
  const TRunStyle& Style = FStyles[FRuns.Style(At)];
  return {FBytes.substr(Offset, Length), static_cast<std::int32_t>(Length),
          Style.FgColor, Style.BkColor, Style.Bold, Style.Italic, EndOfLine};
}

std::size_t TSourceView::MemoryBytes() const {
  // The hash index holds one node per style plus its buckets. A shared
  // document's bytes and line table are the document's, not the store's.
  constexpr std::size_t NodeBytes = sizeof(TRunStyle) + sizeof(std::uint32_t) + 2 * sizeof(void*);
  return FText.capacity() + FTextLineStarts.capacity() * sizeof(std::uint32_t) + FRuns.MemoryBytes() +
         FLineStarts.MemoryBytes() + FStyles.capacity() * sizeof(TRunStyle) +
         FStyleIndex.size() * NodeBytes + FStyleIndex.bucket_count() * sizeof(void*);
}

namespace {

// What covers the bytes of one line while it is painted: the selection
// first, then the matches. Asked in increasing order of At.
class TLineMarks {
public:
  enum TKind { mkNone, mkMatch, mkSelection };
  TLineMarks(std::size_t SelBegin, std::size_t SelEnd, const std::vector<std::uint32_t>& Matches,
             std::size_t MatchLength, std::size_t LineBegin)
      : FSelBegin(SelBegin), FSelEnd(SelEnd), FMatches(Matches), FLength(MatchLength) {
    // The first match that may still cover LineBegin.
    const std::size_t From = LineBegin >= MatchLength ? LineBegin - MatchLength + 1 : 0;
    FNext = static_cast<std::size_t>(
        std::lower_bound(Matches.begin(), Matches.end(), From) - Matches.begin());
  }
  // The mark at At, and in Until where it (or the unmarked stretch) ends.
  TKind At(std::size_t At, std::size_t& Until) {
    while (FNext < FMatches.size() && FMatches[FNext] + FLength <= At) ++FNext;
    Until = SIZE_MAX;
    if (At >= FSelBegin && At < FSelEnd) {
      Until = FSelEnd;
      return mkSelection;
    }
    if (At < FSelBegin) Until = FSelBegin;
    if (FNext < FMatches.size()) {
      const std::size_t Start = FMatches[FNext];
      if (Start <= At) {
        Until = std::min(Until, Start + FLength);
        return mkMatch;
      }
      Until = std::min(Until, Start);
    }
    return mkNone;
  }

private:
  std::size_t FSelBegin, FSelEnd;
  const std::vector<std::uint32_t>& FMatches;
  std::size_t FLength;
  std::size_t FNext = 0;
};

} // namespace

void TSourceView::PaintLine(int LineIndex, std::int64_t X, int Y) {
  if (LineIndex < 0 || LineIndex >= GetLineCount()) return;
  PaintLineText(LineIndex, X, Y);
  PaintTextMarks(LineIndex, X, Y);
  if (LineIndex == FCaret.Line && CaretShown()) PaintCaret(X, Y);
}

bool TSourceView::CaretShown() const { return FCaretPlaced && !HasSelection() && hasFocus(); }

void TSourceView::PaintCaret(std::int64_t X, int Y) {
  const std::int64_t Left = X + ColumnAfter(LineText(FCaret.Line).substr(0, FCaret.Byte), Layout()) * FCharWidth;
  if (Left < FMargins.Left - 1 || Left >= viewport()->width()) return;
  // Dark on a light background, light on a dark one.
  const TColor Back = Color();
  const int Luma = 299 * (Back & 0xFF) + 587 * ((Back >> 8) & 0xFF) + 114 * ((Back >> 16) & 0xFF);
  FCanvas.BrushColor = Back >= 0 && Luma < 128000 ? clWhite : clBlack;
  FCanvas.FillRect({static_cast<int>(Left), Y, static_cast<int>(Left) + 2, Y + FLineHeight});
}

void TSourceView::PaintLineText(int LineIndex, std::int64_t X, int Y) {
  const bool Utf8 = IsUtf8();
  const TTextLayout Layout = this->Layout();
  const int RightEdge = viewport()->width();
  const std::size_t LineBegin = LineOffset(LineIndex);
  std::size_t SelBegin = 0, SelEnd = 0;
  bool BreakSelected = false;
  if (HasSelection()) {
    SelBegin = OffsetOf(SelStart());
    SelEnd = OffsetOf(this->SelEnd());
    BreakSelected = SelStart().Line <= LineIndex && this->SelEnd().Line > LineIndex;
  }
  TLineMarks Marks(SelBegin, SelEnd, FMatches, FMatchLength, LineBegin);
  const TColor HighlightBack = FromQColor(palette().color(QPalette::Highlight));
  const TColor HighlightText = FromQColor(palette().color(QPalette::HighlightedText));

  // A line without its runs yet is one run in the first style.
  const bool Highlighted = LineIndex < HighlightedLines();
  const std::size_t LineStop = LineEnd(LineIndex);
  std::size_t Index = Highlighted ? FLineStarts[static_cast<std::size_t>(LineIndex)] : 0;
  const auto Line = static_cast<std::size_t>(LineIndex);
  const std::size_t RunsEnd = !Highlighted                  ? 1
                              : Line + 1 < FLineStarts.size() ? FLineStarts.NextStart(Line, Index)
                                                              : FRuns.size();
  const bool Closed = !Highlighted || LineClosed(LineIndex);
  // Where run Index begins: runs hold lengths only, so the walk keeps it.
  std::size_t Cursor = LineBegin;
  // Run At, the one at Cursor; a closed line's last run reaches its end.
  const auto RunAt = [&](std::size_t At, std::size_t& RunBegin, std::size_t& RunStop) -> std::uint32_t {
    RunBegin = Cursor;
    if (At + 1 == RunsEnd && Closed) {
      RunStop = LineStop;
      return Highlighted ? FRuns.Style(At) : 0;
    }
    RunStop = RunBegin + FRuns.Length(At);
    return FRuns.Style(At);
  };
  std::size_t Drawn = LineBegin; // bytes before this are on screen already
  std::int64_t Column = 0;
  while (Index < RunsEnd) {
    std::size_t RunBegin = 0, End = 0;
    const std::uint32_t Style = RunAt(Index, RunBegin, End);
    const std::size_t Begin = std::max(RunBegin, Drawn);
    ++Index;
    Cursor = End;
    if (Begin >= End) continue; // empty, or swallowed by a character begun before
    // Following runs in the same style join this one: one draw instead of
    // many, with the same pixels, since a fixed-pitch face does not kern.
    // Empty runs draw nothing and do not break the chain.
    while (Index < RunsEnd) {
      std::size_t NextBegin = 0, NextEnd = 0;
      if (RunAt(Index, NextBegin, NextEnd) != Style && NextEnd != NextBegin) break;
      End = NextEnd;
      ++Index;
      Cursor = End;
    }
    // A character that starts here is drawn whole, in this run's style,
    // even when its later bytes were added as runs of their own.
    if (Utf8)
      while (End < LineStop && IsContinuation(static_cast<unsigned char>(FBytes[End]))) ++End;
    Drawn = End;
    const TRunStyle& RunStyle = FStyles[Style];
    FCanvas.SetFontStyle(RunStyle.Bold, RunStyle.Italic);
    // Long runs go in pieces: only the pieces that reach the screen are
    // drawn, so a huge token costs little at any scroll position.
    for (std::size_t At = Begin; At < End;) {
      if (X >= RightEdge) return; // nothing more shows
      // Left of the screen the characters are stepped over by their
      // columns, without decoding or measuring them, whatever their bytes.
      if (const std::int64_t Advance = FCanvas.FixedAdvance(); Advance != 0 && X < 0) {
        const std::string_view Rest = FBytes.substr(At, End - At);
        const TColumnHit Hit = CharAtColumn(Rest, Layout, Column + (-X) / Advance, Column);
        X += (Hit.Column - Column) * Advance;
        Column = Hit.Column;
        At += Hit.Byte;
        if (At >= End) break;
      }
      std::size_t MarkEnd = 0;
      const TLineMarks::TKind Mark = Marks.At(At, MarkEnd);
      std::size_t PieceEnd = std::min({End, At + PaintPieceBytes, MarkEnd});
      if (Utf8)
        while (PieceEnd < End && IsContinuation(static_cast<unsigned char>(FBytes[PieceEnd])))
          ++PieceEnd;
      // A hidden character is a piece of its own, drawn as its mark.
      char32_t Hidden = 0;
      if (Layout.Marks) {
        const char* const Base = FBytes.data();
        const char* const Found = FindHiddenChar(Base + At, Base + PieceEnd, Layout.TextStart, Base + LineStop);
        if (Found == Base + At) {
          Hidden = HiddenCharAt(Found, Base + LineStop);
          PieceEnd = std::min(End, At + HiddenCharBytes);
        } else if (Found != Base + PieceEnd) {
          PieceEnd = static_cast<std::size_t>(Found - Base);
        }
      }
      const std::string_view Piece = FBytes.substr(At, PieceEnd - At);
      At = PieceEnd;
      FCanvas.BrushColor = Mark == TLineMarks::mkSelection ? HighlightBack
                           : Hidden != 0                  ? HiddenMarkBk
                           : Mark == TLineMarks::mkMatch  ? MatchBack
                                                          : RunStyle.BkColor;
      FCanvas.FontColor = Mark == TLineMarks::mkSelection ? HighlightText
                          : Hidden != 0                  ? HiddenMarkFg
                          : Mark == TLineMarks::mkMatch  ? MatchText
                                                         : RunStyle.FgColor;
      FPaintText.clear();
      if (Hidden != 0) {
        char Buffer[HiddenMarkLength];
        const std::string_view Text = HiddenMark(Hidden, Buffer);
        FPaintText = QString::fromLatin1(Text.data(), static_cast<qsizetype>(Text.size()));
        Column += static_cast<std::int64_t>(HiddenMarkLength);
      } else {
        Decode(Piece, Utf8, FPaintText, Column);
      }
      const int Width = FCanvas.TextWidth(FPaintText);
      // On screen, X lies between -Width and the right edge: an int again.
      if (X + Width > 0) FCanvas.TextOut(static_cast<int>(X), Y, FPaintText);
      X += Width;
    }
  }
  // A selected line break shows as half a character cell.
  if (BreakSelected && X < RightEdge && X > -FCharWidth) {
    FCanvas.BrushColor = HighlightBack;
    const int Left = static_cast<int>(X);
    FCanvas.FillRect({Left, Y, Left + std::max(1, FCharWidth / 2), Y + FLineHeight});
  }
}

void TSourceView::PaintGutter(TLineView*, int LineIndex, const TRect& Rect) {
  const int G = Rect.Right;
  FCanvas.AssignFont(font());
  FCanvas.BrushColor = Color();
  FCanvas.FillRect(Rect);
  if (!FShowLineNums) return;
  const TGutterColors Colors = GutterColorsFor(palette());
  FCanvas.BrushColor = Colors.Box;
  FCanvas.FontColor = Colors.Digits;
  const TRect Box{Rect.Left, Rect.Top, G - 8, Rect.Bottom};
  FCanvas.SetTextAlign(TTextAlign::taRight);
  FCanvas.TextRect(Box, Box.Right - 4, Box.Top, QString::number(LineIndex + 1));
  FCanvas.SetTextAlign(TTextAlign::taLeft);
  FCanvas.PenColor = Colors.Light;
  FCanvas.MoveTo(G - 10, Box.Top);
  FCanvas.LineTo(G - 10, Box.Bottom);
  FCanvas.PenColor = Colors.Shadow;
  FCanvas.MoveTo(G - 9, Box.Top);
  FCanvas.LineTo(G - 9, Box.Bottom);
}

void TSourceView::SetShowLineNums(bool Value) {
  if (Value == FShowLineNums) return;
  FShowLineNums = Value;
  if (Value)
    UpdateGutterWidth();
  else
    FMargins.Left = 15;
  viewport()->update();
}

void TSourceView::UpdateGutterWidth() {
  if (!FShowLineNums) return;
  FMargins.Left = FCanvas.TextWidth(QString::number(GetLineCount())) + 16;
}
