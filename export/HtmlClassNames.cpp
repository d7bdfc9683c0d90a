/*
 * Builds the standard table of class names, derives prefixed tables from it, and tests whether a
 * text can serve as such a prefix.
 */
#include "export/HtmlClassNames.h"

#include "styles/StyleInfo.h"

THtmlClassNames::THtmlClassNames() {
  for (const TStyleInfo& Info : StyleInfos) FNames[Info.Index] = Info.HtmlClass;
  FNames[Border] = "border";
  FNames[Gutter] = "gutter";
}

THtmlClassNames THtmlClassNames::Prefixed(std::string_view Prefix) {
  THtmlClassNames Names;
  // The border and gutter slots change too: prefix "a" turns "border" into "a-border".
  for (std::string& Name : Names.FNames) Name = std::string(Prefix) + "-" + Name;
  return Names;
}

namespace {

constexpr bool IsDigit(char C) { return C >= '0' && C <= '9'; }

constexpr bool IsNameChar(char C) {
  return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || IsDigit(C) || C == '-' || C == '_';
}

} // namespace

bool IsClassPrefix(std::string_view Prefix) {
  if (Prefix.empty() || IsDigit(Prefix[0])) return false;
  // "-1" fails here, but a lone "-" passes, as the joining hyphen then follows it: "--comment".
  if (Prefix[0] == '-' && Prefix.size() > 1 && IsDigit(Prefix[1])) return false;
  for (const char C : Prefix)
    if (!IsNameChar(C)) return false;
  return true;
}
