/*
 * Lets the user edit a private copy of the token styles and see each change at once. The
 * constructor builds the controls, CreateWindowContents copies TokenStyles into FStyles, and only
 * then are the editing signals connected. Picking a row loads its style into the boxes; a valid
 * color or a clicked check box goes back into the same FStyles entry, sets FEdited and redraws the
 * example and the preview. FUpdating keeps the loading from being taken for an edit. Nothing here
 * is written back to TokenStyles.
 */
#include "app/ColorPreferencesDialog.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QValidator>
#include <QVBoxLayout>

#include "styles/StyleInfo.h"
#include "view/SourceView.h"
#include "view/Highlight.h"
#include "view/PlatformColors.h"

namespace {

// Typed letters become capitals, as the boxes show colors in #RRGGBB form.
class TUpperCaseValidator : public QValidator {
public:
  using QValidator::QValidator;
  // Nothing is refused, because a half-typed color must be able to stand in the box; IsColorText
  // judges the text later. The line edit takes over the changed Input before it emits textChanged.
  State validate(QString& Input, int&) const override {
    Input = Input.toUpper();
    return Acceptable;
  }
};

// "#" and six digits or capitals A-F; the boxes never hold small letters.
bool IsColorText(const QString& Text) {
  // The length test comes first, so that the loop can read positions 1 to 6. "#FF8000" passes,
  // "#FF80" fails on its length and "#FF80G0" on the G.
  if (Text.size() != 7 || Text[0] != QLatin1Char('#')) return false;
  for (int i = 1; i < 7; ++i) {
    const QChar C = Text[i];
    if (!((C >= QLatin1Char('0') && C <= QLatin1Char('9')) ||
          (C >= QLatin1Char('A') && C <= QLatin1Char('F'))))
      return false;
  }
  return true;
}

QString ColorText(TColor Color) { return QString::fromStdString(ColorToHtml(Color)); }

TColor TextColor(const QString& Text) { return HtmlToColor(Text.toStdString()); }

QLineEdit* MakeColorBox(const QString& Name, QWidget* Parent, QRect Bounds) {
  auto* Box = new QLineEdit(Parent);
  Box->setObjectName(Name);
  Box->setGeometry(Bounds);
  Box->setMaxLength(7);
  Box->setValidator(new TUpperCaseValidator(Box));
  return Box;
}

QLabel* MakeLabel(const QString& Name, const QString& Caption, QWidget* Parent, QRect Bounds,
                  QWidget* Buddy) {
  auto* Label = new QLabel(Caption, Parent);
  Label->setObjectName(Name);
  Label->setGeometry(Bounds);
  Label->setBuddy(Buddy);
  return Label;
}

QPushButton* MakeButton(const QString& Name, const QString& Caption, QWidget* Parent,
                        QRect Bounds) {
  auto* Button = new QPushButton(Caption, Parent);
  Button->setObjectName(Name);
  Button->setGeometry(Bounds);
  // Not default and not auto-default: Enter in a box or the list must not
  // close the dialog.
  Button->setAutoDefault(false);
  Button->setDefault(false);
  return Button;
}

} // namespace

const std::vector<std::string>& TColorPreferencesDialog::SampleLines() {
  static const std::vector<std::string> Lines = {
      "procedure TMainForm.FormCreate(Sender: TObject);",
      "var",
      "  i: integer;",
      "begin",
      "  randomize;",
      "  i := random(100);",
      "  caption := 'A random number is ' + inttostr(i);",
      "end;",
      "",
      "{$IFDEF DEBUGGING}",
      "//StrLen() is copied from SysUtils ...",
      "function StrLen(const Str: PChar): Cardinal; assembler;",
      "asm",
      "        MOV     EDX,EDI",
      "        MOV     EDI,EAX",
      "        MOV     ECX,0FFFFFFFFH",
      "        XOR     AL,AL",
      "        REPNE   SCASB",
      "        MOV     EAX,0FFFFFFFEH",
      "        SUB     EAX,ECX",
      "        MOV     EDI,EDX",
      "end;",
      "{$ENDIF}",
  };
  return Lines;
}

