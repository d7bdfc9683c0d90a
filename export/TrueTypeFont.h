#pragma once
// The few facts of a TrueType font file that a PDF needs to embed it whole
// and set text in it: its glyph for each character (the cmap's Unicode
// subtables), its advance, its metrics in the font's own units, and the
// file's bytes themselves. Plain C++; nothing is rendered here.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TTrueTypeFont {
public:
  // Reads and checks the font at Path. Throws EFOpenError / EReadError
  // (files/FileError.h) when it cannot be read, EReadError too when it is
  // no TrueType font this reader understands (no Unicode cmap, cut off).
  static TTrueTypeFont Load(const std::string& Path);

  const std::string& Bytes() const { return FBytes; }
  // The glyph of Code; 0 (the missing glyph) when the font has none.
  std::uint16_t GlyphOf(char32_t Code) const;
  int UnitsPerEm() const { return FUnitsPerEm; }
  // The advance of glyph 0's neighbours in a fixed-pitch font: that of "M".
  int Advance() const { return FAdvance; }
  int Ascent() const { return FAscent; }
  int Descent() const { return FDescent; }  // negative below the baseline
  int CapHeight() const { return FCapHeight; }
  std::array<int, 4> BoundingBox() const { return FBox; }
  bool FixedPitch() const { return FFixedPitch; }
  bool Italic() const { return FItalicAngle != 0; }
  double ItalicAngle() const { return FItalicAngle; }

private:
  std::string FBytes;
  int FUnitsPerEm = 2048;
  int FAdvance = 0;
  int FAscent = 0;
  int FDescent = 0;
  int FCapHeight = 0;
  double FItalicAngle = 0;
  bool FFixedPitch = false;
  std::array<int, 4> FBox{};
  // The basic plane by table, the rest as sorted ranges of format 12.
  std::vector<std::uint16_t> FBasic;  // 65536 entries
  struct TRange {
    std::uint32_t First, Last, Glyph;
  };
  std::vector<TRange> FRanges;
};
