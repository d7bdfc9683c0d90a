#include "app/NoDisplayGuard.h"
#include "app/UserDialogs.h"

#include <QByteArray>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// The context's strings point into Qt's own data or the caller's frame,
// and the context cannot be copied: only the type and text are kept.
struct THeld {
  QtMsgType Type;
  QString Text;
};

std::mutex Lock;
QtMessageHandler Previous = nullptr;
std::vector<THeld> Held;

// The platform's own reason, such as "could not connect to display", is the
// last warning before the fatal message; the fatal one is mostly advice.
QString CauseOf(const QString& Fatal) {
  for (auto It = Held.rbegin(); It != Held.rend(); ++It)
    if (It->Type == QtWarningMsg || It->Type == QtCriticalMsg) return It->Text.trimmed();
  return Fatal.section(QLatin1Char('\n'), 0, 0).trimmed();
}

void Hold(QtMsgType Type, const QMessageLogContext& Context, const QString& Text) {
  std::lock_guard<std::mutex> Guard(Lock);
  if (Type == QtFatalMsg) {
    const QByteArray Line = NoDisplayLine(CauseOf(Text)).toLocal8Bit();
    std::fprintf(stderr, "%s\n", Line.constData());
    std::fflush(stderr);
    // Before Qt's abort: nothing was set up that needs an orderly end.
    std::_Exit(1);
  }
  Held.push_back({Type, Text});
  (void)Context;
}

} // namespace

QString NoDisplayLine(const QString& Cause) {
  QString Line = QStringLiteral("tintwell: no display to show the window on");
  // The cause may quote the DISPLAY setting, which a terminal must not run.
  if (!Cause.isEmpty())
    Line += QStringLiteral(" (%1)").arg(VisibleInMessage(QString(Cause).replace(u'\n', u' ')));
  return Line + QStringLiteral("; use tintwell-export to convert files without one");
}

TNoDisplayGuard::TNoDisplayGuard() {
  std::lock_guard<std::mutex> Guard(Lock);
  Held.clear();
  Previous = qInstallMessageHandler(&Hold);
}

TNoDisplayGuard::~TNoDisplayGuard() {
  std::vector<THeld> Pending;
  QtMessageHandler Restored = nullptr;
  {
    std::lock_guard<std::mutex> Guard(Lock);
    qInstallMessageHandler(Previous);
    Restored = Previous;
    Pending = std::exchange(Held, {});
  }
  for (const THeld& Message : Pending) {
    if (Restored)
      Restored(Message.Type, QMessageLogContext(), Message.Text);
    else
      std::fprintf(stderr, "%s\n", Message.Text.toLocal8Bit().constData());
  }
}
