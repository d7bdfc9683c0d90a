#pragma once
// One open document of the main window, on a tab of its own: the file's
// name and text, the syntax and the encoding it is read by, the view that
// shows it with its own place (top line, offset, caret and selection), its
// find bar, and the bar that says when its file can no longer be read from
// disk.
//
// Everything that belongs to one document lives here, so that a setting
// of one document (its syntax, its encoding) is kept per tab; what the
// window shows for all of them (styles, font, line numbers) is applied to
// each by the window.

#include <QString>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "files/BinaryFile.h"
#include "files/SameFile.h"
#include "tokenizer/LoadSource.h"
#include "tokenizer/SourceText.h"
#include "view/SourceView.h"

class QLabel;
class QPushButton;
class TFindBar;
struct TSourceEncoding;

// Where a reader is in a document, to be taken back after the view is
// filled again: the top line and offset, the selection (the caret is its
// moving end) and whether the last line was in sight.
struct TReaderPlace {
  int TopLine = 0;
  std::int64_t HorzOffset = 0;
  TTextPos Anchor;
  TTextPos Caret;
  bool EndShown = false;
};

class TDocumentTab : public QWidget {
  Q_OBJECT
public:
  explicit TDocumentTab(QWidget* Parent = nullptr);

  TSourceView* View() const { return FView; }
  TFindBar* FindBar() const { return FFindBar; }
  // Shown while the file cannot be read from disk.
  QWidget* MissingBar() const { return FMissingBar; }
  QString MissingText() const;

  // No document: an empty view, as the window starts.
  bool HasFile() const { return !FFileName.empty(); }
  // The name as it was opened (relative or absolute).
  const std::string& FileName() const { return FFileName; }
  // The absolute name, for the watch and to find the tab of a file, and as
  // the files layer has it (the key of the file's encoding choice).
  const QString& AbsolutePath() const { return FAbsolutePath; }
  const std::string& AbsoluteFile() const { return FAbsoluteName; }
  const TSourceText& Document() const { return FDocument; }
  // Bytes read from the file, before any decoding; -1 without a document.
  qint64 FileSize() const { return HasFile() ? static_cast<qint64>(FFileBytes) : -1; }
  // The file this tab shows, as it was when read; nullopt without one.
  const std::optional<TFileId>& FileId() const { return FFileId; }

  // Shows Loaded, just read from FileName by Encoding (null: Automatic),
  // from its top.
  void Load(const std::string& FileName, const TLoadedSource& Loaded, const TSourceEncoding* Encoding);
  // Fills the view again from the document in the current global styles,
  // keeping the reader's place.
  void Rehighlight();
  // The document read by Syntax, keeping the place.
  void SetSyntax(TSyntax Syntax);
  TSyntax Syntax() const { return FDocument.Syntax(); }
  // The document in Dialect, keeping the place.
  void SetDialect(TDialectState Dialect);
  // The dialect of the includer it was opened from, which View > Dialect
  // leaves alone; none for a file opened on its own.
  const std::optional<TDialectState>& InheritedDialect() const { return FInheritedDialect; }
  void SetInheritedDialect(std::optional<TDialectState> Dialect) { FInheritedDialect = Dialect; }

  // Whether the file's size or time differ from what was read, or it has
  // gone.
  bool ChangedOnDisk() const;
  // Reads the file again and shows it, keeping the place where the text
  // allows; false when the text is the same as shown (nothing changes).
  // A file that cannot be read throws and leaves everything as it was.
  bool Reload();
  // Reads the file again by Encoding (null: Automatic), keeping the place;
  // a failure throws and leaves everything as it was.
  void SetEncoding(const TSourceEncoding* Encoding);
  // The encoding chosen (null: Automatic), and the one the bytes were
  // decoded from (null: they stand, read as UTF-8 or Windows-1252).
  const TSourceEncoding* Encoding() const { return FEncoding; }
  const TSourceEncoding* DecodedFrom() const { return FDecodedFrom; }
  // The status bar's name for what the document was read as.
  QString EncodingLabel() const;
  // What is worth a word about how the bytes were read (some did not
  // decode, a byte order mark overrode the choice); empty when nothing is.
  const QString& DecodeWarning() const { return FDecodeWarning; }

  void ShowMissing(const QString& Text);
  void HideMissing();

  TReaderPlace Place() const;
  // Back to Place as far as the text allows: positions past the text are
  // clamped, and a grown document shows its new end when its old end was
  // in sight.
  void Restore(const TReaderPlace& Place);

signals:
  // The view holds the document anew (opened, reloaded, highlighted again).
  void DocumentShown();
  // The missing bar's buttons.
  void RetryAsked();
  void CloseAsked();

private:
  struct TStamp {
    std::uintmax_t Size = 0;
    std::filesystem::file_time_type Time{};
    std::optional<TFileId> Id;
    friend bool operator==(const TStamp&, const TStamp&) = default;
  };
  static std::optional<TStamp> StampOf(const std::string& FileName);
  // Takes what reading by Encoding gave, with its report.
  void TakeLoaded(const TLoadedSource& Loaded, const TSourceEncoding* Encoding);
  // Reads the file again by Encoding; false when the text is the same.
  bool ReadAgain(const TSourceEncoding* Encoding);
  // Fills the view from FDocument and puts the reader back at Place.
  void Fill(const TReaderPlace& Place);

  TSourceView* FView = nullptr;
  TFindBar* FFindBar = nullptr;
  QWidget* FMissingBar = nullptr;
  QLabel* FMissingLabel = nullptr;
  std::string FFileName;
  std::string FAbsoluteName;
  QString FAbsolutePath;
  TSourceText FDocument;
  std::optional<TDialectState> FInheritedDialect;
  std::optional<TFileId> FFileId;
  std::optional<TStamp> FStamp;
  std::size_t FFileBytes = 0;
  const TSourceEncoding* FEncoding = nullptr;
  const TSourceEncoding* FDecodedFrom = nullptr;
  QString FDecodeWarning;
};
