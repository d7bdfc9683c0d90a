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
#include "tokenizer/SourceLines.h"
#include "view/Highlight.h"

bool LooksBinary(std::string_view Bytes) {
  return std::memchr(Bytes.data(), 0, std::min(Bytes.size(), BinaryProbeBytes)) != nullptr;
}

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

  FView = new TColorLines(this);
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

void TDocumentTab::Load(const std::string& FileName, const TSourceText& Source) {
  FFileName = FileName;
  // Read again by its absolute name: the working folder may change.
  FAbsoluteName = AbsoluteName(FileName);
  FAbsolutePath = FromLocal(FAbsoluteName);
  FDocument = Source;
  FFileId = FileIdOf(FAbsoluteName);
  FStamp = StampOf(FAbsoluteName);
  HideMissing();
  Fill(TReaderPlace{});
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

bool TDocumentTab::ChangedOnDisk() const {
  if (!HasFile()) return false;
  return StampOf(FAbsoluteName) != FStamp;
}

bool TDocumentTab::Reload() {
  if (!HasFile()) return false;
  TBusyCursor Busy;
  const std::optional<TStamp> Stamp = StampOf(FAbsoluteName);
  TSourceText Source = LoadSource(FAbsoluteName, TFileKinds::RegularOnly).WithSyntax(FDocument.Syntax());
  FStamp = Stamp;
  FFileId = FileIdOf(FAbsoluteName);
  HideMissing();
  if (Source.Size() == FDocument.Size() &&
      std::memcmp(Source.Data(), FDocument.Data(), Source.Size()) == 0)
    return false;
  const TReaderPlace Kept = Place();
  FDocument = Source;
  Fill(Kept);
  return true;
}

void TDocumentTab::ShowMissing(const QString& Text) {
  FMissingLabel->setText(Text);
  FMissingBar->show();
}

void TDocumentTab::HideMissing() { FMissingBar->hide(); }
