/*
 * Turns a font file into the numbers and the character-to-glyph map that embedding needs. Load
 * reads the whole file into FBytes, and TReader finds tables in it by tag and decodes their
 * fields, throwing once a read would pass the end. The cmap fills a flat table for codes below
 * 0x10000 and a sorted list of ranges, which GlyphOf later searches. The "M" advance is looked up
 * last, as it needs that map.
 */
#include "export/TrueTypeFont.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "files/FileError.h"
#include "files/ReadFile.h"

namespace {

// A font file is read whole; no real one comes near this.
constexpr std::uint64_t FontSizeLimit = 64u << 20;

// Numbers are put together from single bytes, high byte first, so neither alignment nor the
// machine's byte order matters. Both strings are held by reference and must outlive the reader.
class TReader {
public:
  TReader(const std::string& Bytes, const std::string& Path) : FBytes(Bytes), FPath(Path) {}
  std::uint32_t U8(std::size_t At) const { return Byte(At); }
  std::uint32_t U16(std::size_t At) const { return Byte(At) << 8 | Byte(At + 1); }
  std::int32_t S16(std::size_t At) const { return static_cast<std::int16_t>(U16(At)); }
  std::uint32_t U32(std::size_t At) const { return U16(At) << 16 | U16(At + 2); }
  // The table's start, or nullopt when the font has none.
  std::optional<std::size_t> Table(const char* Tag) const {
    const std::uint32_t Count = U16(4);
    for (std::uint32_t I = 0; I < Count; ++I) {
      // Records of 16 bytes follow a 12-byte header, so the third (I = 2) starts at 44.
      const std::size_t Entry = 12 + 16 * I;
      if (std::memcmp(FBytes.data() + Check(Entry, 16), Tag, 4) == 0) {
        const std::size_t Offset = U32(Entry + 8);
        Check(Offset, U32(Entry + 12));
        return Offset;
      }
    }
    return std::nullopt;
  }
  std::size_t Need(const char* Tag) const {
    if (const std::optional<std::size_t> At = Table(Tag)) return *At;
    throw EReadError(FPath, std::string("not a TrueType font this program can embed (no ") + Tag + " table)");
  }

private:
  std::uint32_t Byte(std::size_t At) const { return static_cast<unsigned char>(FBytes[Check(At, 1)]); }
  std::size_t Check(std::size_t At, std::size_t Length) const {
    // Subtracting after the first test avoids a sum that could wrap. With 100 bytes, At 96 and
    // Length 16, 16 > 4 throws.
    if (At > FBytes.size() || Length > FBytes.size() - At) throw EReadError(FPath, "the font file is cut off");
    return At;
  }
  const std::string& FBytes;
  const std::string& FPath;
};

} // namespace

