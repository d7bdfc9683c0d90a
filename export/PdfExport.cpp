#include "export/PdfExport.h"

#include "export/ReplacedChars.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "export/ReplacedChars.h"
#include "export/TrueTypeFont.h"
#include "styles/LineMarkStyle.h"
#include "files/FileError.h"

namespace {

// Object numbers: 1 the catalog, 2 the page tree, then five a face.
constexpr int CatalogObject = 1;
constexpr int PagesObject = 2;
constexpr int FirstFontObject = 3;
constexpr int ObjectsPerFace = 5;  // font, CID font, descriptor, font file, ToUnicode
constexpr int FaceCount = 4;       // regular, bold, italic, bold italic
constexpr int FirstPageObject = FirstFontObject + FaceCount * ObjectsPerFace;

int FaceOf(bool Bold, bool Italic) { return (Bold ? 1 : 0) | (Italic ? 2 : 0); }

// Appends Value to two decimals, trailing zeros dropped: what positions and
// colours need, without the cost of a float format per row (2.5 million of
// them for a 20 MB source).
void AppendNumber(std::string& Out, double Value) {
  long long Hundredths = std::llround(Value * 100);
  if (Hundredths < 0) {
    Out.push_back('-');
    Hundredths = -Hundredths;
  }
  char Digits[24];
  const auto [End, Ec] = std::to_chars(Digits, Digits + sizeof Digits, Hundredths / 100);
  Out.append(Digits, End);
  if (const int Fraction = static_cast<int>(Hundredths % 100); Fraction != 0) {
    Out.push_back('.');
    Out.push_back(static_cast<char>('0' + Fraction / 10));
    if (Fraction % 10 != 0) Out.push_back(static_cast<char>('0' + Fraction % 10));
  }
}

std::string Number(double Value) {
  std::string Text;
  AppendNumber(Text, Value == 0 ? 0 : Value);
  return Text;
}

// " X Y Tm" and the like: the numbers, then the operator.
void AppendOperator(std::string& Out, std::initializer_list<double> Values, std::string_view Operator) {
  for (const double Value : Values) {
    AppendNumber(Out, Value);
    Out.push_back(' ');
  }
  Out.append(Operator);
  Out.push_back('\n');
}

// A colour's three parts to three decimals, so that each reads back as the
// byte it was.
std::string Rgb(TColor Color) {
  const TColor C = ColorToRGB(Color);
  std::string Text;
  for (const int Shift : {0, 8, 16}) {
    const int Thousandths = static_cast<int>(std::lround(((C >> Shift) & 0xFF) * 1000 / 255.0));
    if (!Text.empty()) Text.push_back(' ');
    if (Thousandths == 1000) {
      Text.push_back('1');
      continue;
    }
    Text += "0.";
    Text += std::to_string(Thousandths + 1000).substr(1);
  }
  return Text;
}

constexpr char Hex[] = "0123456789ABCDEF";
void AppendHex16(std::string& Out, unsigned Value) {
  for (int Shift = 12; Shift >= 0; Shift -= 4) Out.push_back(Hex[(Value >> Shift) & 0xF]);
}

// A PDF name from a file name: its stem, with only the bytes a name may hold.
std::string FontName(const std::string& Path) {
  std::string Name;
  for (const char C : std::filesystem::path(Path).stem().string())
    if ((C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '-') Name.push_back(C);
  return Name.empty() ? "Mono" : Name;
}

// The objects written so far and where each begins, for the cross-reference.
class TPdfWriter {
public:
  explicit TPdfWriter(TByteSink& Sink) : FSink(Sink) {}
  void Out(std::string_view Bytes) {
    FSink.Append(Bytes);
    FOffset += Bytes.size();
  }
  void Begin(int Object) {
    if (FOffsets.size() <= static_cast<std::size_t>(Object)) FOffsets.resize(Object + 1, 0);
    FOffsets[Object] = FOffset;
    Out(std::to_string(Object) + " 0 obj\n");
  }
  void Object(int Object, std::string_view Body) {
    Begin(Object);
    Out(Body);
    Out("\nendobj\n");
  }
  void Stream(int Object, std::string_view Dict, std::string_view Data) {
    Begin(Object);
    Out("<< ");
    Out(Dict);
    Out(" /Length " + std::to_string(Data.size()) + " >>\nstream\n");
    Out(Data);
    Out("\nendstream\nendobj\n");
  }
  // The cross-reference table and trailer; objects never written are free.
  void Finish() {
    const std::uint64_t Xref = FOffset;
    Out("xref\n0 " + std::to_string(FOffsets.size()) + "\n0000000000 65535 f \n");
    char Entry[32];
    for (std::size_t I = 1; I < FOffsets.size(); ++I) {
      if (FOffsets[I] == 0)
        std::snprintf(Entry, sizeof Entry, "0000000000 00000 f \n");
      else
        std::snprintf(Entry, sizeof Entry, "%010llu 00000 n \n", static_cast<unsigned long long>(FOffsets[I]));
      Out(Entry);
    }
    Out("trailer\n<< /Size " + std::to_string(FOffsets.size()) + " /Root 1 0 R >>\nstartxref\n" +
        std::to_string(Xref) + "\n%%EOF\n");
  }

private:
  TByteSink& FSink;
  std::uint64_t FOffset = 0;
  std::vector<std::uint64_t> FOffsets{0};
};

struct TFace {
  const TTrueTypeFont* Font = nullptr;
  std::string Path;
  bool Used = false;
  // The character each glyph was set for (0: not set), for copying text
  // back; the first character set wins where two share a glyph.
  std::vector<char32_t> ToUnicode = std::vector<char32_t>(0x10000, 0);
};

std::string ToUnicodeMap(const std::vector<char32_t>& Characters) {
  std::vector<std::pair<std::uint16_t, char32_t>> Glyphs;
  for (std::size_t Glyph = 0; Glyph < Characters.size(); ++Glyph)
    if (Characters[Glyph] != 0) Glyphs.emplace_back(static_cast<std::uint16_t>(Glyph), Characters[Glyph]);
  std::string Map =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  auto It = Glyphs.begin();
  while (It != Glyphs.end()) {
    std::string Chunk;
    int Count = 0;
    for (; It != Glyphs.end() && Count < 100; ++It, ++Count) {
      Chunk += '<';
      AppendHex16(Chunk, It->first);
      Chunk += "> <";
      char32_t Code = It->second;
      if (Code >= 0x10000) {
        Code -= 0x10000;
        AppendHex16(Chunk, 0xD800 + (Code >> 10));
        AppendHex16(Chunk, 0xDC00 + (Code & 0x3FF));
      } else {
        AppendHex16(Chunk, Code);
      }
      Chunk += ">\n";
    }
    Map += std::to_string(Count) + " beginbfchar\n" + Chunk + "endbfchar\n";
  }
  Map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return Map;
}

} // namespace

TPdfFonts FindPdfFonts() {
  for (const char* Folder : {"/usr/share/fonts/truetype/liberation", "/usr/share/fonts/truetype/liberation2"}) {
    const std::string Base = std::string(Folder) + "/LiberationMono-";
    if (std::filesystem::exists(Base + "Regular.ttf"))
      return {Base + "Regular.ttf", Base + "Bold.ttf", Base + "Italic.ttf", Base + "BoldItalic.ttf"};
  }
  const std::string DejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono";
  if (std::filesystem::exists(DejaVu + ".ttf"))
    return {DejaVu + ".ttf", DejaVu + "-Bold.ttf", DejaVu + "-Oblique.ttf", DejaVu + "-BoldOblique.ttf"};
  return {};
}

std::vector<TWriteWarning> WritePdf(const TSourceText& Source, TByteSink& Sink, const std::string& Title,
                                    const TStyleTable& Styles, const TPageGeometry& Asked, const TPdfFonts& Fonts) {
  if (Fonts.Regular.empty())
    throw EFOpenError("LiberationMono-Regular.ttf", "no monospace TrueType font was found (install fonts-liberation)");
  // Each face read once; a face that is missing takes the regular one.
  std::vector<TTrueTypeFont> Loaded;
  Loaded.reserve(FaceCount);
  std::array<TFace, FaceCount> Faces;
  const std::array<const std::string*, FaceCount> Paths = {&Fonts.Regular, &Fonts.Bold, &Fonts.Italic,
                                                           &Fonts.BoldItalic};
  // Only the faces the styles ask for are read and embedded.
  std::array<bool, FaceCount> Wanted{true, false, false, false};
  for (const TTokenStyle& Style : Styles) Wanted[FaceOf(Style.Bold, Style.Italic)] = true;
  if (Wanted[3]) Wanted[1] = true;  // bold italic falls back to bold
  for (int F = 0; F < FaceCount; ++F) {
    const std::string& Path = *Paths[F];
    if (!Wanted[F] || (F > 0 && (Path.empty() || !std::filesystem::exists(Path)))) continue;
    Loaded.push_back(TTrueTypeFont::Load(Path));
    Faces[F].Font = &Loaded.back();
    Faces[F].Path = Path;
  }
  const TTrueTypeFont& Regular = *Faces[0].Font;
  // A cell is the font's own advance, so that the text needs no positions
  // of its own within a row.
  const int Width = static_cast<int>(std::lround(Regular.Advance() * 1000.0 / Regular.UnitsPerEm()));
  TPageGeometry Geometry = Asked;
  Geometry.Advance = Width / 1000.0;
  const TPageFacts Facts = MeasurePages(Source, Geometry);

  const auto FaceFor = [&](bool Bold, bool Italic) -> int {
    const int Wanted = FaceOf(Bold, Italic);
    if (Faces[Wanted].Font) return Wanted;
    if (Italic && Bold && Faces[1].Font) return 1;
    return 0;
  };
  std::array<int, StyleCount> StyleFace{};
  for (int S = 0; S < StyleCount; ++S) StyleFace[S] = FaceFor(Styles[S].Bold, Styles[S].Italic);

  TPdfWriter Pdf(Sink);
  Pdf.Out("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
  Pdf.Object(CatalogObject, "<< /Type /Catalog /Pages 2 0 R >>");

  const double Size = Geometry.FontSize;
  const double Cell = Size * Geometry.Advance;
  const double RowHeight = Size * Geometry.LineHeight;
  const double Left = Geometry.Margin;
  const double Top = Geometry.Height - Geometry.Margin;
  // The baseline sits where the font's ascent and descent centre in the row.
  const double Ascent = Regular.Ascent() * Size / Regular.UnitsPerEm();
  const double Descent = -Regular.Descent() * Size / Regular.UnitsPerEm();
  const double Baseline = (RowHeight + Ascent - Descent) / 2;
  const TColor Paper = ColorToRGB(Styles[siDefault].BkColor);
  const TColor Mark = LineMarkColor(Styles);

  std::string Resources = "/Resources << /Font << ";
  for (int F = 0; F < FaceCount; ++F)
    if (Faces[F].Font)
      Resources += "/F" + std::to_string(F) + ' ' + std::to_string(FirstFontObject + F * ObjectsPerFace) + " 0 R ";
  Resources += ">> >>";

  std::string Content;
  std::map<TColor, std::string> ColorText;
  int Face = -1;
  TColor Ink = -1;
  // Characters of the source's text the font has no glyph for, and the
  // source line of the text being shown (-1 for the header and numbers).
  TReplacementNotes Missing;
  std::int64_t ShownLine = -1;
  // Glyphs of Text in face F as a string of two bytes a glyph, noting what
  // they stand for. Bytes a literal string cannot hold as they are get
  // their escapes (a line end would be read as one).
  const auto Show = [&](int F, std::u32string_view Text) {
    Faces[F].Used = true;
    const TTrueTypeFont& Font = *Faces[F].Font;
    std::vector<char32_t>& Back = Faces[F].ToUnicode;
    // Room for every byte escaped, written in place: the hot loop of a
    // large export (bench: -f pdf of the 20 MB corpus).
    const std::size_t Start = Content.size();
    Content.resize(Start + 4 * Text.size() + 8);
    char* Out = Content.data() + Start;
    *Out++ = '(';
    bool Missed = false;
    for (const char32_t Code : Text) {
      const std::uint16_t Glyph = Font.GlyphOf(Code);
      if (char32_t& Set = Back[Glyph]; Set == 0) Set = Glyph == 0 ? U'\uFFFD' : Code;
      // Noted after the loop: a call in it would cost every character
      // (-f pdf of the corpus, bench/exporter_side_by_side.py --format pdf).
      Missed |= Glyph == 0;
      for (const unsigned char Byte : {static_cast<unsigned char>(Glyph >> 8), static_cast<unsigned char>(Glyph)}) {
        switch (Byte) {
        case '(': case ')': case '\\': *Out++ = '\\'; *Out++ = static_cast<char>(Byte); break;
        case '\r': *Out++ = '\\'; *Out++ = 'r'; break;
        case '\n': *Out++ = '\\'; *Out++ = 'n'; break;
        default: *Out++ = static_cast<char>(Byte);
        }
      }
    }
    for (const char C : std::string_view(") Tj\n")) *Out++ = C;
    Content.resize(static_cast<std::size_t>(Out - Content.data()));
    if (Missed && ShownLine >= 0) [[unlikely]]
      for (const char32_t Code : Text)
        if (Font.GlyphOf(Code) == 0) Missing.Note(ShownLine, Code);
  };
  const auto Use = [&](int F, TColor Color) {
    if (F != Face) {
      Content += "/F" + std::to_string(F) + ' ' + Number(Size) + " Tf\n";
      Face = F;
    }
    if (Color != Ink) {
      // Colours are few: each one's operator is made once.
      auto Known = ColorText.find(Color);
      if (Known == ColorText.end()) Known = ColorText.emplace(Color, Rgb(Color) + " rg\n").first;
      Content += Known->second;
      Ink = Color;
    }
  };
  const auto Utf32 = [](const std::string& Text) {
    std::u32string Out;
    for (const unsigned char C : Text) Out.push_back(C < 0x80 ? C : U'\uFFFD');
    return Out;
  };
  // The title as the header shows it: its UTF-8 decoded, anything else one
  // replacement character a byte.
  std::u32string TitleText;
  {
    std::size_t I = 0;
    while (I < Title.size()) {
      const unsigned char C = static_cast<unsigned char>(Title[I]);
      int Length = C < 0x80 ? 1 : (C >> 5) == 6 ? 2 : (C >> 4) == 14 ? 3 : (C >> 3) == 30 ? 4 : 0;
      char32_t Code = Length == 1 ? C : Length == 2 ? C & 0x1F : Length == 3 ? C & 0x0F : C & 0x07;
      bool Good = Length > 0 && I + Length <= Title.size();
      for (int K = 1; Good && K < Length; ++K) {
        const unsigned char Next = static_cast<unsigned char>(Title[I + K]);
        Good = (Next & 0xC0) == 0x80;
        Code = Code << 6 | (Next & 0x3F);
      }
      TitleText.push_back(Good && (Code >= 0x20) ? Code : U'\uFFFD');
      I += Good ? Length : 1;
    }
  }

  std::vector<int> PageObjects;
  LayOutPages(Source, Geometry, Facts, [&](const TPage& Page) {
    const std::vector<TPageRow>& Rows = Page.Rows;
    const std::int64_t Number = Page.Number;
    Content.clear();
    Face = -1;
    Ink = -1;
    // The paper in the default style's background when it is not white.
    if ((Paper & 0xFFFFFF) != 0xFFFFFF)
    {
      Content += Rgb(Paper) + " rg\n";
      AppendOperator(Content, {0, 0, Geometry.Width, Geometry.Height}, "re f");
    }
    // Backgrounds of marked rows, then of runs whose style has one of its own.
    for (std::size_t R = 0; R < Rows.size(); ++R) {
      double X = Left + Facts.GutterCells * Cell;
      const double Y = Top - (PageHeaderRows + static_cast<double>(R) + 1) * RowHeight;
      if (Rows[R].Marked) {
        Content += Rgb(Mark) + " rg\n";
        AppendOperator(Content, {X, Y, Cell * Facts.Columns, RowHeight}, "re f");
      }
      for (std::uint32_t K = 0; K < Rows[R].RunCount; ++K) {
        const TPageRun& Run = Page.Runs[Rows[R].FirstRun + K];
        const TColor Back = ColorToRGB(Styles[Run.Style].BkColor);
        const double W = Cell * static_cast<double>(Run.Length);
        if (Back != Paper) {
          Content += Rgb(Back) + " rg\n";
          AppendOperator(Content, {X, Y, W, RowHeight}, "re f");
        }
        X += W;
      }
    }
    Content += "BT\n";
    const TColor Text = Styles[siDefault].FgColor;
    // The header: the title at the left, "page N of M" at the right.
    const std::u32string Counter = Utf32("page " + std::to_string(Number) + " of " + std::to_string(Facts.Pages));
    Use(0, Text);
    AppendOperator(Content, {1, 0, 0, 1, Left, Top - Baseline}, "Tm");
    const std::size_t Room = static_cast<std::size_t>(std::max(0, Facts.Columns + Facts.GutterCells - 2 -
                                                                       static_cast<int>(Counter.size())));
    Show(0, TitleText.size() > Room ? TitleText.substr(0, Room) : TitleText);
    AppendOperator(Content, {1, 0, 0, 1, Left + static_cast<double>(Facts.Columns + Facts.GutterCells - static_cast<int>(Counter.size())) * Cell, Top - Baseline}, "Tm");
    Show(0, Counter);
    for (std::size_t R = 0; R < Rows.size(); ++R) {
      const TPageRow& Row = Rows[R];
      const double Y = Top - (PageHeaderRows + static_cast<double>(R)) * RowHeight - Baseline;
      if (Facts.GutterCells > 0) {
        std::u32string Gutter = Row.Continued ? std::u32string(1, PageWrapMark) : Utf32(std::to_string(Row.Line + 1));
        Use(0, Text);
        AppendOperator(Content, {1, 0, 0, 1, Left + (Facts.GutterCells - 1 - static_cast<int>(Gutter.size())) * Cell, Y}, "Tm");
        Show(0, Gutter);
      }
      if (Row.RunCount == 0) continue;
      AppendOperator(Content, {1, 0, 0, 1, Left + Facts.GutterCells * Cell, Y}, "Tm");
      ShownLine = Row.Line;
      for (std::uint32_t K = 0; K < Row.RunCount; ++K) {
        const TPageRun& Run = Page.Runs[Row.FirstRun + K];
        Use(StyleFace[static_cast<std::size_t>(Run.Style)], Styles[Run.Style].FgColor);
        Show(Face, Page.TextOf(Run));
      }
      ShownLine = -1;
    }
    Content += "ET\n";
    const int PageObject = FirstPageObject + 2 * static_cast<int>(PageObjects.size());
    PageObjects.push_back(PageObject);
    Pdf.Object(PageObject, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + ::Number(Geometry.Width) + ' ' +
                               ::Number(Geometry.Height) + "] " + Resources + " /Contents " +
                               std::to_string(PageObject + 1) + " 0 R >>");
    Pdf.Stream(PageObject + 1, "", Content);
  });

  std::string Kids;
  for (const int Page : PageObjects) Kids += std::to_string(Page) + " 0 R ";
  Pdf.Object(PagesObject, "<< /Type /Pages /Kids [" + Kids + "] /Count " + std::to_string(PageObjects.size()) + " >>");

  for (int F = 0; F < FaceCount; ++F) {
    if (!Faces[F].Font) continue;
    const TTrueTypeFont& Font = *Faces[F].Font;
    const int Base = FirstFontObject + F * ObjectsPerFace;
    const std::string Name = FontName(Faces[F].Path);
    const double Scale = 1000.0 / Font.UnitsPerEm();
    const auto Scaled = [&](int Value) { return std::to_string(static_cast<int>(std::lround(Value * Scale))); };
    Pdf.Object(Base, "<< /Type /Font /Subtype /Type0 /BaseFont /" + Name +
                         " /Encoding /Identity-H /DescendantFonts [" + std::to_string(Base + 1) +
                         " 0 R] /ToUnicode " + std::to_string(Base + 4) + " 0 R >>");
    Pdf.Object(Base + 1, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + Name +
                             " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                             " /FontDescriptor " + std::to_string(Base + 2) + " 0 R /DW " +
                             std::to_string(Width) + " /CIDToGIDMap /Identity >>");
    const std::array<int, 4> Box = Font.BoundingBox();
    Pdf.Object(Base + 2, "<< /Type /FontDescriptor /FontName /" + Name + " /Flags " +
                             std::to_string(1 + 32 + (Font.Italic() ? 64 : 0)) + " /FontBBox [" + Scaled(Box[0]) +
                             ' ' + Scaled(Box[1]) + ' ' + Scaled(Box[2]) + ' ' + Scaled(Box[3]) +
                             "] /ItalicAngle " + Number(Font.ItalicAngle()) + " /Ascent " + Scaled(Font.Ascent()) +
                             " /Descent " + Scaled(Font.Descent()) + " /CapHeight " + Scaled(Font.CapHeight()) +
                             " /StemV 80 /FontFile2 " + std::to_string(Base + 3) + " 0 R >>");
    Pdf.Stream(Base + 3, "/Length1 " + std::to_string(Font.Bytes().size()), Font.Bytes());
    Pdf.Stream(Base + 4, "", ToUnicodeMap(Faces[F].ToUnicode));
  }
  Pdf.Finish();
  Sink.Flush();
  TReplacedChars Replaced;
  Replaced.Keep(0, std::move(Missing));
  const std::string Font = FontName(Faces[0].Path);
  return Replaced.Warnings("is not in the font " + Font + "; shown as its missing-glyph box",
                           "are not in the font " + Font + "; each shown as its missing-glyph box");
}
