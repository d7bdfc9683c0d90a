// The pieces every command shares: the general error handler and the
// program's icon.

#include <stdexcept>

#include "app/Application.h"
#include "tests/app/mainform_support.h"

namespace {

TEST(ErrorHandler, ShowsWhatLeftTheHandlerAndCarriesOn) {
  struct {
    const char* Name;
    std::function<void()> Handler;
    bool Completes;
    const char* Shown; // nullptr: no message at all
  } const Cases[] = {
      {"ends normally", [] {}, true, nullptr},
      {"runtime error", [] { throw std::runtime_error("Cannot open file \"/x\". Gone"); }, false,
       "Cannot open file \"/x\". Gone"},
      {"logic error", [] { throw std::out_of_range("index 9"); }, false, "index 9"},
      // A name built to drive a terminal or fake a line of the message.
      {"control characters in a name",
       [] { throw std::runtime_error("Cannot open file \"/a\x1b]0;t\x07\r\nb\x7f\xc2\x9b\x9b\". Gone"); }, false,
       "Cannot open file \"/a^[]0;t^G^M^Jb^?M-^[M-^[\". Gone"},
      {"not an exception class", [] { throw 42; }, false,
       "An unknown error stopped the command."},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TScriptedDialogs Dialogs;
    EXPECT_EQ(RunGuarded(Dialogs, nullptr, Case.Handler), Case.Completes);
    if (!Case.Shown) {
      EXPECT_TRUE(Dialogs.Messages.empty());
      continue;
    }
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_EQ(Dialogs.Messages[0].Icon, TMsgIcon::Critical);
    EXPECT_EQ(Dialogs.Messages[0].Title, "Tintwell");
    EXPECT_EQ(Dialogs.Messages[0].Text, Case.Shown);
  }
}

TEST(ApplicationIcon, IsLinkedInAtEverySize) {
  EnsureApplication();
  const QIcon Icon = ApplicationIcon();
  for (const int Size : {16, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(Size);
    const QImage Image = Icon.pixmap(QSize(Size, Size)).toImage();
    // QIcon may hand back a smaller pixmap than asked for, so a missing large size shows up here.
    ASSERT_EQ(Image.size(), QSize(Size, Size));
    // Drawn, not empty: the page's outline is dark and opaque somewhere.
    int Opaque = 0;
    for (int Y = 0; Y < Size; ++Y)
      for (int X = 0; X < Size; ++X) Opaque += qAlpha(Image.pixel(X, Y)) == 255;
    // At size 16 this asks for more than 64 fully opaque pixels out of 256.
    EXPECT_GT(Opaque, Size * Size / 4);
  }
}

} // namespace
