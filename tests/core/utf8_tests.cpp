// The UTF-8 rules the modern syntax goes by: which texts are valid, how a
// character is decoded, and which characters may stand in an identifier.

#include <gtest/gtest.h>

#include <string>

#include "tokenizer/Utf8.h"

namespace {

// Each text is judged three ways: whole by IsValidUtf8, byte by byte through TUtf8Check, and once
// more per cut position with Break() called between two bytes. All three must agree with the
// table, except where a cut falls inside a character.
TEST(Utf8, ValidAndInvalidTexts) {
  struct TCase {
    const char* Name;
    std::string Text;
    bool Valid;
  };
  const TCase Cases[] = {
      {"empty", "", true},
      {"ascii", "begin end.", true},
      {"two bytes", "Gr\xC3\xB6\xC3\x9F" "e", true},
      {"three bytes", "\xE2\x82\xAC", true},
      {"four bytes", "\xF0\x9F\x98\x80", true},
      {"highest", "\xF4\x8F\xBF\xBF", true},
      {"NUL is ASCII", std::string("a\0b", 3), true},
      {"stray continuation", "a\x80", false},
      {"windows-1252 letter", "caf\xE9", false},
      {"truncated at the end", "\xE2\x82", false},
      {"truncated by ASCII", "\xE2\x82x", false},
      {"overlong two bytes", "\xC0\xAF", false},
      {"overlong C1", "\xC1\xBF", false},
      {"overlong three bytes", "\xE0\x80\xAF", false},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"F5 lead", "\xF5\x80\x80\x80", false},
      {"FF byte", "\xFF", false},
  };
  for (const TCase& Case : Cases) {
    EXPECT_EQ(IsValidUtf8(Case.Text), Case.Valid) << Case.Name;
    // Fed a byte at a time the answer is the same, and a break between two
    // bytes of one character breaks it.
    TUtf8Check Whole;
    // Where char is signed, a byte such as 0xE2 would arrive as a negative number; the cast keeps
    // it at 226.
    for (const char C : Case.Text) Whole.Feed(static_cast<unsigned char>(C));
    EXPECT_EQ(Whole.Valid(), Case.Valid) << Case.Name;
    // Cut starts at 1 so that the break has a byte on both sides; empty and one-byte texts skip
    // this loop.
    for (std::size_t Cut = 1; Cut < Case.Text.size(); ++Cut) {
      TUtf8Check Broken;
      for (std::size_t I = 0; I < Case.Text.size(); ++I) {
        if (I == Cut) Broken.Break();
        Broken.Feed(static_cast<unsigned char>(Case.Text[I]));
      }
      // The cut splits a character exactly when the byte after it is a continuation byte,
      // 10xxxxxx. In "Gr\xC3\xB6..." a cut at 3 lands on B6 (B6 & C0 = 80) and must make the text
      // invalid, while a cut at 2 lands on C3 (C3 & C0 = C0) and changes nothing.
      const bool CutsACharacter = (static_cast<unsigned char>(Case.Text[Cut]) & 0xC0) == 0x80;
      EXPECT_EQ(Broken.Valid(), Case.Valid && !CutsACharacter) << Case.Name << " cut at " << Cut;
    }
  }
}

// The ASCII runs are skipped in steps of 32 and 8 bytes: a byte beyond ASCII
// must be seen at every place of a step, and a sequence may straddle two.
TEST(Utf8, EveryPositionAroundTheWordSteps) {
  // Counted from the start of the text, Before = 31 puts E2 at byte 31 and 82 AC at bytes 32 and
  // 33, across a 32-byte edge. Running to 69 passes two such steps and leaves tails of differing
  // length.
  for (std::size_t Before = 0; Before < 70; ++Before) {
    EXPECT_TRUE(IsAscii(std::string(Before, 'a')));
    for (std::size_t After = 0; After < 10; ++After) {
      const std::string A(Before, 'a'), B(After, 'b');
      EXPECT_FALSE(IsAscii(A + "\x80" + B)) << Before << " " << After;
      // E9 announces a three-byte character, but what follows is 'b' or the end of the text.
      EXPECT_FALSE(IsValidUtf8(A + "\xE9" + B)) << Before << " " << After;
      EXPECT_TRUE(IsValidUtf8(A + "\xE2\x82\xAC" + B)) << Before << " " << After;
      EXPECT_FALSE(IsValidUtf8(A + "\xE2\x82" + B)) << Before << " " << After;
    }
  }
}

