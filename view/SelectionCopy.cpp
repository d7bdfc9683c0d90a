#include "view/SelectionCopy.h"

#include <QMimeData>

#include <algorithm>
#include <sstream>
#include <string_view>

#include "export/RtfExport.h"
#include "tokenizer/SourceText.h"
#include "tokenizer/TextEncoding.h"
#include "view/DisplayLines.h"

namespace {

// The selected bytes of line Line: [Begin, End) of its text.
struct TLinePart {
  std::size_t Begin;
  std::size_t End;
  bool Break; // the selection goes on past the line's end
};

TLinePart PartOf(const TColorLines& View, int Line) {
  const TTextPos Start = View.SelStart();
  const TTextPos End = View.SelEnd();
  const std::size_t Length = View.LineText(Line).size();
  return {Line == Start.Line ? Start.Byte : 0u, Line == End.Line ? End.Byte : Length,
          Line < End.Line};
}

void AppendHtmlEscaped(std::string& Out, std::string_view Text) {
  std::size_t Plain = 0;
  for (std::size_t At = 0; At < Text.size(); ++At) {
    const char* Entity = nullptr;
    switch (Text[At]) {
    case '&': Entity = "&amp;"; break;
    case '<': Entity = "&lt;"; break;
    case '>': Entity = "&gt;"; break;
    case '"': Entity = "&quot;"; break;
    default: continue;
    }
    Out.append(Text.substr(Plain, At - Plain));
    Out.append(Entity);
    Plain = At + 1;
  }
  Out.append(Text.substr(Plain));
}

std::string SpanStyle(const TFmtBlock& Run, const TTokenStyle& Default) {
  std::string Style = "color: " + ColorToHtml(Run.FgColor);
  if (ColorToRGB(Run.BkColor) != ColorToRGB(Default.BkColor))
    Style += "; background: " + ColorToHtml(Run.BkColor);
  if (Run.Bold) Style += "; font-weight: bold";
  if (Run.Italic) Style += "; font-style: italic";
  return Style;
}

// Appends the RTF form of the character whose bytes are Bytes (one
// Windows-1252 byte, or one UTF-8 sequence).
void AppendRtfChar(std::string& Out, std::string_view Bytes, bool Utf8) {
  const auto Hex = [](unsigned Nibble) { return "0123456789abcdef"[Nibble & 15]; };
  if (!Utf8) {
    const auto Byte = static_cast<unsigned char>(Bytes[0]);
    Out.append("\\'");
    Out.push_back(Hex(Byte >> 4));
    Out.push_back(Hex(Byte));
    return;
  }
  ForEachCodePoint(Bytes, [&](char32_t Code) {
    // \uN takes a signed 16-bit N; beyond the first plane, a surrogate pair.
    const auto Unit = [&](unsigned Value) {
      Out.append("\\u").append(std::to_string(static_cast<std::int16_t>(Value))).append("?");
    };
    if (Code >= 0x10000) {
      Unit(0xD800 + ((Code - 0x10000) >> 10));
      Unit(0xDC00 + ((Code - 0x10000) & 0x3FF));
    } else {
      Unit(static_cast<unsigned>(Code));
    }
  });
}

// Cuts a document of the RTF writer to the source bytes [Start, End):
// keeps its header, the control words from the start line on, and the text
// of the range. The writer resets the format at every line end, so nothing
// before the start line is needed.
std::string CutRtf(std::string_view Rtf, TTextPos Start, TTextPos End, bool Utf8) {
  std::string Out;
  // The body starts after the header's last group, at the paragraph set-up.
  constexpr std::string_view BodyStart = "\\pard";
  std::size_t At = Rtf.find(BodyStart);
  if (At == std::string_view::npos) return std::string(Rtf);
  // Through the header's control words up to the first text.
  const std::size_t HeaderEnd = Rtf.find(' ', At);
  Out.append(Rtf.substr(0, HeaderEnd + 1));
  At = HeaderEnd + 1;
  // The writer ends the document with "}" and a line break.
  std::size_t BodyEnd = Rtf.rfind('}');
  if (BodyEnd == std::string_view::npos || BodyEnd < At) BodyEnd = Rtf.size();

  TTextPos Pos{0, 0};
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
      // Text: an escaped byte or a character beyond ASCII.
      std::size_t Length = 1;
      std::size_t Source = At;
      if (C == '\\') {
        Source = At + 1;
        Length = 2;
      } else if (Utf8 && static_cast<unsigned char>(C) >= 0x80) {
        while (At + Length < BodyEnd && IsUtf8Continuation(static_cast<unsigned char>(Rtf[At + Length])))
          ++Length;
      }
      if (Inside()) {
        if (static_cast<unsigned char>(Rtf[Source]) >= 0x80)
          AppendRtfChar(Out, Rtf.substr(Source, At + Length - Source), Utf8);
        else
          Out.append(Rtf.substr(At, Length));
      }
      Pos.Byte += static_cast<std::uint32_t>(C == '\\' ? 1 : Length);
      At += Length;
    }
  }
  Out.append("}\r\n");
  return Out;
}

} // namespace

