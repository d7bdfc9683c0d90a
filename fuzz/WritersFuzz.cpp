// The writers: the text of the HTML page's preformatted block, with tags
// dropped and entities decoded, and the text of the RTF document, with its
// control words dropped and its escapes decoded, are the source's lines;
// with hidden characters marked, the lines with each of them as its mark.
// The terminal's text, its sequences dropped, has a line per source line
// holding that line's printable ASCII in order (other characters become
// caret forms, UTF-8 and marks); LaTeX's body closes every group it opens
// within its line. An excerpt's page holds the whole page's lines of its
// ranges, byte for byte, and marked lines change no text of any format. A
// site page's block has the same text, each line opened by its anchor in
// order, and closes each element it opens, in order, within its line.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "export/AnsiExport.h"
#include "export/ByteSink.h"
#include "export/Excerpt.h"
#include "export/HtmlExport.h"
#include "export/LatexExport.h"
#include "export/RtfExport.h"
#include "export/OutputCharset.h"
#include "fuzz/FuzzCheck.h"
#include "styles/StyleInfo.h"
#include "styles/TokenStyles.h"
#include "tokenizer/HiddenChars.h"
#include "tokenizer/SourceReferences.h"
#include "tokenizer/SourceText.h"

namespace {

// The lines of the page's <pre> block as they stand, without their CR LF.
std::vector<std::string_view> HtmlBodyLines(std::string_view Page) {
  const std::size_t Begin = Page.find("<pre");
  const std::size_t End = Page.rfind("</pre>");
  FUZZ_CHECK(Begin != std::string_view::npos && End != std::string_view::npos);
  std::vector<std::string_view> Lines;
  for (std::size_t At = Page.find("\r\n", Begin) + 2; At < End;) {
    const std::size_t Break = Page.find("\r\n", At);
    FUZZ_CHECK(Break != std::string_view::npos && Break < End);
    Lines.push_back(Page.substr(At, Break - At));
    At = Break + 2;
  }
  return Lines;
}

// The entity at Body[I] appended to Text as its character; I after it.
void DecodeEntity(std::string_view Body, std::size_t& I, std::string& Text) {
  const std::size_t Semicolon = Body.find(';', I);
  FUZZ_CHECK(Semicolon != std::string_view::npos);
  const std::string_view Entity = Body.substr(I, Semicolon + 1 - I);
  if (Entity == "&lt;") Text += '<';
  else if (Entity == "&gt;") Text += '>';
  else if (Entity == "&amp;") Text += '&';
  else if (Entity == "&quot;") Text += '"';
  else FUZZ_CHECK(!"an entity the writer does not write");
  I = Semicolon + 1;
}

bool IsMarkTag(std::string_view Tag) {
  return Tag.substr(0, 13) == "<span style=\"" && Tag.find("\" title=\"&#x") != std::string_view::npos;
}

// The lines of the page's <pre> block, each ended by CR LF.
std::string HtmlBodyText(std::string_view Page) {
  const std::string_view Open = "<pre class=\"default\">\r\n";
  const std::size_t Begin = Page.find(Open);
  FUZZ_CHECK(Begin != std::string_view::npos);
  const std::size_t End = Page.find("</pre>", Begin);
  FUZZ_CHECK(End != std::string_view::npos);
  const std::string_view Body = Page.substr(Begin + Open.size(), End - Begin - Open.size());
  std::string Text;
  for (std::size_t I = 0; I < Body.size();) {
    if (Body[I] == '<') {
      const std::size_t Close = Body.find('>', I);
      FUZZ_CHECK(Close != std::string_view::npos);
      const std::string_view Tag = Body.substr(I, Close + 1 - I);
      // A token's span, a hidden character's mark, which names it, or a
      // marked line's.
      FUZZ_CHECK(Tag == "</span>" || Tag.substr(0, 13) == "<span class=\"" || IsMarkTag(Tag) ||
                 Tag.substr(0, 25) == "<span style=\"background: ");
      I = Close + 1;
    } else if (Body[I] == '&') {
      DecodeEntity(Body, I, Text);
    } else {
      FUZZ_CHECK(Body[I] != '>' && Body[I] != '"');
      Text += Body[I++];
    }
  }
  return Text;
}

// The lines of a site page's block (WriteHtmlBlock with THtmlNames::Site),
// each ended by CR LF. Anchored: every line opens with "<a id=L<n>></a>",
// n from 1.
std::string SiteBlockText(std::string_view Block, bool Anchored) {
  const std::size_t Begin = Block.find(">\r\n");
  FUZZ_CHECK(Block.substr(0, 5) == "<pre " && Begin != std::string_view::npos);
  const std::size_t End = Block.rfind("</pre>\r\n");
  FUZZ_CHECK(End != std::string_view::npos && End >= Begin + 3);
  const std::string_view Body = Block.substr(Begin + 3, End - Begin - 3);
  std::string Text;
  std::vector<std::string_view> Open;  // the elements open, innermost last
  std::size_t Line = 0;
  for (std::size_t I = 0; I < Body.size();) {
    if (Anchored && (I == 0 || Body[I - 1] == '\n')) {
      const std::string Anchor = "<a id=L" + std::to_string(++Line) + "></a>";
      FUZZ_CHECK(Body.substr(I, Anchor.size()) == Anchor);
      I += Anchor.size();
      continue;
    }
    if (Body[I] == '<') {
      const std::size_t Close = Body.find('>', I);
      FUZZ_CHECK(Close != std::string_view::npos);
      const std::string_view Tag = Body.substr(I, Close + 1 - I);
      I = Close + 1;
      if (Tag[1] == '/') {
        FUZZ_CHECK(!Open.empty() && Tag.substr(2, Tag.size() - 3) == Open.back());
        Open.pop_back();
        continue;
      }
      if (IsMarkTag(Tag)) {
        Open.push_back("span");
        continue;
      }
      const std::string_view Name = Tag.substr(1, Tag.size() - 2);
      bool Known = false;
      for (const TStyleInfo& Info : StyleInfos) Known = Known || (!Info.SiteElement.empty() && Name == Info.SiteElement);
      FUZZ_CHECK(Known);
      Open.push_back(Name);
    } else if (Body[I] == '&') {
      DecodeEntity(Body, I, Text);
    } else {
      FUZZ_CHECK(Body[I] != '>' && Body[I] != '"');
      if (Body[I] == '\r') FUZZ_CHECK(Open.empty());
      Text += Body[I++];
    }
  }
  FUZZ_CHECK(Open.empty());
  return Text;
}

int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  return -1;
}

