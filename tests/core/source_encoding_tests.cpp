// Sources in UTF-16 and in named code pages become UTF-8 documents as they
// are loaded; everything else keeps its bytes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "tests/support/temp_folder.h"
#include "tokenizer/SourceEncoding.h"
#include "tokenizer/LoadSource.h"
#include "tokenizer/Utf8.h"

namespace {

using namespace std::string_literals;

// Feeds byte strings, generated texts and fixture files to the source decoder and checks the UTF-8
// text, the encoding and the bad-byte report that come back. A name goes through
// FindSourceEncoding, and the pointer it gives is passed on to DecodeSource or LoadSourceAs, where
// null means that no encoding was named and only a mark in the bytes can choose one. A null Buffer
// in the result means that the input stands as it is, so the tests settle that before they read
// Buffer and Size. Reports count lines from 0, the warning text from 1.
const std::string Fffd = "\xEF\xBF\xBD";

// Turns a null encoding into "(none)", so that a lookup that finds nothing compares and prints
// like any other result.
std::string Key(const TSourceEncoding* Encoding) { return Encoding ? std::string(Encoding->Key) : "(none)"; }

struct TNameCase {
  const char* Name;
  const char* Key; // nullptr: no such encoding
};

TEST(FindSourceEncoding, KeysAliasesAndSpellings) {
  // Case, blanks, hyphens and underscores make no difference, but the rest of the name must match
  // whole: "latin" and "cp1251x" find nothing. Plain "utf-16" finds nothing either, as it leaves
  // the byte order open.
  const TNameCase Cases[] = {
      {"windows-1251", "windows-1251"}, {"cp1251", "windows-1251"},   {"CP1251", "windows-1251"},
      {"Windows_1251", "windows-1251"}, {"WINDOWS 1251", "windows-1251"}, {"cp874", "windows-874"},
      {"windows-1258", "windows-1258"}, {"utf8", "utf-8"},             {"UTF-8", "utf-8"},
      {"UTF-16LE", "utf-16le"},         {"utf-16 be", "utf-16be"},      {"iso8859-5", "iso-8859-5"},
      {"ISO-8859-15", "iso-8859-15"},   {"iso-8859-1", "iso-8859-1"},   {"latin1", "iso-8859-1"},
      {"koi8r", "koi8-r"},              {"KOI8-U", "koi8-u"},           {"ibm866", "cp866"},
      {"Shift_JIS", "shift_jis"},       {"cp932", "shift_jis"},         {"big5", "big5"},
      {"", nullptr},                    {"-", nullptr},                 {"cp9999", nullptr},
      {"utf-16", nullptr},              {"iso-8859-12", nullptr},       {"windows-1259", nullptr},
      {"latin", nullptr},               {"cp1251x", nullptr},
  };
  for (const TNameCase& Case : Cases) {
    const TSourceEncoding* Found = FindSourceEncoding(Case.Name);
    // The null Key becomes the same "(none)" that Key() gives; comparing a std::string with a null
    // pointer would be undefined behaviour.
    EXPECT_EQ(Key(Found), Case.Key ? Case.Key : "(none)") << '"' << Case.Name << '"';
  }
}

// A name in the table that the C library does not know would fail only when
// a user picks it; every one decodes ASCII to itself.
TEST(SourceEncodings, EveryOneDecodesAsciiHere) {
  for (const TSourceEncoding& Encoding : SourceEncodings()) {
    SCOPED_TRACE(std::string(Encoding.Key));
    // Compares addresses, not keys: the lookup must return the table's own entry, because reports
    // are checked by pointer too, as a few lines below.
    EXPECT_EQ(FindSourceEncoding(Encoding.Key), &Encoding);
    std::string Bytes;
    // The s suffix matters: a range-for over the bare literal would also visit its closing NUL and
    // add a character to the input.
    for (const char C : "begin x := 1; end.\r\n"s) {
      // Widens each ASCII character to a 16-bit unit by hand: 'b' becomes 00 62 for utf-16be and
      // 62 00 for utf-16le.
      if (Encoding.Key == "utf-16be") Bytes += '\0';
      Bytes += C;
      if (Encoding.Key == "utf-16le") Bytes += '\0';
    }
    const TDecodedSource Decoded = DecodeSource(Bytes, &Encoding, 16);
    EXPECT_EQ(Decoded.Report.Encoding, &Encoding);
    EXPECT_EQ(Decoded.Report.BadBytes, 0u);
    // Valid UTF-8 is kept as it stands; the others are decoded.
    if (Decoded.Buffer) EXPECT_EQ(std::string(Decoded.Buffer.get(), Decoded.Size), "begin x := 1; end.\r\n");
    else EXPECT_EQ(Encoding.Key, "utf-8");
  }
}

struct TDecodeCase {
  const char* Name;
  // A std::string, since UTF-16 input holds zero bytes. Literals with a NUL in them need the s
  // suffix, or the text would end at the first one.
  std::string Bytes;
  const char* Named;    // nullptr: no encoding named
  const char* Found;    // the report's encoding; nullptr: the bytes stand
  std::string Text;     // the decoded text; ignored when the bytes stand
  std::size_t BadBytes; // and the line of the first
  // Counted from 0, and also 0 when there are no bad bytes, so it says something only together
  // with BadBytes.
  std::size_t BadLine;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of a dump
// of the struct's bytes.
void PrintTo(const TDecodeCase& Case, std::ostream* Out) { *Out << Case.Name; }

class DecodeCase : public testing::TestWithParam<TDecodeCase> {};

TEST_P(DecodeCase, GivesTheTextAndReport) {
  const TDecodeCase& Case = GetParam();
  const TSourceEncoding* Named = Case.Named ? FindSourceEncoding(Case.Named) : nullptr;
  // Stops on a name the table lacks. The null pointer would otherwise pass for "no encoding named"
  // and the case would test something else.
  ASSERT_TRUE(Case.Named == nullptr || Named != nullptr) << Case.Named;
  const TDecodedSource Decoded = DecodeSource(Case.Bytes, Named, 16);
  EXPECT_EQ(Key(Decoded.Report.Encoding), Case.Found ? Case.Found : "(none)");
  EXPECT_EQ(Decoded.Report.BadBytes, Case.BadBytes);
  EXPECT_EQ(Decoded.Report.FirstBadLine, Case.BadLine);
  // There are two ways for the bytes to stand: no encoding applied, or UTF-8 was named and the
  // input is already valid. In the second the report still names utf-8 although there is no
  // buffer. Named UTF-8 with bad bytes does get a buffer, holding the repaired text.
  const bool Stands = Case.Found == nullptr || (std::string(Case.Found) == "utf-8" && Case.BadBytes == 0);
  ASSERT_EQ(Decoded.Buffer == nullptr, Stands);
  if (Stands) return;
  // Built from pointer and size, because decoded text may hold NUL characters, as in the NulKept
  // case.
  const std::string Text(Decoded.Buffer.get(), Decoded.Size);
  EXPECT_EQ(Text, Case.Text);
  EXPECT_TRUE(IsValidUtf8(Text));
}

// BadBytes counts input bytes, not replacement characters: a lone surrogate gives one U+FFFD but
// counts 2. Utf8NamedRepaired adds up to 6: E9 is 1, the out-of-range F4 90 80 80 is 4, and the
// cut-off C3 at the end is 1. Some literals are split, as in "\xFF\xFE" "a", because a hex escape
// takes in every hex digit that follows it and 'a' is one. The names become parts of test names,
// so they must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeCase,
    testing::Values(
        // Without a mark or a name, as always.
        TDecodeCase{"Plain8Bit", "caf\xE9", nullptr, nullptr, "", 0, 0},
        TDecodeCase{"PlainUtf8", "caf\xC3\xA9", nullptr, nullptr, "", 0, 0},
        TDecodeCase{"Utf16WithoutMarkStands", "a\0b\0"s, nullptr, nullptr, "", 0, 0},
        // A UTF-16 mark decodes, whatever is named.
        TDecodeCase{"Utf16LeMark", "\xFF\xFE" "a\0\x1A\x04\r\0\n\0"s, nullptr, "utf-16le", "a\xD0\x9A\r\n", 0, 0},
        TDecodeCase{"Utf16BeMark", "\xFE\xFF\0a\x04\x1A\0\r\0\n"s, nullptr, "utf-16be", "a\xD0\x9A\r\n", 0, 0},
        TDecodeCase{"MarkOnly", "\xFF\xFE", nullptr, "utf-16le", "", 0, 0},
        TDecodeCase{"SurrogatePair", "\xFF\xFE\x3D\xD8\x00\xDE"s, nullptr, "utf-16le", "\xF0\x9F\x98\x80", 0, 0},
        TDecodeCase{"NulKept", "\xFF\xFE" "a\0\0\0b\0"s, nullptr, "utf-16le", "a\0b"s, 0, 0},
        TDecodeCase{"MarkBeatsTheName", "\xFE\xFF\0x"s, "cp1251", "utf-16be", "x", 0, 0},
        TDecodeCase{"Utf8MarkStandsWhateverIsNamed", "\xEF\xBB\xBF\xCF", "cp1251", nullptr, "", 0, 0},
        // Named, without a mark.
        TDecodeCase{"Utf16LeNamed", "a\0\x1A\x04"s, "utf-16le", "utf-16le", "a\xD0\x9A", 0, 0},
        TDecodeCase{"Utf16BeNamed", "\0a\x04\x1A"s, "utf-16be", "utf-16be", "a\xD0\x9A", 0, 0},
        TDecodeCase{"Cp1251", "\xCF\xF0\xE8 \xB9", "cp1251", "windows-1251", "\xD0\x9F\xD1\x80\xD0\xB8 \xE2\x84\x96", 0, 0},
        TDecodeCase{"Cp1250", "\x8A\xE8", "windows-1250", "windows-1250", "\xC5\xA0\xC4\x8D", 0, 0},
        TDecodeCase{"Koi8R", "\xF0\xD2\xC9", "koi8-r", "koi8-r", "\xD0\x9F\xD1\x80\xD0\xB8", 0, 0},
        TDecodeCase{"Cp1252Euro", "\x80", "windows-1252", "windows-1252", "\xE2\x82\xAC", 0, 0},
        TDecodeCase{"Cp1258ComposesAccents", "A\xEC", "cp1258", "windows-1258", "\xC3\x81", 0, 0},
        TDecodeCase{"ShiftJis", "\x82\xA0", "shift_jis", "shift_jis", "\xE3\x81\x82", 0, 0},
        TDecodeCase{"Utf8NamedAndValidStands", "caf\xC3\xA9", "utf-8", "utf-8", "", 0, 0},
        // What does not decode: one U+FFFD per byte (or UTF-16 unit).
        TDecodeCase{"OddLengthUtf16", "\xFF\xFE" "a\0b"s, nullptr, "utf-16le", "a" + Fffd, 1, 0},
        TDecodeCase{"LoneHighSurrogate", "\xFF\xFE\x00\xD8" "a\0"s, nullptr, "utf-16le", Fffd + "a", 2, 0},
        TDecodeCase{"HighSurrogateAtTheEnd", "\xFF\xFE" "a\0\x00\xD8"s, nullptr, "utf-16le", "a" + Fffd, 2, 0},
        TDecodeCase{"LoneLowSurrogateOnLineTwo", "\xFF\xFE" "a\0\n\0\x00\xDC"s, nullptr, "utf-16le", "a\n" + Fffd, 2,
                    1},
        TDecodeCase{"Cp1251UndefinedByte", "a\r\nb\r\n\x98", "cp1251", "windows-1251", "a\r\nb\r\n" + Fffd, 1, 2},
        TDecodeCase{"Cp1252UndefinedBytes", "\x81\x80\r\x8D", "windows-1252", "windows-1252",
                    Fffd + "\xE2\x82\xAC\r" + Fffd, 2, 0},
        TDecodeCase{"HeldBackLetterStaysBeforeTheMark", "A\x81" "b", "cp1258", "windows-1258", "A" + Fffd + "b", 1, 0},
        TDecodeCase{"ShiftJisCutAtTheEnd", "a\n\x82", "shift_jis", "shift_jis", "a\n" + Fffd, 1, 1},
        TDecodeCase{"Utf8NamedRepaired", "a\xE9\nb\xF4\x90\x80\x80\n\xC3\xA9\xC3", "utf-8", "utf-8",
                    "a" + Fffd + "\nb" + Fffd + Fffd + Fffd + Fffd + "\n\xC3\xA9" + Fffd, 6, 0},
        TDecodeCase{"Utf8SurrogateAndOverlong", "\n\xED\xA0\x80\xC0\xAF", "utf-8", "utf-8",
                    "\n" + Fffd + Fffd + Fffd + Fffd + Fffd, 5, 1}),
    [](const testing::TestParamInfo<TDecodeCase>& Info) { return std::string(Info.param.Name); });

TEST(DecodeWarning, NamesTheLineAndTheCount) {
  const TSourceEncoding* Cp1251 = FindSourceEncoding("cp1251");
  // With no bad bytes the warning is empty, whatever the encoding.
  EXPECT_EQ(DecodeWarning(TDecodeReport{Cp1251, 0, 0}), "");
  EXPECT_EQ(DecodeWarning(TDecodeReport{Cp1251, 1, 11}), "line 12: a byte that is not Windows-1251 is shown as U+FFFD");
  EXPECT_EQ(DecodeWarning(TDecodeReport{&Utf16LeEncoding(), 3, 0}),
            "line 1: 3 bytes that are not UTF-16 LE are shown as U+FFFD, the first on this line");
}

// Larger than a huge page, and growing past the first guess of the output's
// size (each Thai byte is three bytes of UTF-8).
TEST(DecodeSource, LargeTextsWhole) {
  std::string Utf16, Expected16;
  for (int I = 0; I < 400000; ++I) {
    // Six bytes of UTF-16 LE, for x, U+041A and a line feed, become four of UTF-8, so 2,400,000
    // bytes of input shrink to 1,600,000.
    Utf16 += "x\0\x1A\x04\n\0"s;
    Expected16 += "x\xD0\x9A\n";
  }
  const TDecodedSource Wide = DecodeSource("\xFF\xFE" + Utf16, nullptr, 16);
  ASSERT_TRUE(Wide.Buffer);
  // Compared inside EXPECT_TRUE, so that a mismatch does not print both texts, which run to
  // megabytes.
  EXPECT_TRUE(std::string(Wide.Buffer.get(), Wide.Size) == Expected16);

  // 3,145,728 bytes without a line end, which grow to 9,437,184 bytes of UTF-8.
  const std::string Thai(3 << 20, '\xA1');
  std::string ExpectedThai;
  for (std::size_t I = 0; I < Thai.size(); ++I) ExpectedThai += "\xE0\xB8\x81";
  const TDecodedSource Decoded = DecodeSource(Thai + "\n\xFF", FindSourceEncoding("cp874"), 16);
  ASSERT_TRUE(Decoded.Buffer);
  EXPECT_TRUE(std::string(Decoded.Buffer.get(), Decoded.Size) == ExpectedThai + "\n" + Fffd);
  EXPECT_EQ(Decoded.Report.BadBytes, 1u);
  EXPECT_EQ(Decoded.Report.FirstBadLine, 1u);
}

// In parts by several threads, split after line feeds: the same text and
// the same report as in one piece, for texts with characters, surrogate
// pairs, bad bytes and CR LF all around the places where parts may end.
TEST(DecodeSource, InPartsAsInOnePiece) {
  struct TCase {
    const char* Named; // nullptr: by the mark the text starts with
    std::string Unit;  // repeated with line ends into the text
  };
  const TCase Cases[] = {
      {nullptr, "\xFF\xFE"}, // UTF-16 LE, units added below
      {nullptr, "\xFE\xFF"}, // UTF-16 BE
      {"windows-1251", "\xCF\xF0\x98"},
      {"windows-1258", "A\xEC\x81"},
      {"shift_jis", "\x82\xA0\x82"},
      {"utf-8", "\xC3\xA9\xE2\x82"},
  };
  // The fixed seed gives the same texts on every run, so a failing round can be repeated.
  std::mt19937 Random(20);
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Named ? Case.Named : Case.Unit == "\xFF\xFE" ? "utf-16le" : "utf-16be");
    for (int Round = 0; Round < 20; ++Round) {
      std::string Text;
      if (Case.Named == nullptr) {
        const bool Le = Case.Unit == "\xFF\xFE";
        Text = Case.Unit;
        // Letters, a surrogate pair, a lone surrogate, CR, LF.
        const char16_t Units[] = {u'a', 0x041A, 0xD83D, 0xDE00, 0xDC00, u'\r', u'\n', u'\n', 0xD800};
        const int Count = 50 + static_cast<int>(Random() % 200);
        for (int I = 0; I < Count; ++I) {
          const char16_t U = Units[Random() % std::size(Units)];
          // Splits the unit into bytes, to be written in the order the mark announces: 0x041A goes
          // out as 1A 04 for LE and 04 1A for BE.
          const char Lo = static_cast<char>(U & 0xFF), Hi = static_cast<char>(U >> 8);
          Text += Le ? std::string{Lo, Hi} : std::string{Hi, Lo};
        }
        // Leaves half a unit at the end in about half of the rounds.
        if (Random() % 2) Text += 'x'; // odd length
      } else {
        const char* const Ends[] = {"\n", "\r\n", "\r", ""};
        const int Count = 20 + static_cast<int>(Random() % 80);
        // Takes from none to all of the unit's bytes, so characters are often cut short. With the
        // empty line end the next piece follows directly, and a lead byte left over from one piece
        // can meet the first byte of the next.
        for (int I = 0; I < Count; ++I)
          Text += Case.Unit.substr(0, Random() % (Case.Unit.size() + 1)) + Ends[Random() % std::size(Ends)];
      }
      const TSourceEncoding* Named = Case.Named ? FindSourceEncoding(Case.Named) : nullptr;
      // Decoded with the default threading arguments, this is the result that the runs with 2, 3
      // and 8 threads are held to.
      const TDecodedSource Whole = DecodeSource(Text, Named, 16);
      for (const unsigned Threads : {2u, 3u, 8u}) {
        const TDecodedSource Parts = DecodeSource(Text, Named, 16, Threads, 5);
        // Both must agree on whether a buffer exists before either is read. If the bytes stand in
        // both, there is no text to compare and the loop goes on.
        ASSERT_EQ(Parts.Buffer == nullptr, Whole.Buffer == nullptr);
        if (!Whole.Buffer) continue;
        EXPECT_EQ(std::string(Parts.Buffer.get(), Parts.Size), std::string(Whole.Buffer.get(), Whole.Size))
            << "round " << Round << ", " << Threads << " threads";
        EXPECT_EQ(Parts.Report.BadBytes, Whole.Report.BadBytes);
        EXPECT_EQ(Parts.Report.FirstBadLine, Whole.Report.FirstBadLine);
        EXPECT_EQ(Parts.Report.Encoding, Whole.Report.Encoding);
      }
    }
  }
}

