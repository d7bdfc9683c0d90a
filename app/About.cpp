#include "app/About.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QPixmap>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QShowEvent>
#include <utility>

#include "view/PlatformColors.h"

namespace {

TUrlOpener& CurrentOpener() {
  static TUrlOpener Opener;
  return Opener;
}

bool OpenWithSystem(const QUrl& Url) { return QDesktopServices::openUrl(Url); }

QFont ArialFont(int PixelHeight, bool Bold) {
  QFont Font(QStringLiteral("Arial"));
  Font.setPixelSize(PixelHeight);
  Font.setBold(Bold);
  return Font;
}

void SetTextColor(QLabel* Label, const QColor& Color) {
  QPalette Palette = Label->palette();
  Palette.setColor(QPalette::WindowText, Color);
  Label->setPalette(Palette);
}

// A label that reacts to a click the way a push button does: the press and
// the release must both fall inside it.
class TClickLabel : public QLabel {
public:
  TClickLabel(const QString& Text, QWidget* Parent, std::function<void()> OnClick)
      : QLabel(Text, Parent), FOnClick(std::move(OnClick)) {}

protected:
  void mousePressEvent(QMouseEvent* Event) override {
    FPressed = Event->button() == Qt::LeftButton;
    Event->accept();
  }
  void mouseReleaseEvent(QMouseEvent* Event) override {
    const bool Click = FPressed && Event->button() == Qt::LeftButton &&
                       rect().contains(Event->position().toPoint());
    FPressed = false;
    Event->accept();
    if (Click && FOnClick) FOnClick();
  }

private:
  std::function<void()> FOnClick;
  bool FPressed = false;
};

} // namespace

const QString TAboutForm::ContactAddress = QStringLiteral("contact@tintwell.example");
const QString TAboutForm::WebAddress = QStringLiteral("https://tintwell.example/");

QString TAboutForm::MailLink() {
  return QStringLiteral("mailto:") + ContactAddress + QStringLiteral("?subject=Quorvel");
}

TUrlOpener SetAboutUrlOpener(TUrlOpener Opener) {
  return std::exchange(CurrentOpener(), std::move(Opener));
}

TAboutForm::TAboutForm(QWidget* MainWindow)
    : QDialog(MainWindow, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      FMainWindow(MainWindow) {
  setObjectName(QStringLiteral("AboutForm"));
  setWindowTitle(QStringLiteral("Tintwell - About"));
  setFixedSize(364, 223);
  QFont FormFont(QStringLiteral("MS Sans Serif"));
  FormFont.setPixelSize(11);
  setFont(FormFont);

  // Black captions and blue links are kept for light themes; on a dark one
  // they would hardly show, and take the palette's text and link colors.
  const bool Dark = IsDarkPalette(palette());
  const QColor Ink = Dark ? palette().color(QPalette::WindowText) : QColor(Qt::black);
  const QColor LinkInk = Dark ? palette().color(QPalette::Link) : QColor(Qt::blue);

  auto* Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(31, 26, 298, 135);
  // A lowered outer and a raised inner bevel: the etched box.
  Panel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
  Panel1->setLineWidth(1);
  Panel1->setMidLineWidth(0);

  Image1 = new QLabel(Panel1);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(44, 15, 32, 32);
  // The program's own icon, at the size the box has room for.
  Image1->setPixmap(QPixmap(QStringLiteral(":/icons/tintwell-32.png")));

  Label1 = new QLabel(QStringLiteral("Tintwell"), Panel1);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(82, 14, 174, 19);
  Label1->setFont(ArialFont(16, true));
  SetTextColor(Label1, Ink);

  Label2 = new QLabel(QStringLiteral("Version 2.0"), Panel1);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setGeometry(83, 32, 70, 16);
  Label2->setFont(ArialFont(13, true));
  SetTextColor(Label2, Ink);

  Label4 = new QLabel(QStringLiteral("Delphi sources, highlighted and exported."), Panel1);
  Label4->setObjectName(QStringLiteral("Label4"));
  Label4->setGeometry(11, 58, 274, 16);
  Label4->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Label4->setFont(ArialFont(12, false));
  SetTextColor(Label4, Ink);

  const auto MakeLink = [Panel1, LinkInk](const QString& Name, const QString& Text, QRect Bounds,
                                 std::function<void()> OnClick) {
    auto* Link = new TClickLabel(Text, Panel1, std::move(OnClick));
    Link->setObjectName(Name);
    Link->setGeometry(Bounds);
    Link->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont Font = ArialFont(12, true);
    Font.setUnderline(true);
    Link->setFont(Font);
    SetTextColor(Link, LinkInk);
    Link->setCursor(Qt::PointingHandCursor);
    // The caption is plain text: the label itself is the link, not a
    // rich-text anchor inside it.
    Link->setTextFormat(Qt::PlainText);
    return Link;
  };
  Label5 = MakeLink(QStringLiteral("Label5"), ContactAddress, QRect(11, 79, 274, 15),
                    [this] { Label5Click(); });
  Label6 = MakeLink(QStringLiteral("Label6"), WebAddress, QRect(11, 98, 274, 17),
                    [this] { Label6Click(); });

  Button1 = new QPushButton(QStringLiteral("&OK"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(144, 182, 75, 25);
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  Button1->setFocus();
}

void TAboutForm::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  if (!Event->spontaneous()) FormShow();
}

void TAboutForm::FormShow() {
  if (!FMainWindow) return;
  // Outer bounds on both sides; integer division truncates toward zero, so
  // a box wider than the window overlaps it evenly.
  const QRect Main = FMainWindow->window()->frameGeometry();
  const QRect Own = frameGeometry();
  move(Main.left() + (Main.width() - Own.width()) / 2,
       Main.top() + (Main.height() - Own.height()) / 2);
}

void TAboutForm::OpenThrough(QLabel* Link, const QString& Target) {
  Link->setCursor(Qt::BusyCursor);
  // Let the busy cursor show before the system takes its time.
  QCoreApplication::processEvents();
  struct TRestore {
    QLabel* Label;
    ~TRestore() { Label->setCursor(Qt::PointingHandCursor); }
  } Restore{Link};
  const TUrlOpener& Opener = CurrentOpener();
  const QUrl Url(Target);
  if (Opener)
    Opener(Url);
  else
    OpenWithSystem(Url);
}

void TAboutForm::Label5Click() { OpenThrough(Label5, MailLink()); }

void TAboutForm::Label6Click() { OpenThrough(Label6, Label6->text()); }
