#pragma once
// Quick open: a box over the top of the window where the name of a file of
// the open folder is typed; the files whose names hold the typed letters in
// order are listed best first as the letters come (search/NameMatch), and
// Enter or a click opens the chosen one. Up and Down move through the list,
// Escape closes the box. The folder is walked on a thread of its own each
// time the box opens, so that a large or slow tree never holds the window
// up; the names are listed once the walk is done.

#include <QFrame>
#include <QString>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QTimer;

class TQuickOpen : public QFrame {
  Q_OBJECT

public:
  // The most names listed at once.
  static constexpr std::size_t ShownLimit = 200;

  explicit TQuickOpen(QWidget* Parent);

  // Shows the box for the files below Folder, with an empty query, gives
  // it the keyboard and starts reading the folder.
  void Start(const QString& Folder);
  // Whether the folder's names are listed.
  bool IsReady() const { return !FWalk; }

  QLineEdit* Query() const { return FQuery; }
  QListWidget* List() const { return FList; }

signals:
  void FileChosen(const QString& Path);
  // A folder below could not be read.
  void Notice(const QString& Text);

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void Refill();
  void ChooseCurrent();
  void Place();
  void TakeWalk();

  // One walk, shared with its thread.
  struct TWalk {
    std::mutex Lock;
    bool Done = false;
    std::vector<std::string> Relative;
    std::vector<std::string> Errors;
  };
  std::shared_ptr<TWalk> FWalk;
  QTimer* FPoll = nullptr;

  QLineEdit* FQuery = nullptr;
  QListWidget* FList = nullptr;
  QString FFolder;
  std::vector<std::string> FFiles;
};