void AppendUtf8(std::string& Text, char32_t Code) {
  if (Code < 0x80) {
    Text += static_cast<char>(Code);
  } else if (Code < 0x800) {
    Text += static_cast<char>(0xC0 | (Code >> 6));
    Text += static_cast<char>(0x80 | (Code & 0x3F));
  } else if (Code < 0x10000) {
    Text += static_cast<char>(0xE0 | (Code >> 12));
    Text += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
    Text += static_cast<char>(0x80 | (Code & 0x3F));
  } else {
    Text += static_cast<char>(0xF0 | (Code >> 18));
    Text += static_cast<char>(0x80 | ((Code >> 12) & 0x3F));
    Text += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
    Text += static_cast<char>(0x80 | (Code & 0x3F));
  }
}

// The document's text at the top level, with code page bytes and UTF-16
// units turned back into the document's own bytes, \par as LF. Groups inside (the font
// and color tables) hold no text of the document.
std::string RtfText(std::string_view Rtf) {
  std::string Text;
  int Depth = 0;
  std::uint16_t HighSurrogate = 0;
  for (std::size_t I = 0; I < Rtf.size();) {
    const char C = Rtf[I];
    if (C == '{' || C == '}') {
      Depth += C == '{' ? 1 : -1;
      FUZZ_CHECK(Depth >= 0);
      ++I;
      continue;
    }
    if (C == '\r' || C == '\n') { // line ends of the file are not text
      ++I;
      continue;
    }
    if (C != '\\') {
      if (Depth == 1) Text += C;
      ++I;
      continue;
    }
    FUZZ_CHECK(I + 1 < Rtf.size());
    const char Next = Rtf[I + 1];
    if (Next == '\\' || Next == '{' || Next == '}') {
      if (Depth == 1) Text += Next;
      I += 2;
      continue;
    }
    if (Next == '\'') { // a code page byte: the document's own byte
      FUZZ_CHECK(I + 3 < Rtf.size());
      const int Hi = HexValue(Rtf[I + 2]), Lo = HexValue(Rtf[I + 3]);
      FUZZ_CHECK(Hi >= 0 && Lo >= 0);
      if (Depth == 1) Text += static_cast<char>(Hi * 16 + Lo);
      I += 4;
      continue;
    }
    std::size_t End = I + 1;
    while (End < Rtf.size() && Rtf[End] >= 'a' && Rtf[End] <= 'z') ++End;
    FUZZ_CHECK(End > I + 1);
    const std::string_view Word = Rtf.substr(I + 1, End - I - 1);
    const std::size_t NumberBegin = End;
    if (End < Rtf.size() && Rtf[End] == '-') ++End;
    while (End < Rtf.size() && Rtf[End] >= '0' && Rtf[End] <= '9') ++End;
    const std::string Number(Rtf.substr(NumberBegin, End - NumberBegin));
    if (Word == "u") {
      // A UTF-16 unit of a character beyond ASCII, then its one fallback
      // character (\uc1), which a reader skips.
      FUZZ_CHECK(!Number.empty());
      const auto Unit = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::stol(Number)));
      if (End + 3 < Rtf.size() && Rtf[End] == '\\' && Rtf[End + 1] == '\'') End += 4;
      else {
        FUZZ_CHECK(End < Rtf.size() && Rtf[End] != '\\' && Rtf[End] != '{' && Rtf[End] != '}');
        ++End;
      }
      if (Unit >= 0xD800 && Unit <= 0xDBFF) {
        FUZZ_CHECK(HighSurrogate == 0);
        HighSurrogate = Unit;
      } else if (Unit >= 0xDC00 && Unit <= 0xDFFF) {
        FUZZ_CHECK(HighSurrogate != 0);
        if (Depth == 1) AppendUtf8(Text, 0x10000 + ((char32_t(HighSurrogate) - 0xD800) << 10) + (Unit - 0xDC00));
        HighSurrogate = 0;
      } else {
        FUZZ_CHECK(HighSurrogate == 0);
        if (Depth == 1) AppendUtf8(Text, Unit);
      }
      I = End;
      continue;
    }
    if (End < Rtf.size() && Rtf[End] == ' ') ++End; // the delimiter belongs to the word
    if (Word == "par" && Depth == 1) Text += '\n';
    I = End;
  }
  FUZZ_CHECK(Depth == 0 && HighSurrogate == 0);
  return Text;
}

