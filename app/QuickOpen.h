#pragma once
// Quick open: a box over the top of the window where the name of a file of
// the open folder is typed; the files whose names hold the typed letters in
// order are listed best first as the letters come (search/NameMatch), and
// Enter or a click opens the chosen one. Up and Down move through the list,
// Escape closes the box.

#include <QFrame>
#include <QString>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;

class TQuickOpen : public QFrame {
  Q_OBJECT

public:
  // The most names listed at once.
  static constexpr std::size_t ShownLimit = 200;

  explicit TQuickOpen(QWidget* Parent);

  // Shows the box for the files below Folder (Relative: their paths below
  // it), with an empty query, and gives it the keyboard.
  void Start(const QString& Folder, std::vector<std::string> Relative);

  QLineEdit* Query() const { return FQuery; }
  QListWidget* List() const { return FList; }

signals:
  void FileChosen(const QString& Path);

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void Refill();
  void ChooseCurrent();
  void Place();

  QLineEdit* FQuery = nullptr;
  QListWidget* FList = nullptr;
  QString FFolder;
  std::vector<std::string> FFiles;
};
