/*
 * Holds the constant table of output formats and the lookups over it. Each row pairs a name and
 * extension with a mask of the layout options it honours and exactly one way of writing: a
 * document made in pieces, pages written straight to a sink, or a structure gathered from the
 * inputs. The small lambdas adapt a TFormatRequest to each exporter's own parameters. A check at
 * compile time keeps the rows consistent, so the lookups need no checks of their own.
 */
#include "cli/OutputFormats.h"

#include "cli/ExportOptions.h"
#include "cli/StructureExport.h"
#include "export/AnsiExport.h"
#include "export/HtmlExport.h"
#include "export/LatexExport.h"
#include "export/PdfExport.h"
#include "export/RtfExport.h"
#include "export/TokenList.h"

namespace {

// Shared by the html, rtf, ansi, ansi256 and latex rows. The tokens and pdf rows spell out
// narrower masks, and tags and outline keep the default of 0, so any layout option given with them
// is refused.
constexpr unsigned TextLayout = loTabWidth | loNoHiddenMarks | loLines | loMarkLines;

// New formats go at the end, so that the lists in messages keep their order.
constexpr TOutputFormat Formats[] = {
    {.Name = "html", .Extension = ".html", .Description = "an HTML page", .HelpOrder = 1,
     .Layout = TextLayout | loLineNumbers | loLineStart | loAnchors | loFragment | loInlineStyles | loClassPrefix |
               loPrintStyle | loFont,
     .Document = [](const TFormatRequest& R) { return HtmlDocument(R.Source, R.Title, R.Styles, R.Options); }},
    {.Name = "rtf", .Extension = ".rtf", .Description = "an RTF document", .HelpOrder = 1,
     .Layout = TextLayout | loLineNumbers | loLineStart | loFont | loFontSize | loBackgrounds,
     .Document = [](const TFormatRequest& R) { return RtfDocument(R.Source, R.Styles, R.Options); }},
    {.Name = "tokens", .Extension = ".tokens", .Description = "one line per token:\nLINE<TAB>COLUMN<TAB>KIND<TAB>TEXT",
     .HelpOrder = 2, .Layout = loLines, .Document = [](const TFormatRequest& R) { return TokenListDocument(R.Source); }},
    {.Name = "ansi", .Extension = ".ansi", .Description = "text with 24-bit color escapes for a terminal",
     .HelpOrder = 1, .Layout = TextLayout,
     .Document = [](const TFormatRequest& R) { return AnsiDocument(R.Source, R.Styles, TAnsiColors::TrueColor, R.Options); }},
    {.Name = "ansi256", .Extension = ".ansi", .Description = "the same with the nearest of 256 xterm colors",
     .HelpOrder = 1, .Layout = TextLayout,
     .Document = [](const TFormatRequest& R) { return AnsiDocument(R.Source, R.Styles, TAnsiColors::Xterm256, R.Options); }},
    {.Name = "latex", .Extension = ".tex", .Description = "a LaTeX document (fancyvrb and xcolor, in\nTeX Gyre Cursor: package tex-gyre)", .HelpOrder = 1,
     .Layout = TextLayout | loFragment,
     .Document = [](const TFormatRequest& R) { return LatexDocument(R.Source, R.Styles, R.Options); }},
    {.Name = "tags", .Extension = ".tags", .Description = "a tags file of the declarations, for\neditors (Vim's :tag)",
     .HelpOrder = 2, .Structure = &TagsStructure},
    {.Name = "outline", .Extension = ".outline.json", .Description = "the declarations as a JSON document",
     .HelpOrder = 2, .Structure = &OutlineStructure},
    {.Name = "pdf", .Extension = ".pdf",
     .Description = "A4 pages with a header and \"page N of M\",\nlong lines wrapped, the font embedded", .HelpOrder = 3,
     .Layout = loLineNumbers | loTabWidth | loLines | loMarkLines,
     .Pages = [](const TFormatRequest& R, TByteSink& Sink) {
       // Only the options in this row's Layout mask are copied. Adding a bit to the mask without
       // copying its field here would accept the option and then ignore it.
       TPageGeometry Geometry;
       Geometry.LineNumbers = R.Options.LineNumbers;
       // A width of 0 keeps the default that TPageGeometry sets for itself.
       if (R.Options.TabWidth > 0) Geometry.TabWidth = R.Options.TabWidth;
       Geometry.Lines = R.Options.Lines;
       Geometry.MarkLines = R.Options.MarkLines;
       return WritePdf(R.Source, Sink, R.Title, R.Styles, Geometry);
     }},
};

// A row that nothing writes, or two writers in one, and -f names that
// collide would only show when that format is chosen.
constexpr bool RowsAreWhole() {
  for (const TOutputFormat& Format : Formats) {
    // Each comparison counts as 0 or 1, so the sum is 1 only when exactly one writer is set.
    if ((Format.Document != nullptr) + (Format.Pages != nullptr) + (Format.Structure != nullptr) != 1) return false;
    if (Format.Name.empty() || !Format.Extension.starts_with('.')) return false;
    // Compares every pair of names, skipping the row itself by address. Extensions may repeat:
    // ansi and ansi256 both use ".ansi".
    for (const TOutputFormat& Other : Formats)
      if (&Other != &Format && Other.Name == Format.Name) return false;
  }
  return true;
}
static_assert(RowsAreWhole(), "every format has one writer, a name of its own and an extension with its dot");

} // namespace

// The span views the static table, so it and pointers to its rows stay valid for the whole run.
std::span<const TOutputFormat> OutputFormats() { return Formats; }

// Depends on html staying the first row; a row put before it would change the default.
const TOutputFormat& DefaultOutputFormat() { return Formats[0]; }

// The comparison is exact and case-sensitive, so "HTML" finds nothing and the caller has to handle
// the null.
const TOutputFormat* FindOutputFormat(std::string_view Name) {
  for (const TOutputFormat& Format : Formats)
    if (Format.Name == Name) return &Format;
  return nullptr;
}
