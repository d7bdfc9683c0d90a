#include "export/AnsiExport.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

#include "export/ControlChars.h"
#include "export/ByteSearch.h"
#include "export/CharacterStream.h"
#include "export/DocumentWriter.h"
#include "export/FormatEngine.h"
#include "export/HiddenMarks.h"
#include "export/MarkupTable.h"
#include "export/OutputCharset.h"
#include "export/TokenWriter.h"
#include "styles/LineMarkStyle.h"
#include "styles/StyleInfo.h"

namespace {

constexpr std::string_view Reset = "\x1b[0m";

struct TRgb {
  int Red, Green, Blue;
};

TRgb RgbOf(TColor Color) {
  const auto Value = static_cast<std::uint32_t>(ColorToRGB(Color));
  return {static_cast<int>(Value & 0xFF), static_cast<int>((Value >> 8) & 0xFF), static_cast<int>((Value >> 16) & 0xFF)};
}

constexpr std::array<int, 6> CubeLevels = {0, 95, 135, 175, 215, 255};

TRgb PaletteColor(int Index) {
  if (Index >= 232) {
    const int Gray = 8 + 10 * (Index - 232);
    return {Gray, Gray, Gray};
  }
  const int Cube = Index - 16;
  return {CubeLevels[static_cast<std::size_t>(Cube / 36)], CubeLevels[static_cast<std::size_t>(Cube / 6 % 6)],
          CubeLevels[static_cast<std::size_t>(Cube % 6)]};
}

long Distance(const TRgb& A, const TRgb& B) {
  const long MeanRed = (A.Red + B.Red) / 2;
  const long Red = A.Red - B.Red, Green = A.Green - B.Green, Blue = A.Blue - B.Blue;
  return ((512 + MeanRed) * Red * Red >> 8) + 4 * Green * Green + ((767 - MeanRed) * Blue * Blue >> 8);
}

void AppendNumber(std::string& Text, int Value) {
  char Digits[12];
  const auto End = std::to_chars(Digits, Digits + sizeof Digits, Value).ptr;
  Text.append(Digits, static_cast<std::size_t>(End - Digits));
}

void AppendColor(std::string& Text, std::string_view Layer, TColor Color, TAnsiColors Colors) {
  Text += ';';
  Text += Layer;
  if (Colors == TAnsiColors::Xterm256) {
    Text += ";5;";
    AppendNumber(Text, NearestXterm256(Color));
    return;
  }
  const TRgb Rgb = RgbOf(Color);
  Text += ";2;";
  AppendNumber(Text, Rgb.Red);
  Text += ';';
  AppendNumber(Text, Rgb.Green);
  Text += ';';
  AppendNumber(Text, Rgb.Blue);
}

// The sequence that sets a style from any state (it resets first), or empty
// for a style that looks like the terminal's own. On a marked line (Mark)
// a style without a background of its own takes the mark's, and is never
// the terminal's own look.
std::string Sequence(const TTokenStyle& Style, const TTokenStyle& Default, TAnsiColors Colors,
                     std::optional<TColor> Mark = std::nullopt) {
  std::string Text = "\x1b[0";
  const std::size_t Bare = Text.size();
  if (Style.Bold) Text += ";1";
  if (Style.Italic) Text += ";3";
  if (Style.FgColor != Default.FgColor) AppendColor(Text, "38", Style.FgColor, Colors);
  if (Style.BkColor != Default.BkColor) AppendColor(Text, "48", Style.BkColor, Colors);
  else if (Mark) AppendColor(Text, "48", *Mark, Colors);
  if (Text.size() == Bare) return {};
  return Text + 'm';
}

// The terminal's own look, and at most one look per kind.
constexpr std::size_t Looks = 1 + TokenKindCount;

// Blanks keep the style in force, as in the other formats, so that a run of
// one style with blanks inside is one stretch; identifiers go back to the
// terminal's own look. Kinds that look alike share a look, so that a switch
// between them writes nothing. The sequence before a token depends only on
// the look in force (the state; 0 for the terminal's own) and the token's
// kind. Text is UTF-8 whatever the source's encoding, control characters
// in caret form.
class TAnsiFormat {
public:
  static constexpr std::size_t States = Looks;
  static constexpr std::size_t EntryBytes = 48;
  static constexpr bool ScanFindsTabs = true;

  // Bytes: where every token lies; Marks: the document has marked lines.
  TAnsiFormat(const TStyleTable& Styles, TAnsiColors Colors, TTextEncoding Encoding, std::string_view Bytes,
              bool Marks = false)
      : FPlain(Bytes), FChars(Encoding) {
    std::array<std::string, TokenKindCount> Sequences; // empty: the terminal's own look
    std::array<std::string, TokenKindCount> MarkedSequences;
    const TColor Mark = LineMarkColor(Styles);
    for (int Kind = 0; Kind < TokenKindCount; ++Kind) {
      const int Style = StyleByKind[static_cast<std::size_t>(Kind)];
      if (Style <= siDefault) continue;
      Sequences[static_cast<std::size_t>(Kind)] = Sequence(Styles[static_cast<std::size_t>(Style)], Styles[siDefault], Colors);
      if (Marks)
        MarkedSequences[static_cast<std::size_t>(Kind)] =
            Sequence(Styles[static_cast<std::size_t>(Style)], Styles[siDefault], Colors, Mark);
    }
    std::array<std::string, Looks> LookSequence, MarkedLook;
    for (int Kind = 0; Kind < TokenKindCount; ++Kind) {
      const auto K = static_cast<std::size_t>(Kind);
      if (Kind == tkSpace) {
        FMarkup.SetAfter(K, FMarkup.Keep);
        continue;
      }
      if (Sequences[K].empty()) continue;
      std::size_t Same = 0;
      while (Sequences[Same] != Sequences[K]) ++Same;
      FMarkup.SetAfter(K, static_cast<std::uint8_t>(Same + 1));
      LookSequence[Same + 1] = Sequences[K];
      MarkedLook[Same + 1] = MarkedSequences[K];
    }
    SetTransitions(FMarkup, LookSequence, std::string(Reset));
    if (Marks) {
      FMarkBack = Sequence({Styles[siDefault].BkColor, Styles[siDefault].FgColor, false, false}, Styles[siDefault],
                           Colors, Mark);
      for (int Kind = 0; Kind < TokenKindCount; ++Kind)
        FMarkedMarkup.SetAfter(static_cast<std::size_t>(Kind), FMarkup.After(static_cast<std::size_t>(Kind)));
      SetTransitions(FMarkedMarkup, MarkedLook, FMarkBack);
    }
  }

