#pragma once
// The one engine behind every highlighting format (HTML, RTF, the
// terminal's, LaTeX): it owns the token loop, the loop over lines, the
// transition kernel (TransitionKernel.h) as its fast path, and tab stops;
// a format only describes itself. The head and tail of a document are the
// format's TDocumentWriter's (DocumentWriter.h); the body is this engine's.
//
// A format is a small class, made for one document (or one piece of it):
//
//   class TMyFormat {
//   public:
//     static constexpr std::size_t States = ...;    // states of its markup
//     static constexpr std::size_t EntryBytes = 48; // markup entry: 48 or 128
//     // Whether every scan WithText hands over finds tabs too, so that the
//     // kernel may run while tabs are expanded.
//     static constexpr bool ScanFindsTabs = ...;
//     // The markup before each token, by state and kind, and the state
//     // after each kind (MarkupTable.h); a line end's markup holds what
//     // ends a line. The first token finds state 0.
//     const TMarkupTable<States>& Markup() const;
//     // How text is converted: calls Run(Scan, Convert), Scan a scan
//     // ahead (ByteSearch.h) over the bytes of the document's tokens that
//     // finds every byte Convert must see, Convert(Sink, Text) the
//     // appending of a text (tabs already expanded) that holds one.
//     template <class TRun> void WithText(TRun&& Run);
//
//     // And where the format needs them:
//     void LinePrefix(TByteSink& Sink);           // before each line: numbers, anchors
//     bool WritesLastLineEnd(const TTokenView& LineEnd) const;  // the document's last
//     static constexpr bool EmptyTextIsOneLine = true;          // a text without lines
//     // Writes Token itself and says so, or says no: an HTML link.
//     template <class TEngine, class TConvert>
//     bool TakesToken(TEngine& Engine, const TTokenView& Token, TConvert& Convert);
//     // Marked lines (TBodyLayout::Marks): what opens the mark at a marked
//     // line's start, before its prefix; what closes it before its line end,
//     // leaving State as a line starts; the markup of the tokens on a marked
//     // line where it differs (the same states and states after); and what
//     // follows a marked line's end.
//     void BeginMark(TByteSink& Sink);
//     void EndMark(TByteSink& Sink, std::uint8_t& State);
//     const TMarkupTable<States>& MarkedMarkup() const;
//     void AfterMark(TByteSink& Sink);
//   };
//
// Adding a format is one such class in a file of its own, with its
// document's head and tail (AnsiExport.cpp is the smallest), and the
// exporter's row for it in cli/OutputFormats.cpp: its name, extension,
// help, the layout options it takes and its document.
//
// The engine takes one of three roads per document, chosen once:
//  - the kernel over whole batches, where the markup fits the kernel's
//    entries and there are no line prefixes;
//  - with line prefixes, the kernel over each line's tokens, the line end
//    and the next line's prefix between (core_bench's WriteHtmlNumbered);
//  - token by token, where the markup does not fit, tabs are expanded and
//    the format's scan does not find them, or the format takes tokens
//    itself (links).
// All three write the same bytes. A document with marked lines goes token
// by token on a road of its own, so that the three stay as they are.
// Marks of hidden characters (HiddenMarks.h) are a feed in front of the
// engine, which hands it the tokens they cut one at a time (Token,
// EndLine) and their widths for the tab stops (AdvanceColumns).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "export/ByteSink.h"
#include "export/DocumentOptions.h"
#include "export/MarkupTable.h"
#include "export/TabStops.h"
#include "export/OutputCharset.h"
#include "export/TransitionKernel.h"
#include "tokenizer/Tokenizer.h"

// What the engine needs to know of a document besides its format.
struct TBodyLayout {
  unsigned TabWidth = 0;     // 0: tabs kept
  TTextEncoding Encoding = TTextEncoding::Ascii; // for the columns of tab stops
  bool LinePrefixes = false; // the format's LinePrefix before each line
  bool TokenByToken = false; // the format takes some tokens itself
  std::span<const TLineRange> Marks; // marked lines, fitted (export/Excerpt.h)
};

template <class TFormat>
class TFormatEngine {
public:
  static constexpr std::size_t States = TFormat::States;

  TFormatEngine(TByteSink& Sink, TFormat& Format, const TBodyLayout& Layout)
      : FSink(Sink), FFormat(Format), FMarkup(Format.Markup()), FTabs(Layout.TabWidth, Layout.Encoding),
        FLinePrefixes(Layout.LinePrefixes), FMarks(Layout.Marks) {
    if constexpr (requires { FFormat.MarkedMarkup(); }) FMarkedMarkup = &FFormat.MarkedMarkup();
    for (std::size_t State = 0; State < States; ++State)
      for (std::size_t Kind = 0; Kind < TokenKindCount; ++Kind) FKernel.Set(State, Kind, FMarkup.Markup(State, Kind));
    for (std::size_t Kind = 0; Kind < TokenKindCount; ++Kind) FKernel.SetAfter(Kind, FMarkup.After(Kind));
    static_assert(TMarkupTable<States>::Keep == TTransitionTable<States, TFormat::EntryBytes>::KeepState);
    const bool TextFits = !FTabs.Active() || TFormat::ScanFindsTabs;
    FRoad = !FMarks.empty()                                   ? TRoad::Marked
            : Layout.TokenByToken || !FKernel.Fits || !TextFits ? TRoad::Tokens
            : FLinePrefixes                                     ? TRoad::Lines
                                                                : TRoad::Kernel;
  }

