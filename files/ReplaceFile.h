#pragma once
// Replacing a file atomically: the new content goes to a temporary file in the
// target's folder and takes the target's name only when complete, so readers
// and a crash see either the old file or the new one, never part of it.
//
// The temporary file has no name while it is written where the file system
// allows it (O_TMPFILE); at Commit it takes the target's name at once when
// there was no target, and otherwise a temporary name for the moment
// before the rename. A kill of any kind, kill -9 included, then leaves
// nothing behind but in that moment. Elsewhere it has a temporary name all
// along. A temporary name (files/TemporaryNames.h) is short however long
// the target's is, and is removed when SIGINT, SIGTERM or SIGHUP stops the
// program (files/SignalCleanup.h); one that a killed program left is removed
// by the next program that replaces a file in that folder.
//
// A symbolic link at the target is followed, so the link stays and the file
// it names is replaced; a link to nothing yet creates the file it names. A
// link in a sticky folder that others may write to (/tmp) is followed only
// when it belongs to us or to the folder's owner, as the kernel rules for
// opening such links: someone else's link there could point anywhere.

#include <string>
#include <string_view>

struct TReplaceOptions {
  // The file and the rename are on disk when Commit returns (fsync), for
  // settings that must survive a power cut; exports skip the cost.
  bool Durable = false;
  // Allow the unnamed temporary; false always takes the named one.
  bool Unnamed = true;
};

// The file that replacing Path writes: Path with its symbolic links followed
// under the rule above. Throws EFCreateError ("Permission denied" for a link
// that may not be followed, "Too many levels of symbolic links").
std::string ReplaceTarget(const std::string& Path);

class TReplaceFile {
public:
  // Opens Path for replacing. An existing regular file keeps its permission
  // bits, a new one gets 0666 less the umask. Anything else that exists at
  // the target but a folder (/dev/null, a FIFO) is opened and written in
  // place, and Commit only checks the writes. Throws EFCreateError.
  explicit TReplaceFile(const std::string& Path, TReplaceOptions Options = {});
  // Without Commit the target is untouched and the temporary file goes.
  ~TReplaceFile();
  TReplaceFile(const TReplaceFile&) = delete;
  TReplaceFile& operator=(const TReplaceFile&) = delete;

  const std::string& Path() const { return FPath; }
  // Where the bytes go until Commit; valid until Commit or destruction. The
  // temporary file is open for reading and writing, and nothing else has it.
  int Fd() const { return FFd; }
  bool InPlace() const { return FInPlace; }

  // All of Bytes, or EWriteError with the system's reason.
  void Write(std::string_view Bytes);
  // Puts the new file in place of the target. Throws EWriteError; the
  // target is then as it was.
  void Commit();

private:
  // Gives the unnamed temporary a name: the target's when there was no
  // target, else a temporary one for the rename. False with errno set.
  bool LinkUnnamed();
  void StartWriteBack() noexcept;
  void Discard() noexcept;

  std::string FPath;     // as given, for messages
  std::string FTarget;   // the file replaced
  std::string FBase;     // its name within FFolderFd
  TReplaceOptions FOptions;
  int FFd = -1;
  int FFolderFd = -1;
  bool FInPlace = false;
  bool FExisted = false;  // the target was there when opened
  bool FHasName = false;  // the temporary FTemporary exists in the folder
  std::string FTemporary;
  int FTicket = -1;
};
