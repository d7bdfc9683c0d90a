#include "view/SelectionCopy.h"

#include <QMimeData>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <cstring>
#include <array>
#include <iterator>
#include <optional>
#include <deque>
#include <utility>
#include <vector>
#include <string_view>

#include "export/ByteSink.h"
#include "export/DocumentWriter.h"
#include "export/RtfExport.h"
#include "export/Excerpt.h"
#include "tokenizer/Tokenizer.h"
#include "tokenizer/SourceText.h"
#include "tokenizer/DocumentCharacters.h"
#include "view/SourceView.h"

namespace {

// The selected bytes [Begin, End) of one line of Length bytes.
struct TLinePart {
  std::size_t Begin;
  std::size_t End;
  bool Break; // the selection goes on past the line's end
};

TLinePart PartOf(TTextPos Start, TTextPos End, int Line, std::size_t Length) {
  return {Line == Start.Line ? Start.Byte : 0u, Line == End.Line ? End.Byte : Length, Line < End.Line};
}

// Appends the plain text of the lines LineOf(Start.Line) .. LineOf(End.Line)
// to Out, which takes append(std::string_view) and push_back(char).
template <class TOut, class TLineOf>
void AppendPlainText(TOut& Out, TLineOf&& LineOf, TTextPos Start, TTextPos End, bool Utf8) {
  if (!(Start < End)) return;
  std::string Converted;
  for (int Line = Start.Line; Line <= End.Line; ++Line) {
    const std::string_view Text = LineOf(Line);
    const TLinePart Part = PartOf(Start, End, Line, Text.size());
    const std::string_view Selected = Text.substr(Part.Begin, Part.End - Part.Begin);
    if (Utf8) {
      Out.append(Selected);
    } else {
      Converted.clear();
      AppendAsUtf8(Converted, Selected, false);
      Out.append(std::string_view(Converted));
    }
    if (Part.Break) Out.push_back('\n');
  }
}

template <class TLineOf>
std::string PlainText(TLineOf&& LineOf, TTextPos Start, TTextPos End, bool Utf8) {
  std::string Out;
  AppendPlainText(Out, LineOf, Start, End, Utf8);
  return Out;
}

// The tokens of Source's lines First .. Last (which must exist) as the
// whole text's stream has them there: the lines before are read once for
// what they carry into First, and nothing of them is kept.
TTokenizer LinesOf(const TSourceText& Source, int First, int Last) {
  const TLineSpan* Spans = Source.Spans();
  const auto Next = static_cast<std::size_t>(Last) + 1;
  const std::size_t Begin = Spans[First].Start;
  const std::size_t End = Next < Source.LineCount() ? Spans[Next].Start : Source.Size();
  const TTokenizer Whole(Source);
  // From how the text starts: in a Free Pascal document not the default carry.
  const TTokenizer::TCarry Carry = CarryAt(Whole, Source, 0, static_cast<std::size_t>(First), Whole.Carry());
  return TTokenizer(Whole, Begin, End, First, Carry);
}

// The clipboard's bytes, built in place: a copy of a few hundred megabytes
// of markup into a QByteArray would cost as much as making it. A form that
// would grow past Limit bytes fails as an allocation does, with
// std::bad_alloc.
class TBytes {
public:
  explicit TBytes(std::size_t Limit = SIZE_MAX) : FLimit(Limit) {}