std::string FixtureBytes(const std::string& Name) {
  // Binary mode keeps CR LF and other bytes from being translated on platforms that do so; the
  // stream buffer iterators then read without skipping white space.
  std::ifstream In(std::string(TW_TEST_DATA) + "/encodings/" + Name, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), {}};
}

// The three samples hold one text: loaded, each is the UTF-8 one's lines.
TEST(LoadSourceAs, SamplesInUtf16AndCp1251GiveTheirText) {
  const std::string Dir = std::string(TW_TEST_DATA) + "/encodings/";
  const TStrings Expected = LoadSource(Dir + "Cyrillic.utf8.pas").ToLines();
  // These two checks guard the yardstick itself: if the UTF-8 sample failed to load or lost its
  // Cyrillic, the comparisons below would prove little.
  ASSERT_EQ(Expected.size(), 11u);
  ASSERT_NE(Expected[1].find("\xD0\x9A\xD0\xBE\xD0\xBC"), std::string::npos) << "the sample's Cyrillic";
  // The third case names windows-1251 for a file that has a UTF-16 mark, and the mark must win
  // here as it does in DecodeSource.
  struct {
    const char* File;
    const char* Named;
    const char* Found;
  } const Cases[] = {
      {"Cyrillic.utf16le.pas", nullptr, "utf-16le"},
      {"Cyrillic.utf16be.pas", nullptr, "utf-16be"},
      {"Cyrillic.utf16le.pas", "windows-1251", "utf-16le"},
      {"Cyrillic.cp1251.pas", "cp1251", "windows-1251"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(std::string(Case.File) + " " + (Case.Named ? Case.Named : ""));
    const TSourceEncoding* Named = Case.Named ? FindSourceEncoding(Case.Named) : nullptr;
    // Whether the loader builds the line table or skips it must change neither the text nor the
    // report.
    for (const TLineTable Table : {TLineTable::Built, TLineTable::Skipped}) {
      const TLoadedSource Loaded = LoadSourceAs(Dir + Case.File, Named, TFileKinds::AnyReadable, Table);
      EXPECT_EQ(Key(Loaded.Decoding.Encoding), Case.Found);
      EXPECT_EQ(Loaded.Decoding.BadBytes, 0u);
      // Splits the loaded bytes into lines afresh, so both table settings are compared in the same
      // way.
      const TSourceText Whole = TSourceText::FromText({Loaded.Text.Data(), Loaded.Text.Size()});
      EXPECT_EQ(Whole.ToLines(), Expected);
    }
  }
  // Not named, the code page's bytes stand, as they always did.
  const TLoadedSource Raw = LoadSourceAs(Dir + "Cyrillic.cp1251.pas", nullptr);
  EXPECT_EQ(Raw.Decoding.Encoding, nullptr);
  // Compared with the file's bytes as read directly, not with decoded text.
  EXPECT_EQ(std::string(Raw.Text.Data(), Raw.Text.Size()), FixtureBytes("Cyrillic.cp1251.pas"));
}

} // namespace