TColorPreferencesDialog::TColorPreferencesDialog(QWidget* Owner) : QDialog(Owner) {
  setObjectName(QStringLiteral("ConfigForm"));
  setWindowTitle(QStringLiteral("Tintwell - Color Preferences ..."));
  setFixedSize(780, 370);
  QFont FormFont(QStringLiteral("Arial"));
  FormFont.setPixelSize(12);
  setFont(FormFont);

  lbTokens = new QListWidget(this);
  lbTokens->setObjectName(QStringLiteral("lbTokens"));
  lbTokens->setGeometry(23, 38, 217, 130);
  lbTokens->setSelectionMode(QAbstractItemView::SingleSelection);
  lbTokens->setUniformItemSizes(true);
  // A row's number is also its index into FStyles (see SelectedRow), so the rows must follow the
  // order of the style table.
  for (const TStyleInfo& Info : StyleInfos) {
    auto* Item = new QListWidgetItem(QString::fromUtf8(Info.RowName.data(),
                                                       static_cast<int>(Info.RowName.size())),
                                     lbTokens);
    Item->setSizeHint(QSize(0, 15));
  }
  Label3 = MakeLabel(QStringLiteral("Label3"), QStringLiteral("&Token ..."), this,
                     QRect(29, 15, 46, 15), lbTokens);

  gbConfigure = new QGroupBox(this);
  gbConfigure->setObjectName(QStringLiteral("gbConfigure"));
  gbConfigure->setGeometry(22, 174, 219, 137);

  pnlExample = new QLabel(QStringLiteral("Example"), gbConfigure);
  pnlExample->setObjectName(QStringLiteral("pnlExample"));
  pnlExample->setGeometry(10, 14, 199, 16);
  pnlExample->setAlignment(Qt::AlignCenter);
  // Without this the label would not paint the background color that UpdateExample puts in its
  // palette.
  pnlExample->setAutoFillBackground(true);

  eFgColor = MakeColorBox(QStringLiteral("eFgColor"), gbConfigure, QRect(120, 42, 82, 23));
  eBkColor = MakeColorBox(QStringLiteral("eBkColor"), gbConfigure, QRect(120, 72, 82, 23));
  Label1 = MakeLabel(QStringLiteral("Label1"), QStringLiteral("F&oreground Color"), gbConfigure,
                     QRect(10, 47, 97, 15), eFgColor);
  Label2 = MakeLabel(QStringLiteral("Label2"), QStringLiteral("B&ackground Color"), gbConfigure,
                     QRect(10, 77, 99, 15), eBkColor);

  cbBold = new QCheckBox(QStringLiteral("&Bold"), gbConfigure);
  cbBold->setObjectName(QStringLiteral("cbBold"));
  cbBold->setGeometry(10, 105, 63, 17);
  cbItalics = new QCheckBox(QStringLiteral("&Italics"), gbConfigure);
  cbItalics->setObjectName(QStringLiteral("cbItalics"));
  cbItalics->setGeometry(120, 104, 63, 17);

  auto* DisplayFrame = new QFrame(this);
  DisplayFrame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  DisplayFrame->setLineWidth(1);
  pnlDisplay = DisplayFrame;
  pnlDisplay->setObjectName(QStringLiteral("pnlDisplay"));
  pnlDisplay->setGeometry(255, 37, 489, 240);
  // CreateWindowContents adds FPreview through pnlDisplay->layout(), so the layout must be in
  // place before that call.
  auto* DisplayLayout = new QVBoxLayout(pnlDisplay);
  DisplayLayout->setContentsMargins(0, 0, 0, 0);
  DisplayLayout->setSpacing(0);

  Memo1 = new QPlainTextEdit(pnlDisplay);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  QStringList MemoLines;
  for (const std::string& Line : SampleLines()) MemoLines << QString::fromLatin1(Line);
  Memo1->setPlainText(MemoLines.join(QLatin1Char('\n')));
  Memo1->setVisible(false);

  bSave = MakeButton(QStringLiteral("bSave"), QStringLiteral("&Save"), this,
                     QRect(583, 290, 75, 25));
  bCancel = MakeButton(QStringLiteral("bCancel"), QStringLiteral("&Cancel"), this,
                       QRect(671, 289, 75, 25));
  connect(bSave, &QPushButton::clicked, this, &QDialog::accept);
  connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);

  // Comes before the tab order, which needs FPreview, and before the connections below, so that
  // filling the boxes for the first time does not count as an edit.
  CreateWindowContents();

  setTabOrder(lbTokens, eFgColor);
  setTabOrder(eFgColor, eBkColor);
  setTabOrder(eBkColor, cbBold);
  setTabOrder(cbBold, cbItalics);
  setTabOrder(cbItalics, FPreview);
  setTabOrder(FPreview, bSave);
  setTabOrder(bSave, bCancel);
  lbTokens->setFocus();

  connect(lbTokens, &QListWidget::currentRowChanged, this, [this] { lbTokensClick(); });
  connect(eFgColor, &QLineEdit::textChanged, this, [this] { eFgColorChange(eFgColor); });
  connect(eBkColor, &QLineEdit::textChanged, this, [this] { eFgColorChange(eBkColor); });
  // setChecked does not emit clicked, whereas setText does emit the textChanged used above, which
  // is why loading a row needs the FUpdating guard.
  connect(cbBold, &QCheckBox::clicked, this, [this] { cbBoldClick(); });
  connect(cbItalics, &QCheckBox::clicked, this, [this] { cbBoldClick(); });
}