  TBytes& append(std::string_view Text) {
    // Most pieces are a few bytes: a call into QByteArray for each would
    // cost more than the copy.
    if (Text.empty()) return *this;
    if (Text.size() > FRoom) Grow(Text.size());
    std::memcpy(FAt, Text.data(), Text.size());
    FAt += Text.size();
    FRoom -= Text.size();
    return *this;
  }
  TBytes& append(const std::string& Text) { return append(std::string_view(Text)); }
  TBytes& append(const char* Text) { return append(std::string_view(Text)); }
  TBytes& append(const char* Text, std::size_t Length) { return append(std::string_view(Text, Length)); }
  void push_back(char C) { append(std::string_view(&C, 1)); }
  void reserve(std::size_t Bytes) {
    if (Bytes > size() + FRoom) Grow(Bytes - size());
  }
  std::size_t size() const { return FData.isEmpty() ? 0 : static_cast<std::size_t>(FAt - FData.constData()); }
  // The bytes, with the room left over given back.
  QByteArray Take() {
    FData.resize(static_cast<qsizetype>(size()));
    FData.squeeze();
    FAt = nullptr;
    FRoom = 0;
    return std::move(FData);
  }

private:
  void Grow(std::size_t Need) {
    const std::size_t Used = size();
    if (Need > FLimit || Used > FLimit - Need) throw std::bad_alloc();
    const std::size_t Capacity = std::min(std::max(2 * (Used + FRoom), Used + Need + 256), FLimit);
    FData.resize(static_cast<qsizetype>(Capacity));
    FAt = FData.data() + Used;
    FRoom = Capacity - Used;
  }
  QByteArray FData; // sized to its capacity; the bytes up to FAt are written
  char* FAt = nullptr;
  std::size_t FRoom = 0;
  std::size_t FLimit;
};

// A writer's output gathered in TBytes.
class TBytesSink : public TByteSink {
public:
  explicit TBytesSink(TBytes& Out) : FOut(Out) {}

protected:
  void Deliver(std::string_view Bytes) override { FOut.append(Bytes); }

private:
  TBytes& FOut;
};

// Appends Text (UTF-8, or Windows-1252 when not Utf8) as HTML text in
// UTF-8, with the four markup characters as entities.
template <class TOut>
void AppendHtmlText(TOut& Out, std::string_view Text, bool Utf8) {
  std::size_t Plain = 0;
  for (std::size_t At = 0; At < Text.size(); ++At) {
    const auto Byte = static_cast<unsigned char>(Text[At]);
    const char* Entity = nullptr;
    switch (Byte) {
    case '&': Entity = "&amp;"; break;
    case '<': Entity = "&lt;"; break;
    case '>': Entity = "&gt;"; break;
    case '"': Entity = "&quot;"; break;
    default:
      if (Utf8 || Byte < 0x80) continue;
    }
    Out.append(Text.data() + Plain, At - Plain);
    if (Entity) {
      Out.append(Entity);
    } else {
      std::string Char;
      AppendAsUtf8(Char, Text.substr(At, 1), false);
      Out.append(Char);
    }
    Plain = At + 1;
  }
  Out.append(Text.data() + Plain, Text.size() - Plain);
}

// The source bytes of the character that a writer's "\\uN" stands for, N
// as written (signed 16 bits); 0 for the low half of a surrogate pair,
// whose high half counted the whole character.
std::uint32_t Utf8BytesOfUnit(long N) {
  const auto Unit = static_cast<std::uint16_t>(static_cast<std::int16_t>(N));
  if (Unit >= 0xDC00 && Unit <= 0xDFFF) return 0;
  if (Unit >= 0xD800 && Unit <= 0xDBFF) return 4;
  return Unit < 0x80 ? 1 : Unit < 0x800 ? 2 : 3;
}

// Cuts a document of the RTF writer to the source bytes [Start, End):
// keeps its header, the control words from the start line on, and the text
// of the range. The writer resets the format at every line end, so nothing
// before the start line is needed.
QByteArray CutRtf(std::string_view Rtf, TTextPos Start, TTextPos End, std::size_t Limit) {
  TBytes Out(Limit);
  Out.reserve(std::min(Rtf.size() + 64, Limit));
  // The body starts after the header's last group, at the paragraph set-up.
  constexpr std::string_view BodyStart = "\\pard";
  std::size_t At = Rtf.find(BodyStart);
  if (At == std::string_view::npos) return QByteArray(Rtf.data(), static_cast<qsizetype>(Rtf.size()));
  // Through the header's control words up to the first text.
  const std::size_t HeaderEnd = Rtf.find(' ', At);
  Out.append(Rtf.substr(0, HeaderEnd + 1));
  At = HeaderEnd + 1;
  // The writer ends the document with "}" and a line break.
  std::size_t BodyEnd = Rtf.rfind('}');
  if (BodyEnd == std::string_view::npos || BodyEnd < At) BodyEnd = Rtf.size();

  TTextPos Pos{0, 0};
  // Whole lines before the start are passed by their line ends alone: the
  // text holds no line break, so a break followed by \par is one.
  constexpr std::string_view LineEnd = "\n\\par ";
  while (Pos.Line < Start.Line) {
    const std::size_t Found = Rtf.find(LineEnd, At);
    if (Found == std::string_view::npos || Found >= BodyEnd) break;
    At = Found + LineEnd.size();
    Pos = {Pos.Line + 1, 0};
  }
  const auto Inside = [&] { return Start <= Pos && Pos < End; };
  while (At < BodyEnd && Pos < End) {
    const char C = Rtf[At];
    if (C == '\\' && At + 1 < BodyEnd && Rtf[At + 1] >= 'a' && Rtf[At + 1] <= 'z') {
      // A control word with its number and the blank that ends it.
      std::size_t Stop = At + 1;
      while (Stop < BodyEnd && Rtf[Stop] >= 'a' && Rtf[Stop] <= 'z') ++Stop;
      const std::string_view Word = Rtf.substr(At + 1, Stop - At - 1);
      while (Stop < BodyEnd && (Rtf[Stop] == '-' || (Rtf[Stop] >= '0' && Rtf[Stop] <= '9'))) ++Stop;
      if (Stop < BodyEnd && Rtf[Stop] == ' ') ++Stop;
      if (Word == "u") {
        // A character beyond ASCII: \uN with its fallback (an escaped byte
        // or one plain character), which stand for one source character.
        const long N = std::strtol(std::string(Rtf.substr(At + 2, Stop - At - 2)).c_str(), nullptr, 10);
        if (Stop + 3 < BodyEnd && Rtf[Stop] == '\\' && Rtf[Stop + 1] == '\'') Stop += 4;
        else if (Stop < BodyEnd && Rtf[Stop] != '\\') ++Stop;
        if (Inside()) Out.append(Rtf.substr(At, Stop - At));
        Pos.Byte += Utf8BytesOfUnit(N);
        At = Stop;
        continue;
      }
      if (Pos.Line >= Start.Line) Out.append(Rtf.substr(At, Stop - At));
      if (Word == "par") Pos = {Pos.Line + 1, 0};
      At = Stop;
    } else if (C == '\r' || C == '\n') {
      if (Pos.Line >= Start.Line) Out.push_back(C);
      ++At;
    } else if (C != '\\' && static_cast<unsigned char>(C) < 0x80) {
      // A stretch of plain text, kept in one piece where it is selected.
      std::size_t Stop = At + 1;
      while (Stop < BodyEnd && Rtf[Stop] != '\\' && Rtf[Stop] != '\r' && Rtf[Stop] != '\n' &&
             static_cast<unsigned char>(Rtf[Stop]) < 0x80)
        ++Stop;
      const std::uint32_t First = Pos.Byte;
      const std::uint32_t Count = static_cast<std::uint32_t>(Stop - At);
      std::uint32_t Lo = Pos.Line == Start.Line ? std::max(First, Start.Byte) : First;
      std::uint32_t Hi = Pos.Line == End.Line ? std::min(First + Count, End.Byte) : First + Count;
      if (Pos.Line >= Start.Line && Lo < Hi) Out.append(Rtf.substr(At + (Lo - First), Hi - Lo));
      Pos.Byte += Count;
      At = Stop;
    } else {
      // Text: an escaped character (\{ \} \\), a code page byte (\'hh), or
      // a byte the writer left as it is; each one source byte.
      std::size_t Length = 1;
      if (C == '\\') Length = At + 1 < BodyEnd && Rtf[At + 1] == '\'' ? 4 : 2;
      Length = std::min(Length, BodyEnd - At);
      if (Inside()) Out.append(Rtf.substr(At, Length));
      Pos.Byte += 1;
      At += Length;
    }
  }
  Out.append("}\r\n");
  return Out.Take();
}

} // namespace

