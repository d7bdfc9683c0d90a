#include "app/DocumentTab.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>
#include <system_error>

#include "app/BusyCursor.h"
#include "app/FindBar.h"
#include "app/LocalNames.h"
#include "styles/TokenStyles.h"
#include "tokenizer/SourceEncoding.h"
#include "tokenizer/LoadSource.h"
#include "view/Highlight.h"

TDocumentTab::TDocumentTab(QWidget* Parent) : QWidget(Parent) {
  setObjectName(QStringLiteral("ViewArea"));
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(0);

  FMissingBar = new QWidget(this);
  FMissingBar->setObjectName(QStringLiteral("MissingBar"));
  FMissingBar->setAutoFillBackground(true);
  auto* BarLayout = new QHBoxLayout(FMissingBar);
  BarLayout->setContentsMargins(6, 3, 6, 3);
  FMissingLabel = new QLabel(FMissingBar);
  FMissingLabel->setObjectName(QStringLiteral("MissingText"));
  FMissingLabel->setWordWrap(true);
  auto* Retry = new QPushButton(QStringLiteral("&Retry"), FMissingBar);
  Retry->setObjectName(QStringLiteral("MissingRetry"));
  auto* Close = new QPushButton(QStringLiteral("&Close"), FMissingBar);
  Close->setObjectName(QStringLiteral("MissingClose"));
  BarLayout->addWidget(FMissingLabel, 1);
  BarLayout->addWidget(Retry);
  BarLayout->addWidget(Close);
  connect(Retry, &QPushButton::clicked, this, [this] { emit RetryAsked(); });
  connect(Close, &QPushButton::clicked, this, [this] { emit CloseAsked(); });
  // Tinted toward yellow, as a warning in light and dark palettes alike.
  QPalette Colors = FMissingBar->palette();
  const QColor Base = Colors.color(QPalette::Window);
  Colors.setColor(QPalette::Window, QColor((Base.red() + 255) / 2, (Base.green() + 230) / 2, Base.blue() / 2));
  FMissingBar->setPalette(Colors);
  FMissingBar->hide();

  FView = new TSourceView(this);
  FView->setObjectName(QStringLiteral("FView"));
  FFindBar = new TFindBar(*FView, this);
  Layout->addWidget(FMissingBar);
  Layout->addWidget(FView, 1);
  Layout->addWidget(FFindBar);
  setFocusProxy(FView);
}

QString TDocumentTab::MissingText() const { return FMissingLabel->text(); }

std::optional<TDocumentTab::TStamp> TDocumentTab::StampOf(const std::string& FileName) {
  std::error_code Error;
  TStamp Stamp;
  Stamp.Time = std::filesystem::last_write_time(FileName, Error);
  if (Error) return std::nullopt;
  Stamp.Size = std::filesystem::file_size(FileName, Error);
  if (Error) return std::nullopt;
  Stamp.Id = FileIdOf(FileName);
  return Stamp;
}

void TDocumentTab::Load(const std::string& FileName, const TLoadedSource& Loaded,
                        const TSourceEncoding* Encoding) {
  FFileName = FileName;
  // Read again by its absolute name: the working folder may change.
  FAbsoluteName = AbsoluteName(FileName);
  FAbsolutePath = FromLocal(FAbsoluteName);
  TakeLoaded(Loaded, Encoding);
  FFileId = FileIdOf(FAbsoluteName);
  FStamp = StampOf(FAbsoluteName);
  HideMissing();
  Fill(TReaderPlace{});
}

void TDocumentTab::TakeLoaded(const TLoadedSource& Loaded, const TSourceEncoding* Encoding) {
  FDocument = Loaded.Text;
  FFileBytes = Loaded.FileBytes;
  FEncoding = Encoding;
  FDecodedFrom = Loaded.Decoding.Encoding;
  // Bytes that did not decode are shown as U+FFFD, and the warning says
  // where the first is. A byte order mark overrides the choice.
  std::string Warning = ::DecodeWarning(Loaded.Decoding);
  if (Warning.empty() && Encoding != nullptr && Loaded.Decoding.Encoding != Encoding) {
    const std::string_view Read = Loaded.Decoding.Encoding ? Loaded.Decoding.Encoding->Label : "UTF-8";
    Warning = "The file starts with a byte order mark, which decides: read as " + std::string(Read);
  }
  FDecodeWarning = QString::fromUtf8(Warning.data(), static_cast<qsizetype>(Warning.size()));
}