  // Before the first token of the document: the first line's prefix;
  // FirstLine: that line's index, for its mark.
  void Start(std::int32_t FirstLine = 0) {
    if (!FLinePrefixes) return;
    if (FRoad == TRoad::Marked) OpenLine(FirstLine);
    LinePrefix();
  }

  // Every token, line ends included, in the order of the text; Last for
  // the batch that ends with the document's last line end.
  void Tokens(std::span<const TTokenView> Batch, bool Last) {
    if (Batch.empty()) return;
    // Tokens come in lines, so the document has a line end by the time it
    // finishes.
    FLineSeen = true;
    FFormat.WithText([&](auto& Scan, auto& Convert) { Body(Batch, Last, Scan, Convert); });
  }

  // One token at a time, for a feed that cuts tokens (export/HiddenMarks.h):
  // every token but a line end, and the line ends, with Last for the
  // document's last; the same bytes as the batches give.
  void Token(const TTokenView& Token) {
    FFormat.WithText([&](auto& Scan, auto& Convert) {
      if (FRoad == TRoad::Marked) MarkedToken(Token, Scan, Convert);
      else TokenOrTaken(Token, Scan, Convert);
    });
  }
  void EndLine(const TTokenView& Token, bool Last) {
    if (FRoad == TRoad::Marked) LineEnd<true>(Token, Last);
    else LineEnd<false>(Token, Last);
  }
  // Text of Columns characters went to the sink after the last token given,
  // in place of one character of the source.
  void AdvanceColumns(std::size_t Columns) { FTabs.Replace(FLastToken, Columns); }

  void Finish() {
    if constexpr (requires { TFormat::EmptyTextIsOneLine; }) {
      if (TFormat::EmptyTextIsOneLine && !FLineSeen) FSink.Append(Step(tkEndOfLine));
    }
  }

  // For a format that takes tokens itself: the markup before a token of
  // Kind, then Text, a part of Token's text, converted.
  template <class TConvert>
  void WriteText(TTokenKind Kind, std::string_view Text, const TTokenView& Token, TConvert& Convert) {
    FSink.Append(Step(Kind));
    AppendText(Text, Token, Convert);
  }
  // The state in force.
  std::uint8_t& State() { return FState; }
  TByteSink& Sink() { return FSink; }

private:
  enum class TRoad { Kernel, Lines, Tokens, Marked };

  // EndLine on a road known: the roads without marks do not pay for them
  // per line (core_bench's WriteHtmlNumbered).
  template <bool Marking>
  void LineEnd(const TTokenView& Token, bool Last) {
    FLineSeen = true;
    bool Marked = false;
    if constexpr (Marking) Marked = CloseLine(Token);
    if constexpr (requires { FFormat.WritesLastLineEnd(Token); }) {
      if (Last && !FFormat.WritesLastLineEnd(Token)) return;
    }
    FSink.Append(Step(tkEndOfLine));
    if constexpr (Marking && requires { FFormat.AfterMark(FSink); }) {
      if (Marked) FFormat.AfterMark(FSink);
    }
    if (FLinePrefixes && !Last) {
      if constexpr (Marking) OpenLine(Token.Line + 1);
      LinePrefix();
    }
  }

  template <class TScan, class TConvert>
  void Body(std::span<const TTokenView> Batch, bool Last, TScan& Scan, TConvert& Convert) {
    switch (FRoad) {
    case TRoad::Kernel: {
      // The last line end goes through EndLine, which a format may have
      // leave it out.
      const bool LastLineEnd = Last && Batch.back().Kind == tkEndOfLine;
      Kernel(LastLineEnd ? Batch.first(Batch.size() - 1) : Batch, Scan, Convert);
      if (LastLineEnd) LineEnd<false>(Batch.back(), true);
      return;
    }
    case TRoad::Lines:
      Lines(Batch, Last, Scan, Convert);
      return;
    case TRoad::Tokens:
      EachToken<false>(Batch, Last, Scan, Convert);
      return;
    case TRoad::Marked:
      EachToken<true>(Batch, Last, Scan, Convert);
      return;
    }
  }

  template <bool Marking, class TScan, class TConvert>
  void EachToken(std::span<const TTokenView> Batch, bool Last, TScan& Scan, TConvert& Convert) {
    for (std::size_t I = 0; I < Batch.size(); ++I) {
      const TTokenView& Token = Batch[I];
      if (Token.Kind == tkEndOfLine) LineEnd<Marking>(Token, Last && I + 1 == Batch.size());
      else if constexpr (Marking) MarkedToken(Token, Scan, Convert);
      else TokenOrTaken(Token, Scan, Convert);
    }
  }