std::string SelectionPlainText(const TSelection& Selection) {
  if (Selection.Empty() || Selection.Source.Empty()) return {};
  std::string Text = PlainText([&](int Line) { return Selection.Source.Line(static_cast<std::size_t>(Line)); },
                               Selection.Start, Selection.End, Selection.Utf8);
  if (Selection.FinalBreak) Text.push_back('\n');
  return Text;
}

QByteArray SelectionPlainUtf8(const TSelection& Selection, std::size_t Limit) {
  if (Selection.Empty() || Selection.Source.Empty()) return {};
  TBytes Out(Limit);
  AppendPlainText(
      Out, [&](int Line) { return Selection.Source.Line(static_cast<std::size_t>(Line)); }, Selection.Start,
      Selection.End, Selection.Utf8);
  if (Selection.FinalBreak) Out.push_back('\n');
  return Out.Take();
}

std::string SelectionPlainText(const TSourceView& View) {
  return PlainText([&](int Line) { return View.LineText(Line); }, View.SelStart(), View.SelEnd(),
                   View.IsUtf8());
}

QByteArray SelectionHtml(const TSelection& Selection, const QString& FontFamily, const TStyleTable& Styles,
                         std::size_t Limit) {
  TBytes Out(Limit);
  if (Selection.Empty() || Selection.Source.Empty()) return {};
  const TTokenStyle& Default = Styles[siDefault];
  // The inline style of each style, empty where it is the default's.
  std::array<std::string, StyleCount> Inline;
  for (int Index = 0; Index < StyleCount; ++Index) {
    const TTokenStyle& Style = Styles[static_cast<std::size_t>(Index)];
    const bool SameBack = ColorToRGB(Style.BkColor) == ColorToRGB(Default.BkColor);
    if (ColorToRGB(Style.FgColor) == ColorToRGB(Default.FgColor) && SameBack && !Style.Bold && !Style.Italic)
      continue;
    std::string& Text = Inline[static_cast<std::size_t>(Index)];
    Text = "<span style=\"color: " + ColorToHtml(Style.FgColor);
    if (!SameBack) Text += "; background: " + ColorToHtml(Style.BkColor);
    if (Style.Bold) Text += "; font-weight: bold";
    if (Style.Italic) Text += "; font-style: italic";
    Text += "\">";
  }
  std::string Family;
  AppendHtmlText(Family, FontFamily.toStdString(), true);
  Out.append("<meta charset=\"utf-8\"><pre style=\"font-family: '")
      .append(Family)
      .append("', monospace; color: ")
      .append(ColorToHtml(Default.FgColor))
      .append("; background: ")
      .append(ColorToHtml(Default.BkColor))
      .append("\">");

  const TTextPos Start = Selection.Start;
  const TTextPos End = Selection.End;
  const bool Utf8 = Selection.Utf8;
  const TSourceText& Lines = Selection.Source;
  TTokenizer Parser = LinesOf(Lines, Start.Line, End.Line);
  // The style being written, -1 at a line's start; a span is open while
  // it has an inline style.
  int Current = -1;
  const auto CloseSpan = [&] {
    if (Current >= 0 && !Inline[static_cast<std::size_t>(Current)].empty()) Out.append("</span>");
  };
  const char* Drawn = nullptr; // a character split over tokens goes with its first
  // Highlighted code comes to several times its size in markup: room ahead
  // saves copying it over and over as it grows.
  const TLineSpan* Spans = Lines.Spans();
  const std::size_t Selected = (Spans[End.Line].Start + End.Byte) - (Spans[Start.Line].Start + Start.Byte);
  Out.reserve(std::min(Out.size() + 8 * Selected + 64, Limit));
  TTokenView Batch[256];
  while (const std::size_t Count = Parser.NextTokens(Batch, std::size(Batch))) {
    for (std::size_t At = 0; At < Count; ++At) {
      const TTokenView& Token = Batch[At];
      if (Token.Line < Start.Line) continue;
      if (Token.Kind == tkEndOfLine) {
        // Spans end with their line, so that each line pastes whole.
        CloseSpan();
        Current = -1;
        if (Token.Line < End.Line) Out.push_back('\n');
        continue;
      }
      const std::string_view LineText = Lines.Line(static_cast<std::size_t>(Token.Line));
      const TLinePart Part = PartOf(Start, End, Token.Line, LineText.size());
      const auto TokenBegin = static_cast<std::size_t>(Token.Column - 1);
      std::size_t Begin = std::max(TokenBegin, Part.Begin);
      std::size_t Stop = std::min(TokenBegin + Token.Text.size(), Part.End);
      if (Drawn && LineText.data() + Begin < Drawn) Begin = static_cast<std::size_t>(Drawn - LineText.data());
      if (Utf8)
        while (Stop < Part.End && IsUtf8Continuation(static_cast<unsigned char>(LineText[Stop]))) ++Stop;
      if (Begin >= Stop) continue;
      Drawn = LineText.data() + Stop;
      const int Style = StyleOfKind(Token.Kind);
      if (Style != Current) {
        CloseSpan();
        Out.append(Inline[static_cast<std::size_t>(Style)]);
        Current = Style;
      }
      AppendHtmlText(Out, LineText.substr(Begin, Stop - Begin), Utf8);
    }
  }
  CloseSpan();
  if (Selection.FinalBreak) Out.push_back('\n');
  Out.append("</pre>");
  return Out.Take();
}