std::string SelectionPlainText(const TColorLines& View) {
  std::string Out;
  if (!View.HasSelection()) return Out;
  const bool Utf8 = View.IsUtf8();
  const int Last = View.SelEnd().Line;
  for (int Line = View.SelStart().Line; Line <= Last; ++Line) {
    const TLinePart Part = PartOf(View, Line);
    AppendAsUtf8(Out, View.LineText(Line).substr(Part.Begin, Part.End - Part.Begin), Utf8);
    if (Part.Break) Out.push_back('\n');
  }
  return Out;
}

std::string SelectionHtml(const TColorLines& View, const QString& FontFamily,
                          const TStyleTable& Styles) {
  std::string Out;
  if (!View.HasSelection()) return Out;
  const bool Utf8 = View.IsUtf8();
  const TTokenStyle& Default = Styles[siDefault];
  std::string Family;
  AppendHtmlEscaped(Family, FontFamily.toStdString());
  Out.append("<meta charset=\"utf-8\"><pre style=\"font-family: '")
      .append(Family)
      .append("', monospace; color: ")
      .append(ColorToHtml(Default.FgColor))
      .append("; background: ")
      .append(ColorToHtml(Default.BkColor))
      .append("\">");
  const std::string_view All = View.Text();
  const int Last = View.SelEnd().Line;
  std::string OpenStyle;
  std::string Text;
  for (int Line = View.SelStart().Line; Line <= Last; ++Line) {
    const TLinePart Part = PartOf(View, Line);
    const std::size_t LineBegin = View.LineOffset(Line);
    const std::size_t From = LineBegin + Part.Begin;
    const std::size_t To = LineBegin + Part.End;
    std::size_t Drawn = From; // a character split over runs goes with its first
    for (int Index = View.LineStart(Line); Index < View.BlockCount(); ++Index) {
      const TFmtBlock Run = View.Block(Index);
      const std::size_t RunBegin = static_cast<std::size_t>(Run.Text.data() - All.data());
      std::size_t Begin = std::max(RunBegin, Drawn);
      std::size_t End = std::min(RunBegin + Run.Text.size(), To);
      if (Utf8)
        while (End < To && IsUtf8Continuation(static_cast<unsigned char>(All[End]))) ++End;
      if (Begin < End) {
        // Neighbours in one style share a span.
        std::string Style = SpanStyle(Run, Default);
        if (Style != OpenStyle) {
          if (!OpenStyle.empty()) Out.append("</span>");
          Out.append("<span style=\"").append(Style).append("\">");
          OpenStyle = std::move(Style);
        }
        Text.clear();
        AppendAsUtf8(Text, All.substr(Begin, End - Begin), Utf8);
        AppendHtmlEscaped(Out, Text);
        Drawn = End;
      }
      if (Run.EndOfLine || RunBegin + Run.Text.size() >= To) break;
    }
    // Spans end with their line, so that each line pastes whole.
    if (!OpenStyle.empty()) Out.append("</span>");
    OpenStyle.clear();
    if (Part.Break) Out.push_back('\n');
  }
  Out.append("</pre>");
  return Out;
}

std::string SelectionRtf(const TColorLines& View, const TStyleTable& Styles) {
  if (!View.HasSelection()) return {};
  // Every line up to the selection's end, each with its break, so that the
  // tokenizer carries comments and asm blocks into the selection as the
  // view does.
  const TTextPos End = View.SelEnd();
  std::string Lines;
  Lines.reserve(View.LineOffset(End.Line + 1) + static_cast<std::size_t>(End.Line) + 1);
  for (int Line = 0; Line <= End.Line; ++Line) Lines.append(View.LineText(Line)).push_back('\n');
  std::ostringstream Rtf;
  WriteRtf(TSourceText::FromText(Lines), Rtf, Styles);
  return CutRtf(Rtf.view(), View.SelStart(), End, View.IsUtf8());
}

std::unique_ptr<QMimeData> SelectionMimeData(const TColorLines& View, const QString& FontFamily,
                                             const TStyleTable& Styles) {
  auto Data = std::make_unique<QMimeData>();
  Data->setText(QString::fromStdString(SelectionPlainText(View)));
  Data->setData(QStringLiteral("text/html"), QByteArray::fromStdString(SelectionHtml(View, FontFamily, Styles)));
  Data->setData(QStringLiteral("text/rtf"), QByteArray::fromStdString(SelectionRtf(View, Styles)));
  return Data;
}