  // A token on the marked road: a marked line opens its mark before its
  // first token, and its tokens take the marked markup.
  template <class TScan, class TConvert>
  void MarkedToken(const TTokenView& Token, TScan& Scan, TConvert& Convert) {
    OpenLine(Token.Line);
    FLastToken = Token;
    if constexpr (requires { FFormat.TakesToken(*this, Token, Convert); }) {
      if (FFormat.TakesToken(*this, Token, Convert)) return;
    }
    OneToken(Token, Scan, Convert);
  }

  void OpenLine(std::int32_t Line) {
    if (FLineOpen) return;
    FLineOpen = true;
    if (Line < 0 || !InLineRanges(FMarks, static_cast<std::size_t>(Line))) return;
    FMarkOpen = true;
    FStepMarkup = FMarkedMarkup;
    if constexpr (requires { FFormat.BeginMark(FSink); }) FFormat.BeginMark(FSink);
  }

  // Before a line end on the marked road: whether the line was marked, its
  // mark closed (an empty line opens its mark here).
  bool CloseLine(const TTokenView& LineEnd) {
    OpenLine(LineEnd.Line);
    FLineOpen = false;
    if (!FMarkOpen) return false;
    FMarkOpen = false;
    FStepMarkup = &FMarkup;
    if constexpr (requires { FFormat.EndMark(FSink, FState); }) FFormat.EndMark(FSink, FState);
    return true;
  }

  template <class TScan, class TConvert>
  void TokenOrTaken(const TTokenView& Token, TScan& Scan, TConvert& Convert) {
    FLastToken = Token;
    if constexpr (requires { FFormat.TakesToken(*this, Token, Convert); }) {
      if (FFormat.TakesToken(*this, Token, Convert)) return;
    }
    OneToken(Token, Scan, Convert);
  }

  template <class TScan, class TConvert>
  void Kernel(std::span<const TTokenView> Tokens, TScan& Scan, TConvert& Convert) {
    WriteTransitions(FSink, FKernel, FState, Tokens, Scan,
                     [&](TByteSink&, const TTokenView& Token) { AppendText(Token.Text, Token, Convert); });
  }

  // Out of line, so that the kernel's loop for a document without line
  // prefixes stays as it was (core_bench's WriteHtml).
  template <class TScan, class TConvert>
  [[gnu::noinline]] void Lines(std::span<const TTokenView> Batch, bool Last, TScan& Scan, TConvert& Convert) {
    ForEachLineOf(
        Batch, Last, [&](std::span<const TTokenView> Line) { Kernel(Line, Scan, Convert); },
        [&](const TTokenView& Token, bool LastToken) { LineEnd<false>(Token, LastToken); });
  }

  template <class TScan, class TConvert>
  void OneToken(const TTokenView& Token, TScan& Scan, TConvert& Convert) {
    const std::string_view Markup = Step(Token.Kind);
    if (Scan.Clean(Token.Text) && (TFormat::ScanFindsTabs || !FTabs.Active())) {
      FSink.Append(Markup, Token.Text);
      return;
    }
    FSink.Append(Markup);
    AppendText(Token.Text, Token, Convert);
  }

  void LinePrefix() {
    if constexpr (requires { FFormat.LinePrefix(FSink); }) FFormat.LinePrefix(FSink);
  }

  // Out of line: the kernel calls it for few tokens, and inside its loop it
  // would take registers from the common path (core_bench's Write*).
  template <class TConvert>
  [[gnu::noinline]] void AppendText(std::string_view Text, const TTokenView& Token, TConvert& Convert) {
    if (!FTabs.Active()) Convert(FSink, Text);
    else FTabs.Expand(Text, Token, [&](std::string_view Piece) { Convert(FSink, Piece); });
  }

  // The markup before a token of Kind; moves to the state after it.
  std::string_view Step(TTokenKind Kind) {
    const std::string_view Markup = FStepMarkup->Markup(FState, Kind);
    const std::uint8_t Next = FMarkup.After(Kind);
    FState = Next == FMarkup.Keep ? FState : Next;
    return Markup;
  }

  TByteSink& FSink;
  TFormat& FFormat;
  const TMarkupTable<States>& FMarkup;
  TTransitionTable<States, TFormat::EntryBytes> FKernel; // FMarkup for the kernel
  TTabStops FTabs;
  std::uint8_t FState = 0;
  TRoad FRoad = TRoad::Tokens;
  bool FLineSeen = false;
  TTokenView FLastToken; // the last given one at a time, for AdvanceColumns
  const bool FLinePrefixes;
  const std::span<const TLineRange> FMarks;
  const TMarkupTable<States>* FMarkedMarkup = &FMarkup; // on a marked line
  const TMarkupTable<States>* FStepMarkup = &FMarkup;   // the one in force
  bool FLineOpen = false; // a token of the line was written (marked road)
  bool FMarkOpen = false; // the line's mark is open
};
