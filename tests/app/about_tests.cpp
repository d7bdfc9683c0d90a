// The About box as a user meets it: where it opens, what it shows, how it
// closes and what its two links hand to the system.

#include <gtest/gtest.h>

#include <QCursor>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <vector>

#include "app/About.h"
#include "tests/app/config_support.h"

namespace {

// Gives each test its own main window and swaps the system's URL opener for one that records, so a
// click on a link is noted here and nothing is launched. Tests build their box on the stack with
// Main as its parent, and the opener relies on that parent link to find the box.
class AboutBox : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureApplication();
    Main = std::make_unique<QMainWindow>();
    Opened.clear();
    // The opener captures this fixture, so it must not stay installed after the test; Previous
    // keeps the one to put back in TearDown.
    Previous = SetAboutUrlOpener([this](const QUrl& Url) {
      auto* Box = Main->findChild<TAboutForm*>();
      // What the cursor over the clicked label is while the system works.
      for (const char* Name : {"Label5", "Label6"})
        if (auto* Label = Box ? Box->findChild<QLabel*>(Name) : nullptr;
            Label && Label->cursor().shape() == Qt::BusyCursor)
          BusyDuringCall.push_back(Name);
      Opened.push_back(Url.toString());
      return OpenerResult;
    });
  }
  void TearDown() override { SetAboutUrlOpener(Previous); }

  // A missing label is recorded as a failure and still returned as null, since gtest's fatal
  // assertions need a void function. Callers that go on to use the pointer in a loop stop with
  // their own ASSERT_NE.
  QLabel* Label(TAboutForm& Box, const char* Name) {
    auto* Found = Box.findChild<QLabel*>(Name);
    EXPECT_NE(Found, nullptr) << Name;
    return Found;
  }

  // Has to outlive the boxes, which are locals of the test bodies: a Qt parent deletes the
  // children it still has, and a box on the stack must not be deleted that way.
  std::unique_ptr<QMainWindow> Main;
  std::vector<QString> Opened;
  std::vector<std::string> BusyDuringCall;
  // What the recording opener reports back to the box; set it to false before a click to play a
  // system that could not open the link.
  bool OpenerResult = true;
  TUrlOpener Previous;
};

TEST_F(AboutBox, ShowsItsCaptionsInTheirFontsAndPlaces) {
  TAboutForm Box(Main.get());
  EXPECT_EQ(Box.windowTitle(), "Tintwell - About");
  EXPECT_EQ(Box.size(), QSize(364, 223));
  EXPECT_EQ(Box.minimumSize(), Box.maximumSize()) << "the box is not resizable";
  EXPECT_FALSE(Box.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(Box.windowFlags() & Qt::WindowMinimizeButtonHint);

  struct Row {
    const char* Name;
    // A null string leaves the wording unchecked, as for Label4; the label must still show some
    // text.
    QString Text;
    QRect Bounds; // relative to Panel1
    int PixelSize;
    bool Bold;
  };
  const Row Rows[] = {
      {"Label1", "Tintwell", {82, 14, 174, 19}, 16, true},
      {"Label2", "Version 2.0", {83, 32, 70, 16}, 13, true},
      {"Label4", QString(), {11, 58, 274, 16}, 12, false},
      {"Label5", TAboutForm::ContactAddress, {11, 79, 274, 15}, 12, true},
      {"Label6", TAboutForm::WebAddress, {11, 98, 274, 17}, 12, true},
  };
  auto* Panel = Box.findChild<QWidget*>("Panel1");
  ASSERT_NE(Panel, nullptr);
  EXPECT_EQ(Panel->geometry(), QRect(31, 26, 298, 135));
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    QLabel* L = Label(Box, R.Name);
    ASSERT_NE(L, nullptr);
    // Bounds are relative to the parent widget, so they only mean something once the parent is
    // known to be the panel.
    EXPECT_EQ(L->parentWidget(), Panel);
    if (!R.Text.isNull()) {
      EXPECT_EQ(L->text(), R.Text);
    }
    EXPECT_FALSE(L->text().isEmpty());
    EXPECT_EQ(L->geometry(), R.Bounds);
    EXPECT_EQ(L->font().family(), "Arial");
    EXPECT_EQ(L->font().pixelSize(), R.PixelSize);
    EXPECT_EQ(L->font().bold(), R.Bold);
  }
  // The notice line has to fit its one line.
  QLabel* Notice = Label(Box, "Label4");
  // 274 is the width of Label4 in Rows. Measuring with the label's own font catches a longer
  // notice that would be cut off even though the geometry still matches.
  EXPECT_LE(QFontMetrics(Notice->font()).horizontalAdvance(Notice->text()), 274);
  EXPECT_TRUE(Notice->alignment() & Qt::AlignHCenter);

  auto* Image = Box.findChild<QLabel*>("Image1");
  ASSERT_NE(Image, nullptr);
  EXPECT_EQ(Image->geometry(), QRect(44, 15, 32, 32));
  const QImage Icon(":/icons/tintwell-32.png");
  ASSERT_FALSE(Icon.isNull()) << "the icon resource is not linked in";
  EXPECT_EQ(Icon.size(), QSize(32, 32));
  // Compared premultiplied, the form a pixmap keeps its pixels in.
  EXPECT_EQ(Image->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
            Icon.convertToFormat(QImage::Format_ARGB32_Premultiplied));

  auto* Ok = Box.findChild<QPushButton*>("Button1");
  ASSERT_NE(Ok, nullptr);
  // The ampersand is part of the text: Qt draws it as the underlined shortcut letter, here Alt+O.
  EXPECT_EQ(Ok->text(), "&OK");
  EXPECT_EQ(Ok->geometry(), QRect(144, 182, 75, 25));
}