TColorPreferencesDialog::~TColorPreferencesDialog() = default;

void TColorPreferencesDialog::CreateWindowContents() {
  FPreview = new TSourceView(pnlDisplay);
  FPreview->setObjectName(QStringLiteral("FPreview"));
  pnlDisplay->layout()->addWidget(FPreview);
  QFont PreviewFont = FPreview->font();
  PreviewFont.setFamily(QStringLiteral("Courier New"));
  FPreview->setFont(PreviewFont);

  // From here on edits touch this copy and not the global table, so Cancel has nothing to undo.
  FStyles = TokenStyles;
  lbTokens->setCurrentRow(0);
  // Called directly, since currentRowChanged is not connected yet and the line above loads nothing
  // into the boxes.
  lbTokensClick();
  FEdited = false;
  bSave->setEnabled(false);
}

void TColorPreferencesDialog::SetPreviewFont(const QFont& Font) {
  FPreview->setFont(Font);
  UpdatePreview();
}

int TColorPreferencesDialog::SelectedRow() const {
  const int Row = lbTokens->currentRow();
  // currentRow() is -1 when the list has no current item; row 0 then stands in, so callers can
  // index FStyles without a check.
  return Row >= 0 && Row < StyleCount ? Row : 0;
}

void TColorPreferencesDialog::lbTokensClick() {
  // setText emits textChanged, which leads to eFgColorChange. Without the flag that would store
  // the color just loaded and set FEdited, so merely looking at another row would enable Save.
  FUpdating = true;
  const TTokenStyle& Style = FStyles[SelectedRow()];
  eFgColor->setText(ColorText(Style.FgColor));
  eBkColor->setText(ColorText(Style.BkColor));
  cbBold->setChecked(Style.Bold);
  cbItalics->setChecked(Style.Italic);
  // The boxes now show stored, valid colors: Save depends only on whether
  // anything was edited, never on a half-typed text the row change threw
  // away.
  UpdateSaveButton();
  FUpdating = false;
  UpdateExample();
}