TTrueTypeFont TTrueTypeFont::Load(const std::string& Path) {
  TTrueTypeFont Font;
  Font.FBytes = ReadFileText(Path, TFileKinds::RegularOnly, FontSizeLimit);
  const TReader R(Font.FBytes, Path);
  if (R.U32(0) != 0x00010000 && R.U32(0) != 0x74727565) throw EReadError(Path, "not a TrueType font");
  const std::size_t Head = R.Need("head");
  Font.FUnitsPerEm = static_cast<int>(R.U16(Head + 18));
  if (Font.FUnitsPerEm == 0) throw EReadError(Path, "the font has no units per em");
  Font.FBox = {R.S16(Head + 36), R.S16(Head + 38), R.S16(Head + 40), R.S16(Head + 42)};
  const std::size_t Hhea = R.Need("hhea");
  Font.FAscent = R.S16(Hhea + 4);
  Font.FDescent = R.S16(Hhea + 6);
  const std::uint32_t Metrics = R.U16(Hhea + 34);
  // Only version 2 and later of this table hold a cap height; without one the ascent stands in.
  if (const std::optional<std::size_t> Os2 = R.Table("OS/2"); Os2 && R.U16(*Os2) >= 2)
    Font.FCapHeight = R.S16(*Os2 + 88);
  if (Font.FCapHeight == 0) Font.FCapHeight = Font.FAscent;
  if (const std::optional<std::size_t> Post = R.Table("post")) {
    // Signed 16.16 fixed point: 0xFFF40000 becomes -12.0 degrees.
    Font.FItalicAngle = static_cast<std::int32_t>(R.U32(*Post + 4)) / 65536.0;
    Font.FFixedPitch = R.U32(*Post + 12) != 0;
  }

  // The Unicode subtables: format 12 (every plane) when there is one, and
  // format 4 (the basic plane).
  Font.FBasic.assign(0x10000, 0);
  const std::size_t Cmap = R.Need("cmap");
  const std::uint32_t Subtables = R.U16(Cmap + 2);
  bool Found = false;
  for (std::uint32_t I = 0; I < Subtables; ++I) {
    const std::uint32_t Platform = R.U16(Cmap + 4 + 8 * I);
    const std::uint32_t Encoding = R.U16(Cmap + 6 + 8 * I);
    const std::size_t At = Cmap + R.U32(Cmap + 8 + 8 * I);
    const bool Unicode = Platform == 0 || (Platform == 3 && (Encoding == 1 || Encoding == 10));
    if (!Unicode) continue;
    const std::uint32_t Format = R.U16(At);
    if (Format == 4) {
      const std::uint32_t Segments = R.U16(At + 6) / 2;
      // Four parallel arrays, with two bytes of padding after the first. Three segments put them
      // at At + 14, 22, 28 and 34.
      const std::size_t Ends = At + 14, Starts = Ends + 2 * Segments + 2, Deltas = Starts + 2 * Segments,
                        Offsets = Deltas + 2 * Segments;
      for (std::uint32_t S = 0; S < Segments; ++S) {
        const std::uint32_t First = R.U16(Starts + 2 * S), Last = R.U16(Ends + 2 * S);
        const std::uint32_t Delta = R.U16(Deltas + 2 * S), Offset = R.U16(Offsets + 2 * S);
        // 0xFFFF is the code of the format's closing segment and maps no character.
        for (std::uint32_t Code = First; Code <= Last && Code != 0xFFFF; ++Code) {
          std::uint32_t Glyph = 0;
          if (Offset == 0) {
            // The delta works modulo 65536: code 0x41 with delta 0xFFE3 gives glyph 0x24.
            Glyph = (Code + Delta) & 0xFFFF;
          } else {
            // The offset counts from its own place in the Offsets array, not from the subtable's
            // start. A raw 0 means no glyph, so the delta must not be added to it.
            const std::uint32_t Raw = R.U16(Offsets + 2 * S + Offset + 2 * (Code - First));
            if (Raw != 0) Glyph = (Raw + Delta) & 0xFFFF;
          }
          // Fills only empty entries, whereas format 12 below overwrites, so a nonzero format 12
          // glyph wins over format 4 in whichever order the subtables come.
          if (!Font.FBasic[Code]) Font.FBasic[Code] = static_cast<std::uint16_t>(Glyph);
        }
      }
      Found = true;
    } else if (Format == 12) {
      const std::uint32_t Groups = R.U32(At + 12);
      for (std::uint32_t G = 0; G < Groups; ++G) {
        const std::size_t Group = At + 16 + 12 * G;
        const TRange Range{R.U32(Group), R.U32(Group + 4), R.U32(Group + 8)};
        if (Range.Last < Range.First || Range.Glyph > 0xFFFF) continue;
        Font.FRanges.push_back(Range);
        // The cap keeps Code inside FBasic and lets the loop end even for a Last of 0xFFFFFFFF.
        for (std::uint32_t Code = Range.First; Code <= std::min<std::uint32_t>(Range.Last, 0xFFFF); ++Code)
          Font.FBasic[Code] = static_cast<std::uint16_t>(Range.Glyph + (Code - Range.First));
      }
      Found = true;
    }
  }
  if (!Found) throw EReadError(Path, "not a TrueType font this program can embed (no Unicode cmap)");
  // GlyphOf's binary search relies on this order.
  std::sort(Font.FRanges.begin(), Font.FRanges.end(), [](const TRange& A, const TRange& B) { return A.First < B.First; });

  const std::size_t Hmtx = R.Need("hmtx");
  const std::uint32_t M = Font.FBasic['M'];
  // Glyphs past the last full entry share its advance, hence the clamp. A font without "M" gives
  // glyph 0's.
  Font.FAdvance = static_cast<int>(R.U16(Hmtx + 4 * std::min(M, Metrics == 0 ? 0 : Metrics - 1)));
  if (Font.FAdvance == 0) Font.FAdvance = Font.FUnitsPerEm * 6 / 10;
  return Font;
}

// The search finds the first range starting after Code, so the one before it is the only
// candidate. A range from 0x1F600 to 0x1F64F with Glyph 500 gives 502 for 0x1F602, and 0 for
// 0x1F650 if no later range starts there.
std::uint16_t TTrueTypeFont::GlyphOf(char32_t Code) const {
  if (Code < 0x10000) return FBasic[Code];
  const auto Range = std::upper_bound(FRanges.begin(), FRanges.end(), static_cast<std::uint32_t>(Code),
                                      [](std::uint32_t C, const TRange& R) { return C < R.First; });
  if (Range == FRanges.begin()) return 0;
  const TRange& Found = *(Range - 1);
  return Code <= Found.Last ? static_cast<std::uint16_t>(Found.Glyph + (Code - Found.First)) : 0;
}