// Text with each hidden character as its mark, where Marks.
std::string Marked(std::string_view Text, bool Marks) {
  if (!Marks) return std::string(Text);
  std::string Out;
  const char* P = Text.data();
  const char* const End = P + Text.size();
  for (;;) {
    const char* const Hidden = FindHiddenChar(P, End, Text.data(), End);
    Out.append(P, static_cast<std::size_t>(Hidden - P));
    if (Hidden == End) return Out;
    char Mark[HiddenMarkLength];
    Out += HiddenMark(HiddenCharAt(Hidden, End), Mark);
    P = Hidden + HiddenCharBytes;
  }
}

// The lines of the terminal's text with every "ESC [ ... m" dropped; each
// must have been ended by LF.
std::vector<std::string> AnsiLines(std::string_view Text) {
  std::vector<std::string> Lines(1);
  for (std::size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] == '\x1b') {
      const std::size_t End = Text.find('m', I);
      FUZZ_CHECK(End != std::string_view::npos && Text[I + 1] == '[');
      I = End;
    } else if (Text[I] == '\n') {
      Lines.emplace_back();
    } else {
      Lines.back() += Text[I];
    }
  }
  FUZZ_CHECK(Lines.back().empty());
  Lines.pop_back();
  return Lines;
}

// Whether Wanted's bytes occur in Line in their order.
bool InOrder(std::string_view Wanted, std::string_view Line) {
  std::size_t At = 0;
  for (const char C : Wanted) {
    At = Line.find(C, At);
    if (At == std::string_view::npos) return false;
    ++At;
  }
  return true;
}