void TColorPreferencesDialog::UpdateSaveButton() {
  // With "#12" left in the background box, a click on Bold sets FEdited, but Save stays off until
  // that color is complete or another row is picked.
  bSave->setEnabled(FEdited && IsColorText(eFgColor->text()) && IsColorText(eBkColor->text()));
}

// Sender tells which of the two colors to store. Deleting the last digit of "#FF0000" leaves
// "#FF000": the style keeps its red and Save is turned off. Typing 8 then makes "#FF0008", which
// is stored, sets FEdited and turns Save on if the other box is valid too.
void TColorPreferencesDialog::eFgColorChange(QLineEdit* Sender) {
  if (FUpdating) return;
  const bool Valid = IsColorText(Sender->text());
  // A half-typed or wrong text is never stored: the style keeps the last
  // good color of that box, so a valid entry in the other box cannot save
  // black in its place.
  if (Valid) {
    TTokenStyle& Style = FStyles[SelectedRow()];
    (Sender == eFgColor ? Style.FgColor : Style.BkColor) = TextColor(Sender->text());
    FEdited = true;
  }
  UpdateSaveButton();
  if (Valid) UpdateExample();
}

void TColorPreferencesDialog::cbBoldClick() {
  if (FUpdating) return;
  TTokenStyle& Style = FStyles[SelectedRow()];
  // Serves both check boxes: the one that was not clicked already agrees with the style, so
  // copying it changes nothing.
  Style.Bold = cbBold->isChecked();
  Style.Italic = cbItalics->isChecked();
  FEdited = true;
  // A box left half-typed would save its last good color while showing
  // something else: Save waits until both boxes are valid again.
  UpdateSaveButton();
  UpdateExample();
}

// Runs after each row change and each stored edit. It draws from FStyles and not from the boxes,
// so a half-typed color does not show up here.
void TColorPreferencesDialog::UpdateExample() {
  const int Row = SelectedRow();
  const TTokenStyle& Style = FStyles[Row];
  pnlExample->setText(lbTokens->item(Row)->text());
  QPalette Palette = pnlExample->palette();
  Palette.setColor(QPalette::Window, ToQColor(Style.BkColor));
  Palette.setColor(QPalette::WindowText, ToQColor(Style.FgColor));
  pnlExample->setPalette(Palette);
  QFont Font = pnlExample->font();
  Font.setBold(Style.Bold);
  Font.setItalic(Style.Italic);
  pnlExample->setFont(Font);
  UpdatePreview();
}

void TColorPreferencesDialog::UpdatePreview() {
  // Built once and reused, as only the styles change between calls. FStyles is passed on so that
  // the preview shows the unsaved edits.
  static const TSourceText Sample(SampleLines());
  HighlightLines(*FPreview, Sample, FStyles);
}

void TColorPreferencesDialog::keyPressEvent(QKeyEvent* Event) {
  switch (Event->key()) {
  case Qt::Key_Escape:
    // As Cancel: leaves without saving.
    Event->accept();
    bCancel->click();
    return;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    // Enter presses the button that has the focus, so that a user who tabbed
    // to "Cancel" is not surprised by "OK"; anywhere else it does nothing.
    if (auto* Button = qobject_cast<QPushButton*>(focusWidget()); Button && Button->isEnabled())
      Button->click();
    // Accepted even when no button was pressed, so that the key goes no further.
    Event->accept();
    return;
  default:
    QDialog::keyPressEvent(Event);
  }
}

void TColorPreferencesDialog::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  if (FShownOnce) return;
  FShownOnce = true;
  // 780 by 370 is the outer size; the frame is known only once shown. The
  // controls sit at fixed places, so the size is fixed too: a smaller
  // dialog would hide Save and Cancel.
  const QSize Frame = frameGeometry().size() - geometry().size();
  // With a frame that adds 16 by 39 pixels, for example, the inside becomes 764 by 331. That still
  // holds the buttons: bSave ends at 290 + 25 = 315 from the top, bCancel at 671 + 75 = 746 from
  // the left.
  setFixedSize(QSize(780, 370) - Frame);
}