QByteArray SelectionRtf(const TSelection& Selection, const TStyleTable& Styles, std::size_t Limit) {
  if (Selection.Empty() || Selection.Source.Empty()) return {};
  const TSourceText& Source = Selection.Source;
  const int First = Selection.Start.Line;
  const int Last = Selection.End.Line;
  // The writer's document of the selected lines alone, marks left out: the
  // cut counts the source's bytes in it.
  TDocumentOptions Options;
  Options.HiddenMarks = false;
  // With the tokens' backgrounds, as the HTML form has them.
  Options.Backgrounds = true;
  const std::unique_ptr<TDocumentWriter> Document = RtfDocument(Source, Styles, Options);
  const TLineSpan* Spans = Source.Spans();
  const std::size_t Begin = Spans[First].Start;
  const std::size_t End = static_cast<std::size_t>(Last) + 1 < Source.LineCount() ? Spans[Last + 1].Start : Source.Size();
  TDocumentPiece Piece{LinesOf(Source, First, Last), std::string_view(Source.Data() + Begin, End - Begin), First,
                       First == 0, static_cast<std::size_t>(Last) + 1 == Source.LineCount()};
  TBytes Rtf(Limit);
  {
    TBytesSink Sink(Rtf);
    Document->Head(Sink);
    Document->Body(Sink, Piece);
    Document->Tail(Sink);
    Sink.Flush();
  }
  const QByteArray Whole = Rtf.Take();
  return CutRtf(std::string_view(Whole.constData(), static_cast<std::size_t>(Whole.size())),
                TTextPos{0, Selection.Start.Byte}, TTextPos{Last - First, Selection.End.Byte}, Limit);
}

