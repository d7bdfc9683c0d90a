#include "export/AnsiExport.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <string>

#include "export/CharacterStream.h"
#include "export/ControlChars.h"
#include "export/TabStops.h"
#include "export/TokenWriter.h"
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
// for a style that looks like the terminal's own.
std::string Sequence(const TTokenStyle& Style, const TTokenStyle& Default, TAnsiColors Colors) {
  std::string Text = "\x1b[0";
  const std::size_t Bare = Text.size();
  if (Style.Bold) Text += ";1";
  if (Style.Italic) Text += ";3";
  if (Style.FgColor != Default.FgColor) AppendColor(Text, "38", Style.FgColor, Colors);
  if (Style.BkColor != Default.BkColor) AppendColor(Text, "48", Style.BkColor, Colors);
  if (Text.size() == Bare) return {};
  return Text + 'm';
}

// Blanks keep the style in force, as in the other formats, so that a run of
// one style with blanks inside is one stretch; identifiers go back to the
// terminal's own look.
class TAnsiWriter {
public:
  TAnsiWriter(TByteSink& Sink, const TStyleTable& Styles, TAnsiColors Colors, const TDocumentOptions& Options,
              TTextEncoding Encoding)
      : FSink(Sink), FTabs(Options.TabWidth, Encoding), FChars(Encoding) {
    for (int Kind = 0; Kind < TokenKindCount; ++Kind) {
      const int Style = StyleByKind[static_cast<std::size_t>(Kind)];
      if (Style <= siDefault) continue;
      FSequences[static_cast<std::size_t>(Kind)] = Sequence(Styles[static_cast<std::size_t>(Style)], Styles[siDefault], Colors);
    }
    // Kinds that look alike share a number, so that a switch between them
    // writes nothing; 0 is the terminal's own look.
    for (int Kind = 0; Kind < TokenKindCount; ++Kind) {
      const std::string& Sequence = FSequences[static_cast<std::size_t>(Kind)];
      if (Sequence.empty()) continue;
      int Same = 0;
      while (FSequences[static_cast<std::size_t>(Same)] != Sequence) ++Same;
      FLooks[static_cast<std::size_t>(Kind)] = Same + 1;
    }
  }

  void Token(const TTokenView& Token) {
    if (Token.Kind != tkSpace && FLooks[Token.Kind] != FLook) Switch(Token.Kind);
    if (FTabs.Active()) FTabs.Expand(Token.Text, [&](std::string_view Piece) { AppendText(Piece); });
    else AppendText(Token.Text);
  }

  void EndLine(const TTokenView&, bool) {
    if (FLook != 0) FSink.Append(Reset);
    FLook = 0;
    FSink.Put('\n');
    FTabs.NewLine();
  }
  void Finish() {}

private:
  void Switch(TTokenKind Kind) {
    FLook = FLooks[Kind];
    FSink.Append(FLook == 0 ? Reset : std::string_view(FSequences[Kind]));
  }

  void AppendText(std::string_view Text) {
    FChars.Split(
        Text, [&](std::string_view Run) { FSink.Append(Run); },
        [&](char32_t Code) {
          char Buffer[4];
          if (IsControlChar(Code)) FSink.Append(CaretForm(Code, Buffer));
          else AppendUtf8(FSink, Code);
        });
  }

  TByteSink& FSink;
  std::array<std::string, TokenKindCount> FSequences; // empty: the terminal's own look
  std::array<int, TokenKindCount> FLooks{};           // the look of each kind
  int FLook = 0;                                      // the look in force
  TTabStops FTabs;
  TCharacterStream FChars;
};
static_assert(TokenWriter<TAnsiWriter>);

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

void WriteAnsi(const TSourceText& Source, TByteSink& Sink, const TStyleTable& Styles, TAnsiColors Colors,
               const TDocumentOptions& Options) {
  TAnsiWriter Writer(Sink, Styles, Colors, Options, DetectTextEncoding(Source));
  FeedTokens(Source, Writer);
  Sink.Flush();
}
