#pragma once
// Dialogs for the benchmarks' main windows: every question is cancelled at
// once, every replace confirmed (each round of a save replaces the output of
// the round before), and messages go to stderr.

#include <cstdio>
#include <optional>

#include "app/UserDialogs.h"

class TSilentDialogs : public TUserDialogs {
public:
  std::optional<QString> GetOpenFileName(QWidget*, const TFileRequest&) override { return {}; }
  std::optional<QString> GetSaveFileName(QWidget*, const TFileRequest&) override { return {}; }
  void ShowMessage(QWidget*, TMsgIcon, const QString&, const QString& Text) override {
    std::fprintf(stderr, "message: %s\n", Text.toLocal8Bit().constData());
  }
  std::optional<int> GetLineNumber(QWidget*, int, int) override { return {}; }
  std::optional<QFont> GetFont(QWidget*, const QFont&) override { return {}; }
  std::optional<QString> GetFolder(QWidget*, const QString&, const QString&) override { return {}; }
  bool ConfirmReplace(QWidget*, const QString&, const QString&) override { return true; }
  bool ConfirmBinary(QWidget*, const QString&, const QString&) override { return true; }
};