namespace {

// Offers each form and makes it when a program asks for it, from the
// selection and the styles as they were at the copy. Nothing is kept once
// it is handed over: a program that asks again gets it made again, and a
// large selection's markup does not stay in memory for as long as it is on
// the clipboard. A styled form that cannot be made (memory runs out, or it
// would pass the limit) is answered with nothing and not offered again;
// the text stays.
class TSelectionMimeData : public QMimeData {
public:
  TSelectionMimeData(TSelection Selection, const QString& FontFamily, const TStyleTable& Styles,
                     const TClipboardLimits& Limits)
      : FSelection(std::move(Selection)), FFamily(FontFamily), FStyles(Styles), FLimits(Limits),
        FStyled(Limits.StyledSelectionBytes > 0 && SelectedBytes(FSelection) <= Limits.StyledSelectionBytes) {}

  QStringList formats() const override {
    if (!FStyled) return {TextPlain};
    return {TextPlain, TextHtml, TextRtf};
  }
  bool hasFormat(const QString& MimeType) const override { return formats().contains(MimeType); }

protected:
  QVariant retrieveData(const QString& MimeType, QMetaType Type) const override {
    try {
      if (MimeType == TextPlain) {
        QByteArray Text = SelectionPlainUtf8(FSelection, FLimits.FormBytes);
        if (Type.id() == QMetaType::QByteArray) return Text;
        return QString::fromUtf8(Text);
      }
      if (FStyled && MimeType == TextHtml) return SelectionHtml(FSelection, FFamily, FStyles, FLimits.FormBytes);
      if (FStyled && MimeType == TextRtf) return SelectionRtf(FSelection, FStyles, FLimits.FormBytes);
    } catch (const std::bad_alloc&) {
      FStyled = false;
      return {};
    } catch (const std::length_error&) {
      FStyled = false;
      return {};
    }
    return QMimeData::retrieveData(MimeType, Type);
  }

private:
  inline static const QString TextPlain = QStringLiteral("text/plain");
  inline static const QString TextHtml = QStringLiteral("text/html");
  inline static const QString TextRtf = QStringLiteral("text/rtf");
  const TSelection FSelection;
  const QString FFamily;
  const TStyleTable FStyles;
  const TClipboardLimits FLimits;
  mutable bool FStyled; // HTML and RTF are offered
};

} // namespace

std::size_t SelectedBytes(const TSelection& Selection) {
  if (Selection.Empty() || Selection.Source.Empty()) return 0;
  const TLineSpan* Spans = Selection.Source.Spans();
  return (Spans[Selection.End.Line].Start + Selection.End.Byte) -
         (Spans[Selection.Start.Line].Start + Selection.Start.Byte);
}

std::unique_ptr<QMimeData> SelectionMimeData(TSelection Selection, const QString& FontFamily,
                                             const TStyleTable& Styles, const TClipboardLimits& Limits) {
  return std::make_unique<TSelectionMimeData>(std::move(Selection), FontFamily, Styles, Limits);
}