TEST_F(AboutBox, LinkLabelsLookLikeLinks) {
  TAboutForm Box(Main.get());
  Box.show();
  for (const char* Name : {"Label5", "Label6"}) {
    SCOPED_TRACE(Name);
    QLabel* L = Label(Box, Name);
    ASSERT_NE(L, nullptr);
    EXPECT_TRUE(L->font().bold());
    EXPECT_TRUE(L->font().underline());
    EXPECT_EQ(L->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(L->alignment() & Qt::AlignHCenter);
    // The ink of the caption is blue.
    const QImage Shot = Snapshot(L);
    // Pure blue (0, 0, 255) passes. Smoothed letter edges that blend toward a light face gain red
    // and green and drop out, so the test asks for just over 20 solid pixels rather than an exact
    // count.
    const int Blue = CountPixels(Shot, [](QColor C) {
      return C.blue() > 180 && C.red() < 90 && C.green() < 90;
    });
    EXPECT_GT(Blue, 20);
    EXPECT_EQ(CountPixels(Shot, [](QColor C) {
                return C.red() < 90 && C.green() < 90 && C.blue() < 90;
              }),
              0)
        << "no black ink in a link";
  }
}

// On a dark theme black captions and blue links on the dark face would
// hardly show: every text takes the palette's light colors instead.
TEST_F(AboutBox, TextsFollowADarkPalette) {
  const QPalette Before = QApplication::palette();
  QPalette Dark = Before;
  Dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
  Dark.setColor(QPalette::WindowText, QColor(0xF0, 0xF0, 0xF0));
  Dark.setColor(QPalette::Link, QColor(0x80, 0xC0, 0xFF));
  // The palette belongs to the whole application, so without Restore below the tests that run
  // later would be drawn dark as well. The destructor also covers an early return from ASSERT_NE,
  // and as Restore is declared before Box, the box is gone before the old palette returns.
  QApplication::setPalette(Dark);
  struct TRestore {
    QPalette Palette;
    ~TRestore() { QApplication::setPalette(Palette); }
  } Restore{Before};
  TAboutForm Box(Main.get());
  Box.show();
  for (const char* Name : {"Label1", "Label2", "Label4", "Label5", "Label6"}) {
    SCOPED_TRACE(Name);
    QLabel* L = Label(Box, Name);
    ASSERT_NE(L, nullptr);
    const QImage Shot = Snapshot(L);
    // Lightness is the mean of the largest and smallest channel: 0xF0 for the caption color and
    // about 0xBF for the link color (0x80, 0xC0, 0xFF). Both exceed 0x90, while the face stays at
    // 0x20.
    EXPECT_GT(CountPixels(Shot, [](QColor C) { return C.lightness() > 0x90; }), 20);
    // Letters blend from the face (0x20) up to their ink: nothing darker.
    EXPECT_EQ(CountPixels(Shot, [](QColor C) { return C.lightness() < 0x18; }), 0)
        << "no black ink";
  }
  // Only pixels fully covered by ink have the exact link color, hence a lower count than above.
  // This tells a link from a caption, which the lightness check cannot.
  for (const char* Name : {"Label5", "Label6"})
    EXPECT_GT(CountPixels(Snapshot(Label(Box, Name)),
                          [](QColor C) { return C == QColor(0x80, 0xC0, 0xFF); }),
              5)
        << Name << ": links in the palette's link color";
}

TEST_F(AboutBox, OpensCentredOverTheMainWindowOnEveryShow) {
  // Sizes are outer (frame) sizes, given as the main window's excess over
  // the box's, so the figures hold whatever frame the window manager draws.
  struct Case {
    const char* What;
    QPoint MainAt;
    QSize Excess;
    QPoint Offset; // where the box lands, from the main window's corner
  };
  // Offset is half of Excess in each direction: 276 / 2 = 138 and 257 / 2 = 128. For -3 the result
  // is -1, where rounding down would give -2.
  const Case Cases[] = {
      {"moved", {120, 80}, {276, 257}, {138, 128}},
      {"smaller than the box", {300, 260}, {-164, -122}, {-82, -61}},
      // One pixel short: the halves truncate toward zero, they do not floor.
      {"one pixel smaller", {50, 40}, {-1, -1}, {0, 0}},
      {"three pixels smaller", {50, 40}, {-3, -3}, {-1, -1}},
      {"one pixel larger", {50, 40}, {1, 1}, {0, 0}},
      {"partly off the screen", {-300, -200}, {136, 177}, {68, 88}},
  };
  // One box for every case: it centres itself anew each time it is shown.
  TAboutForm Box(Main.get());
  // Shown once just to measure it, since the frame around a window is known only after the window
  // manager has placed it.
  Box.show();
  const QSize BoxFrame = Box.frameGeometry().size();
  Box.hide();
  Main->show();
  const QSize MainDecor = Main->frameGeometry().size() - Main->size();
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    // For a box without a frame, 364 x 223, the first case makes a main window of 640 x 480.
    const QRect Frame(C.MainAt, BoxFrame + C.Excess);
    // resize() takes the size without the frame and move() the corner with it, so the decoration
    // is subtracted from the size only.
    Main->resize(Frame.size() - MainDecor);
    Main->move(Frame.topLeft());
    // Stops here if the window manager did not grant the requested place, as the offsets below
    // would then be measured from the wrong corner.
    ASSERT_EQ(Main->frameGeometry(), Frame);
    Box.show();
    EXPECT_EQ(Box.frameGeometry().topLeft(), C.MainAt + C.Offset);
    EXPECT_EQ(Box.size(), QSize(364, 223)) << "the box keeps its own size";
    Box.hide();
  }
}

