// The main window's View > Encoding: reading the current tab's document by
// a chosen encoding, and the choice kept per file.

#include <QLabel>
#include <QMenu>

#include "app/Application.h"
#include "app/DocumentTab.h"
#include "app/EncodingChoices.h"
#include "app/EncodingMenu.h"
#include "app/MainForm.h"
#include "app/UserDialogs.h"
#include "styles/IniFile.h"

// Beside Modern Syntax: both choose how the document is read.
void TMainForm::createEncodingMenu() {
  EncodingMenu = AddEncodingMenu(
      ViewMenu, [this](const TSourceEncoding* Encoding) { RunGuarded(FDialogs, this, [&] { ChooseEncoding(Encoding); }); },
      [this] { return CurrentTab() ? CurrentTab()->Encoding() : nullptr; });
  EncodingMenu->setEnabled(false);
}

void TMainForm::ChooseEncoding(const TSourceEncoding* Encoding) {
  TDocumentTab* Tab = CurrentTab();
  if (!Tab->HasFile()) return;
  // Read anew in the encoding, the reader's place kept, even when the
  // choice cannot be kept.
  Tab->SetEncoding(Encoding);
  TIniFile Ini(FSettingsFile, /*MakeFolder=*/true);
  StoreEncodingChoice(Ini, Tab->AbsoluteFile(), Encoding);
}