TEST(Utf8, DecodesEachLength) {
  struct TCase {
    // Compared as a NUL-terminated string below, so U+0000 cannot be added as a case here.
    const char* Bytes;
    std::uint32_t Value;
    std::size_t Length;
  };
  const TCase Cases[] = {{"A", 0x41, 1},
                         {"\xC3\xB6", 0xF6, 2},
                         {"\xDF\xBF", 0x7FF, 2},
                         {"\xE2\x82\xAC", 0x20AC, 3},
                         {"\xEF\xBB\xBF", 0xFEFF, 3},
                         {"\xF0\x9F\x98\x80", 0x1F600, 4},
                         {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4}};
  for (const TCase& Case : Cases) {
    // DecodeUtf8 is given no length, so every case must be a complete sequence. For C3 B6 the
    // value is (03 << 6) | 36 = F6, in hex, with length 2.
    const TCodePoint Char = DecodeUtf8(reinterpret_cast<const unsigned char*>(Case.Bytes));
    EXPECT_EQ(Char.Value, Case.Value) << Case.Bytes;
    EXPECT_EQ(Char.Length, Case.Length) << Case.Bytes;
    char Bytes[4];
    // EncodeUtf8's result serves as the string's length, so Bytes needs no terminator, and four
    // bytes hold the longest form.
    EXPECT_EQ(std::string(Bytes, EncodeUtf8(Case.Value, Bytes)), Case.Bytes);
  }
}

TEST(Utf8Reader, CharactersFedAByteAtATime) {
  const std::string Text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  TUtf8Reader Reader;
  std::u32string Read;
  // Code has no initial value and may be read only when Feed returns true. The ten bytes complete
  // four characters, of 1, 2, 3 and 4 bytes.
  for (const char C : Text)
    if (char32_t Code; Reader.Feed(static_cast<unsigned char>(C), Code)) Read += Code;
  EXPECT_TRUE(Read == U"a\u00E9\u20AC\U0001F600");
}

TEST(Utf8, LettersOfIdentifiers) {
  const std::uint32_t Letters[] = {0xAA, 0xB5, 0xBA, 0xC0, 0xD6, 0xD8, 0xF6, 0xF8, 0xFF, 0x0100, 0x0416, 0x05D0,
                                   0x4E2D, 0x1FFF, 0x3041, 0xAC00, 0xFF21, 0x10000};
  // Many values sit right beside a letter to pin the edges of the ranges: D7 between D6 and D8, F7
  // between F6 and F8, 2000 after 1FFF. 41 is 'A': ASCII letters are expected to be refused here
  // as well.
  const std::uint32_t Others[] = {0x41, 0x7F, 0x80, 0xA0, 0xA9, 0xAB, 0xB4, 0xB6, 0xB9, 0xBB, 0xBF, 0xD7, 0xF7, 0x2000, 0x2013,
                                  0x20AC, 0x2192, 0x2500, 0x3000, 0xE000, 0xFEFF, 0xFF01, 0xFFFD,
                                  0x1F600, 0x10FFFF};
  for (const std::uint32_t Value : Letters) EXPECT_TRUE(IsIdentifierCodePoint(Value)) << std::hex << Value;
  for (const std::uint32_t Value : Others) EXPECT_FALSE(IsIdentifierCodePoint(Value)) << std::hex << Value;
}

} // namespace