TEST_F(AboutBox, OpensCentredOverAMaximisedMainWindow) {
  Main->showMaximized();
  // Lets the event loop run so that the maximised size has arrived before the frame is read.
  QTest::qWait(20);
  const QRect Frame = Main->frameGeometry();
  ASSERT_GT(Frame.width(), 364);
  TAboutForm Box(Main.get());
  Box.show();
  EXPECT_EQ(Box.frameGeometry().center().x() - Frame.center().x(), 0);
  // Placement and center() both halve whole pixels, so the vertical centres may end up one pixel
  // apart.
  EXPECT_LE(std::abs(Box.frameGeometry().center().y() - Frame.center().y()), 1);
  EXPECT_TRUE(Frame.contains(Box.frameGeometry()));
}

TEST_F(AboutBox, ClosesByOkEscapeAndTheCloseBox) {
  struct Way {
    const char* What;
    std::function<void(TAboutForm&)> Close;
  };
  // The Enter case sends its key to whichever widget has the focus, so it also depends on the box
  // opening with the focus on a widget that closes it.
  const Way Ways[] = {
      {"OK clicked", [](TAboutForm& B) { QTest::mouseClick(B.findChild<QPushButton*>("Button1"), Qt::LeftButton); }},
      {"Escape", [](TAboutForm& B) { QTest::keyClick(&B, Qt::Key_Escape); }},
      {"Enter on OK", [](TAboutForm& B) { QTest::keyClick(B.focusWidget(), Qt::Key_Return); }},
      {"close box", [](TAboutForm& B) { B.close(); }},
  };
  for (const Way& W : Ways) {
    SCOPED_TRACE(W.What);
    TAboutForm Box(Main.get());
    bool WasShown = false;
    // exec() blocks until the box closes, so the closing action is queued first and runs once the
    // dialog's own event loop starts. Passing the box as the timer's context drops a pending timer
    // with the box, so the later 3000 ms one cannot fire on a destroyed box in the next round.
    QTimer::singleShot(0, &Box, [&] {
      WasShown = Box.isVisible();
      W.Close(Box);
    });
    // A safety net so a box that fails to close cannot hang the test run.
    QTimer::singleShot(3000, &Box, [&] { Box.done(-1); });
    const int Result = Box.exec();
    EXPECT_TRUE(WasShown);
    // -1 is the code the safety timer passes to done(); QDialog's own Rejected and Accepted are 0
    // and 1.
    EXPECT_NE(Result, -1) << "the box did not close";
    EXPECT_FALSE(Box.isVisible());
  }
}

