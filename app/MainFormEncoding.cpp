// The main window's View > Encoding: reading the document by a chosen
// encoding, the choice kept per file, and the name the status bar shows.

#include <QLabel>
#include <QMenu>

#include "app/Application.h"
#include "app/BusyCursor.h"
#include "app/EncodingChoices.h"
#include "app/EncodingMenu.h"
#include "app/MainForm.h"
#include "app/UserDialogs.h"
#include "styles/IniFile.h"
#include "tokenizer/SourceLines.h"
#include "view/DisplayLines.h"

// Beside Modern Syntax: both choose how the document is read.
void TMainForm::createEncodingMenu() {
  Encoding1 = AddEncodingMenu(
      View1, [this](const TSourceEncoding* Encoding) { RunGuarded(FDialogs, this, [&] { ChooseEncoding(Encoding); }); },
      [this] { return FEncoding; });
  Encoding1->setEnabled(false);
}

void TMainForm::LoadDocument(const std::string& FileName, const TSourceEncoding* Encoding) {
  const TLoadedSource Loaded = LoadSourceAs(FileName, Encoding, TFileKinds::RegularOnly);
  FDocument = Loaded.Text.WithSyntax(FSyntax);
  FFileSize = static_cast<qint64>(Loaded.FileBytes);
  FEncoding = Encoding;
  FDecodedFrom = Loaded.Decoding.Encoding;
  Encoding1->setEnabled(true);
  // Bytes that did not decode are shown as U+FFFD; the status text says
  // where the first is, until a document without any replaces it. A byte
  // order mark overrides the choice, which the status text says too.
  std::string Warning = DecodeWarning(Loaded.Decoding);
  if (Warning.empty() && Encoding != nullptr && Loaded.Decoding.Encoding != Encoding) {
    const std::string_view Read = Loaded.Decoding.Encoding ? Loaded.Decoding.Encoding->Label : "UTF-8";
    Warning = "The file starts with a byte order mark, which decides: read as " + std::string(Read);
  }
  if (!Warning.empty()) {
    FStatusText->setText(QString::fromUtf8(Warning.data(), static_cast<qsizetype>(Warning.size())));
    FShowsDecodeWarning = true;
  } else if (FShowsDecodeWarning) {
    FStatusText->clear();
    FShowsDecodeWarning = false;
  }
}

void TMainForm::ChooseEncoding(const TSourceEncoding* Encoding) {
  if (FCurrentFile.empty()) return;
  {
    TBusyCursor Busy;
    LoadDocument(FCurrentFile, Encoding);
    HighlightDocument();
  }
  // Shown in the new encoding even when the choice cannot be kept.
  TIniFile Ini(FSettingsFile, /*MakeFolder=*/true);
  StoreEncodingChoice(Ini, FDocumentKey, Encoding);
}

QString TMainForm::EncodingLabel() const {
  if (FDecodedFrom != nullptr)
    return QString::fromUtf8(FDecodedFrom->Label.data(), static_cast<qsizetype>(FDecodedFrom->Label.size()));
  return FView->IsUtf8() ? QStringLiteral("UTF-8") : QStringLiteral("Windows-1252");
}