QString TDocumentTab::EncodingLabel() const {
  if (FDecodedFrom != nullptr)
    return QString::fromUtf8(FDecodedFrom->Label.data(), static_cast<qsizetype>(FDecodedFrom->Label.size()));
  return FView->IsUtf8() ? QStringLiteral("UTF-8") : QStringLiteral("Windows-1252");
}

TReaderPlace TDocumentTab::Place() const {
  TReaderPlace Place;
  Place.TopLine = FView->TopLine();
  Place.HorzOffset = FView->HorzOffset();
  Place.Anchor = FView->SelAnchor();
  Place.Caret = FView->SelCaret();
  Place.EndShown = FView->TopLine() + FView->VisibleLines() >= FView->GetLineCount();
  return Place;
}

void TDocumentTab::Restore(const TReaderPlace& Place) {
  FView->SetSelection(Place.Anchor, Place.Caret);
  FView->ScrollTo(Place.TopLine, Place.HorzOffset);
  // Following a file that grows, as a log is read: the new lines come
  // into sight, the top line stays while they fit.
  const int Last = FView->GetLineCount() - 1;
  if (Place.EndShown && Last >= FView->TopLine() + FView->VisibleLines())
    FView->EnsureVisible(TTextPos{Last, 0});
}

void TDocumentTab::Fill(const TReaderPlace& Place) {
  // The first screen at once, the rest while the window takes input: a
  // large document would keep it blank for seconds.
  StartHighlight(*FView, FDocument, TokenStyles);
  // The find bar searches the new text (when open) and selects a match:
  // the reader's own place is taken back after it.
  FFindBar->DocumentChanged();
  Restore(Place);
  emit DocumentShown();
}

void TDocumentTab::Rehighlight() { Fill(Place()); }

void TDocumentTab::SetSyntax(TSyntax Syntax) {
  if (Syntax == FDocument.Syntax()) return;
  FDocument = FDocument.WithSyntax(Syntax);
  Rehighlight();
}

void TDocumentTab::SetDialect(TDialectState Dialect) {
  if (Dialect == FDocument.Dialect()) return;
  FDocument = FDocument.WithDialect(Dialect);
  Rehighlight();
}

bool TDocumentTab::ChangedOnDisk() const {
  if (!HasFile()) return false;
  return StampOf(FAbsoluteName) != FStamp;
}

bool TDocumentTab::Reload() { return HasFile() && ReadAgain(FEncoding); }

void TDocumentTab::SetEncoding(const TSourceEncoding* Encoding) {
  if (!HasFile()) return;
  ReadAgain(Encoding);
  // The label and the warning follow the choice even when the text is the
  // same (a file of ASCII alone reads alike in most encodings).
  emit DocumentShown();
}

bool TDocumentTab::ReadAgain(const TSourceEncoding* Encoding) {
  TBusyCursor Busy;
  const std::optional<TStamp> Stamp = StampOf(FAbsoluteName);
  TLoadedSource Loaded = LoadSourceAs(FAbsoluteName, Encoding, TFileKinds::RegularOnly);
  Loaded.Text = Loaded.Text.WithSyntax(FDocument.Syntax()).WithDialect(FDocument.Dialect());
  FStamp = Stamp;
  FFileId = FileIdOf(FAbsoluteName);
  HideMissing();
  const bool Same = Loaded.Text.Size() == FDocument.Size() &&
                    std::memcmp(Loaded.Text.Data(), FDocument.Data(), FDocument.Size()) == 0;
  const TReaderPlace Kept = Place();
  const TSourceText Shown = FDocument;
  TakeLoaded(Loaded, Encoding);
  if (Same) {
    FDocument = Shown;
    return false;
  }
  Fill(Kept);
  return true;
}

void TDocumentTab::ShowMissing(const QString& Text) {
  FMissingLabel->setText(Text);
  FMissingBar->show();
}

void TDocumentTab::HideMissing() { FMissingBar->hide(); }