// Between the Verbatim environment's first and last lines, each line's
// groups close within it; an escaped brace is no group.
void CheckLatexGroups(std::string_view Document) {
  const std::string_view Begin = "}}]\n";
  const std::size_t From = Document.find(Begin);
  const std::size_t To = Document.rfind("\\end{Verbatim}");
  FUZZ_CHECK(From != std::string_view::npos && To != std::string_view::npos && From + Begin.size() <= To);
  int Depth = 0;
  for (std::size_t I = From + Begin.size(); I < To; ++I) {
    const char C = Document[I];
    if (C == '\\' && I + 1 < To && (Document[I + 1] == '{' || Document[I + 1] == '}')) ++I;
    else if (C == '{') ++Depth;
    else if (C == '}') FUZZ_CHECK(--Depth >= 0);
    else if (C == '\n') FUZZ_CHECK(Depth == 0);
  }
  FUZZ_CHECK(Depth == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view Input(reinterpret_cast<const char*>(Data), Size);
  const TSourceText Source = TSourceText::FromText(Input);
  const TStyleTable Styles = DefaultStyles();

  std::string Lines, LinesCrLf;
  for (std::size_t I = 0; I < Source.LineCount(); ++I) {
    Lines.append(I == 0 ? "" : "\n").append(Source.Line(I));
    LinesCrLf.append(Source.Line(I)).append("\r\n");
  }

  // The characters of a UTF-8 text that marks would stand for.
  const bool Marks = DetectTextEncoding(Source) == TTextEncoding::Utf8;
  for (const bool MarksOn : {false, true}) {
    TDocumentOptions Options;
    Options.HiddenMarks = MarksOn;
    const bool Shown = Marks && MarksOn;
    TMemorySink Html;
    WriteHtml(Source, Html, "fuzz.pas", Styles, Options);
    FUZZ_CHECK(HtmlBodyText(Html.Bytes()) == Marked(LinesCrLf, Shown));

    TMemorySink Rtf;
    WriteRtf(Source, Rtf, Styles, Options);
    // The writer handles the first token before it looks for the end, so when
    // that token is already the last line end (no lines, or one empty line)
    // its paragraph mark is written.
    const bool FirstTokenEndsTheText = Source.LineCount() <= 1 && Lines.empty();
    FUZZ_CHECK(RtfText(Rtf.Bytes()) == (FirstTokenEndsTheText ? "\n" : Marked(Lines, Shown)));

    Options.LineNumbers = true;
    std::vector<TTokenView> Tokens;
    ReadAllTokens(Source, Tokens);
    TMemorySink Site;
    WriteHtmlBlock(Source, Tokens, Site, Styles, Options, DetectTextEncoding(Source), {}, THtmlNames::Site);
    FUZZ_CHECK(SiteBlockText(Site.Bytes(), !Source.Empty()) == Marked(LinesCrLf, Shown));
  }

  for (const unsigned TabWidth : {0u, 3u}) {
    TDocumentOptions Options;
    Options.TabWidth = TabWidth;
    TMemorySink Ansi;
    WriteAnsi(Source, Ansi, Styles, TAnsiColors::TrueColor, Options);
    const std::vector<std::string> Shown = AnsiLines(Ansi.Bytes());
    FUZZ_CHECK(Shown.size() == Source.LineCount());
    for (std::size_t I = 0; I < Shown.size(); ++I) {
      std::string Printable;
      for (const char C : Source.Line(I))
        if ((C >= 0x20 && C < 0x7F) || (C == '\t' && TabWidth == 0)) Printable += C;
      FUZZ_CHECK(InOrder(Printable, Shown[I]));
      if (TabWidth != 0) FUZZ_CHECK(Shown[I].find('\t') == std::string::npos);
    }
    TMemorySink Latex;
    WriteLatex(Source, Latex, Styles, Options);
    CheckLatexGroups(Latex.Bytes());
  }

  if (Source.LineCount() == 0) return 0;
  // The middle third and the last line; every third line marked.
  const auto Count = static_cast<std::uint32_t>(Source.LineCount());
  TDocumentOptions Options;
  Options.Lines = {{Count, Count}, {Count / 3 + 1, 2 * Count / 3 + 1}};
  FitLineRanges(Options.Lines, Count, "--lines");
  TMemorySink Whole, Part;
  WriteHtml(Source, Whole, "fuzz.pas", Styles, {});
  WriteExcerpt(*HtmlDocument(Source, "fuzz.pas", Styles, Options), Part, Options.Lines);
  const std::vector<std::string_view> All = HtmlBodyLines(Whole.Bytes());
  const std::vector<std::string_view> Cut = HtmlBodyLines(Part.Bytes());
  FUZZ_CHECK(All.size() == Count);
  std::size_t At = 0;
  for (const TLineRange& Range : Options.Lines)
    for (std::uint32_t Line = Range.First; Line <= Range.Last; ++Line) FUZZ_CHECK(At < Cut.size() && Cut[At++] == All[Line - 1]);
  FUZZ_CHECK(At == Cut.size());

  Options.Lines.clear();
  for (std::uint32_t Line = 1; Line <= Count; Line += 3) Options.MarkLines.push_back({Line, Line});
  TMemorySink Html, Rtf, Ansi, Latex;
  WriteHtml(Source, Html, "fuzz.pas", Styles, Options);
  FUZZ_CHECK(HtmlBodyText(Html.Bytes()) == Marked(LinesCrLf, Marks));
  WriteRtf(Source, Rtf, Styles, Options);
  FUZZ_CHECK(RtfText(Rtf.Bytes()) == (Count == 1 && Lines.empty() ? "\n" : Marked(Lines, Marks)));
  WriteAnsi(Source, Ansi, Styles, TAnsiColors::TrueColor, Options);
  FUZZ_CHECK(AnsiLines(Ansi.Bytes()).size() == Count);
  WriteLatex(Source, Latex, Styles, Options);
  CheckLatexGroups(Latex.Bytes());
  return 0;
}
