/*
 * Carries the style table to and from the settings file, taking key names and defaults from
 * StyleInfos and passing colors as HTML text in both directions.
 */
#include "styles/Settings.h"

#include "styles/StyleInfo.h"

void LoadStyleSettings(const TIniSnapshot& Ini, TStyleTable& Styles) {
  for (const TStyleIndex Index : StylesByColorIndex) {
    const TStyleInfo& Info = StyleInfos[Index];
    TTokenStyle& Style = Styles[Index];
    // The default goes through ColorToHtml too, so a missing key and a stored one are parsed the
    // same way.
    Style.BkColor = HtmlToColor(Ini.ReadString(SectionColors, Info.BkKey, ColorToHtml(Info.DefaultBk)));
    Style.FgColor = HtmlToColor(Ini.ReadString(SectionColors, Info.FgKey, ColorToHtml(Info.DefaultFg)));
    if (!Info.BoldKey.empty()) {
      Style.Bold = Ini.ReadBool(SectionStyles, Info.BoldKey, Info.DefaultBold);
      Style.Italic = Ini.ReadBool(SectionStyles, Info.ItalKey, Info.DefaultItalic);
    }
  }
}

void SaveColorSettings(TIniFile& Ini, const TStyleTable& Styles) {
  // A write that throws leaves before Commit, and Update's destructor then cancels the whole
  // batch.
  TIniUpdate Update(Ini);
  for (const TStyleInfo& Info : StyleInfos) {
    const TTokenStyle& Style = Styles[Info.Index];
    Ini.WriteString(SectionColors, Info.BkKeyWritten, ColorToHtml(Style.BkColor));
    Ini.WriteString(SectionColors, Info.FgKeyWritten, ColorToHtml(Style.FgColor));
    if (!Info.BoldKey.empty()) {
      Ini.WriteBool(SectionStyles, Info.BoldKey, Style.Bold);
      Ini.WriteBool(SectionStyles, Info.ItalKey, Style.Italic);
    }
  }
  Update.Commit();
}