  // A marked line has the mark's background from its start; every sequence
  // on it, which resets first, sets it again, and its end resets it.
  const TMarkupTable<States>& MarkedMarkup() const { return FMarkedMarkup; }
  void BeginMark(TByteSink& Sink) const { Sink.Append(FMarkBack); }
  static void EndMark(TByteSink& Sink, std::uint8_t& State) {
    Sink.Append(Reset);
    State = 0;
  }

  const TMarkupTable<States>& Markup() const { return FMarkup; }

  template <class TRun>
  void WithText(TRun&& Run) {
    auto Convert = [this](TByteSink& Sink, std::string_view Text) {
      FChars.Split(
          Text, [&](std::string_view Plain) { Sink.Append(Plain); },
          [&](char32_t Code) {
            char Buffer[4];
            if (IsControlChar(Code)) Sink.Append(CaretForm(Code, Buffer));
            else AppendUtf8(Sink, Code);
          });
    };
    Run(FPlain, Convert);
  }

private:
  // The sequence before each kind in each look, with Plain the one into the
  // terminal's own look.
  void SetTransitions(TMarkupTable<States>& Table, const std::array<std::string, Looks>& LookSequence,
                      const std::string& Plain) const {
    for (std::size_t Look = 0; Look < Looks; ++Look) {
      for (int Kind = 0; Kind < TokenKindCount; ++Kind) {
        const auto K = static_cast<std::size_t>(Kind);
        const std::uint8_t After = FMarkup.After(K);
        if (Kind == tkEndOfLine) Table.Set(Look, K, Look == 0 ? "\n" : std::string(Reset) + "\n");
        else if (After != FMarkup.Keep && After != Look) Table.Set(Look, K, After == 0 ? Plain : LookSequence[After]);
      }
    }
  }

  TScanAhead<&FindUnprintableOrAnyOf<>> FPlain;
  TMarkupTable<States> FMarkup;
  TCharacterStream FChars;
  TMarkupTable<States> FMarkedMarkup; // with marked lines only
  std::string FMarkBack; // the mark's background alone, from the terminal's own look
};

} // namespace

int NearestXterm256(TColor Color) {
  const TRgb Wanted = RgbOf(Color);
  int Best = 16;
  long BestDistance = Distance(Wanted, PaletteColor(16));
  for (int Index = 17; Index < 256; ++Index) {
    const long D = Distance(Wanted, PaletteColor(Index));
    if (D < BestDistance) {
      Best = Index;
      BestDistance = D;
    }
  }
  return Best;
}

namespace {

// No head and no tail: the text alone.
class TAnsiDocument final : public TDocumentWriter {
public:
  TAnsiDocument(const TSourceText& Source, const TStyleTable& Styles, TAnsiColors Colors,
                const TDocumentOptions& Options)
      : TDocumentWriter(Source), FStyles(Styles), FColors(Colors), FOptions(Options),
        FEncoding(DetectTextEncoding(Source)), FMarks(HiddenMarksApply(FEncoding, Options)) {}

  void Head(TByteSink&) const override {}
  void Body(TByteSink& Sink, TDocumentPiece& Piece) const override {
    TAnsiFormat Format(FStyles, FColors, FEncoding, Piece.Bytes, !FOptions.MarkLines.empty());
    TFormatEngine Engine(Sink, Format, {FOptions.TabWidth, FEncoding, false, false, FOptions.MarkLines});
    // Reverse video boxes the mark in the colors in force and ends without
    // touching them, so the engine's idea of the look stays true.
    FeedTokensMarking(Piece, Engine, FMarks, Source().Data(), [&](char32_t Code) {
      Sink.Append("\x1b[7m");
      TTextMark{Sink}(Code);
      Sink.Append("\x1b[27m");
    });
  }
  void Tail(TByteSink&) const override {}

private:
  TStyleTable FStyles;
  TAnsiColors FColors;
  TDocumentOptions FOptions;
  TTextEncoding FEncoding;
  bool FMarks; // hidden characters are marked
};

} // namespace

std::unique_ptr<TDocumentWriter> AnsiDocument(const TSourceText& Source, const TStyleTable& Styles,
                                              TAnsiColors Colors, const TDocumentOptions& Options) {
  return std::make_unique<TAnsiDocument>(Source, Styles, Colors, Options);
}

void WriteAnsi(const TSourceText& Source, TByteSink& Sink, const TStyleTable& Styles, TAnsiColors Colors,
               const TDocumentOptions& Options) {
  WriteWhole(TAnsiDocument(Source, Styles, Colors, Options), Sink);
}