TEST_F(AboutBox, LinksHandTheirExactTextsToTheOpener) {
  TAboutForm Box(Main.get());
  Box.show();
  QTest::mouseClick(Label(Box, "Label5"), Qt::LeftButton);
  QTest::mouseClick(Label(Box, "Label6"), Qt::LeftButton);
  ASSERT_EQ(Opened.size(), 2u);
  EXPECT_EQ(Opened[0], "mailto:contact@tintwell.example?subject=Quorvel");
  // Ties the address in the fixed mail link to the one the label shows, so that changing just one
  // of them fails here.
  EXPECT_EQ(Opened[0], "mailto:" + Label(Box, "Label5")->text() + "?subject=Quorvel");
  EXPECT_EQ(Opened[1], Label(Box, "Label6")->text());
  EXPECT_TRUE(Opened[1].startsWith("https://")) << "a complete link, scheme included";
  // The opener notes a label only while its cursor is busy. One entry for each click, in click
  // order, shows that the busy cursor was set before the hand-over and on the clicked label alone;
  // the loop below checks that it was taken back.
  EXPECT_EQ(BusyDuringCall, (std::vector<std::string>{"Label5", "Label6"}));
  for (const char* Name : {"Label5", "Label6"})
    EXPECT_EQ(Label(Box, Name)->cursor().shape(), Qt::PointingHandCursor) << Name;
  EXPECT_TRUE(Box.isVisible());
}

TEST_F(AboutBox, MailLinkIsFixedTextWebLinkIsTheCaption) {
  TAboutForm Box(Main.get());
  Box.show();
  // Changing both captions shows where each link comes from: the mail click ignores the new text,
  // the web click follows it.
  Label(Box, "Label5")->setText("someone@else.example");
  Label(Box, "Label6")->setText("https://tintwell.example/other");
  QTest::mouseClick(Label(Box, "Label5"), Qt::LeftButton);
  QTest::mouseClick(Label(Box, "Label6"), Qt::LeftButton);
  ASSERT_EQ(Opened.size(), 2u);
  EXPECT_EQ(Opened[0], TAboutForm::MailLink());
  EXPECT_EQ(Opened[1], "https://tintwell.example/other");
}

TEST_F(AboutBox, AFailedHandOverChangesNothingVisible) {
  OpenerResult = false;
  TAboutForm Box(Main.get());
  Box.show();
  QTest::mouseClick(Label(Box, "Label6"), Qt::LeftButton);
  ASSERT_EQ(Opened.size(), 1u);
  EXPECT_TRUE(Box.isVisible());
  EXPECT_EQ(Label(Box, "Label6")->cursor().shape(), Qt::PointingHandCursor);
  // The list holds hidden windows too, such as Main, which is never shown here, so only visible
  // message boxes count.
  const auto Windows = QApplication::topLevelWidgets();
  EXPECT_EQ(std::count_if(Windows.begin(), Windows.end(),
                          [](QWidget* W) { return W->isVisible() && W->inherits("QMessageBox"); }),
            0);
}

TEST_F(AboutBox, APressThatLeavesTheLabelIsNoClick) {
  TAboutForm Box(Main.get());
  Box.show();
  QLabel* Web = Label(Box, "Label6");
  QTest::mousePress(Web, Qt::LeftButton, {}, QPoint(5, 5));
  // The release goes to the label itself, as Qt delivers it to the widget that took the press, but
  // at a point 30 pixels below its lower edge. The label therefore has to check the position and
  // not just that a release came.
  QTest::mouseRelease(Web, Qt::LeftButton, {}, QPoint(5, Web->height() + 30));
  EXPECT_TRUE(Opened.empty());
}

} // namespace
