// Text for messages: control characters and stray bytes made visible, every
// other character kept.

#include <gtest/gtest.h>

#include <string>

#include "export/ControlChars.h"

namespace {

// Runs VisibleText over a table of inputs, one test per row, and compares each result with the
// row's expected text. Text is a std::string, not a pointer, so that a row can hold a NUL in its
// middle.
struct TVisibleCase {
  const char* Name;
  std::string Text;
  std::string Shown;
};

class VisibleTextCase : public testing::TestWithParam<TVisibleCase> {};

TEST_P(VisibleTextCase, ShowsControlsAndStrayBytesInCaretForm) {
  EXPECT_EQ(VisibleText(GetParam().Text), GetParam().Shown);
}

// A control is expected as ^ and the byte with 0x40 flipped: 0x1b gives ^[ and 0x7f gives ^?. A
// byte from 0x80 up gets M- and then the form of its low seven bits, so 0x9b gives M-^[. Some
// literals are split because a hex escape would take a following e or 2 as another digit.
INSTANTIATE_TEST_SUITE_P(
    Bytes, VisibleTextCase,
    testing::Values(
        TVisibleCase{"PlainAsciiKept", "src/Unit 1.pas", "src/Unit 1.pas"},
        TVisibleCase{"EscapeSequence", "a\x1b]0;title\x07z", "a^[]0;title^Gz"},
        TVisibleCase{"CarriageReturnAndLineFeed", "a\rb\nc", "a^Mb^Jc"},
        TVisibleCase{"TabAndNul", std::string("a\tb\0c", 5), "a^Ib^@c"},
        TVisibleCase{"Delete", "a\x7f", "a^?"},
        TVisibleCase{"Utf8C1Controls", "\xc2\x80\xc2\x9b\xc2\x9f", "M-^@M-^[M-^_"},
        TVisibleCase{"Utf8LettersKept", "Gr\xc3\xb6\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x98\x80",
                     "Gr\xc3\xb6\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x98\x80"},
        TVisibleCase{"NoBreakSpaceIsNoControl", "\xc2\xa0", "\xc2\xa0"},
        TVisibleCase{"StrayC1Byte", "a\x9b" "2J", "aM-^[2J"},
        TVisibleCase{"StrayHighBytes", "\xa0\xfe\xff", "M- M-~M-^?"},
        TVisibleCase{"CutSequence", "\xe2\x82", "M-bM-^B"},
        TVisibleCase{"CutSequenceBeforeAscii", "\xc3z", "M-Cz"},
        TVisibleCase{"OverlongSlash", "\xc0\xaf", "M-@M-/"},
        TVisibleCase{"Surrogate", "\xed\xa0\x80", "M-mM- M-^@"},
        TVisibleCase{"BeyondUnicode", "\xf4\x90\x80\x80", "M-tM-^PM-^@M-^@"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
