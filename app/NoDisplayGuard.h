#pragma once
// Without a display, Qt ends the program from inside the application's
// constructor with an abort (exit status 134) and a screenful of advice.
// While a TNoDisplayGuard lives, such a fatal start-up message is turned
// into one line on standard error that names the cause and the exporter,
// and the program exits with status 1. Every other message Qt gives
// meanwhile is held back and passed on when the guard ends, so a good
// start shows what it always showed.

#include <QString>
#include <QtGlobal>

class TNoDisplayGuard {
public:
  TNoDisplayGuard();
  ~TNoDisplayGuard();
  TNoDisplayGuard(const TNoDisplayGuard&) = delete;
  TNoDisplayGuard& operator=(const TNoDisplayGuard&) = delete;
};

// The line printed for a start without a display; Cause is what the
// platform reported (it may be empty).
QString NoDisplayLine(const QString& Cause);
