#pragma once
// Where one conversion writes: a regular file replaced only when the new
// content is complete, a device or pipe written in place, or standard output.

#include <functional>
#include <memory>
#include <streambuf>
#include <ostream>
#include <stdexcept>
#include <string>

// Its text is the system's reason ("No space left on device"); the caller
// knows which path it was about.
class EOutputError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
  static EOutputError FromErrno(int ErrorNumber);
};

// Buffered writes to a file descriptor it does not own. A failed write sets
// the stream's badbit (so the writers raise their stream error) and keeps the
// system's error number for the message.
class TFdStreamBuf : public std::streambuf {
public:
  explicit TFdStreamBuf(int Fd);
  TFdStreamBuf(const TFdStreamBuf&) = delete;
  TFdStreamBuf& operator=(const TFdStreamBuf&) = delete;

  // errno of the first failed write; 0 while none failed.
  int ErrorNumber() const { return FErrorNumber; }

protected:
  int_type overflow(int_type Ch) override;
  std::streamsize xsputn(const char* Data, std::streamsize Count) override;
  int sync() override;

private:
  bool FlushBuffer();
  bool WriteAll(const char* Data, std::size_t Count);

  int FFd;
  int FErrorNumber = 0;
  std::unique_ptr<char[]> FBuffer;  // not zeroed: a batch makes one per file
};

class TOutputFile {
public:
  // A regular file, existing or not, is written to a temporary file in its
  // folder and renamed over it by Commit; an existing file keeps its
  // permission bits, a new one gets 0666 less the umask. A symbolic link is
  // followed, so the link stays and its target is replaced. Anything else
  // that exists (/dev/null, a pipe) is opened and written directly.
  // Throws EOutputError when the file cannot be opened or created.
  explicit TOutputFile(const std::string& Path);
  // Standard output, written directly and never closed.
  TOutputFile();
  // Without Commit the temporary file is removed and the target is untouched.
  ~TOutputFile();
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  std::ostream& Stream() { return FStream; }
  // The system's error number behind a failed write of Stream(), 0 if none.
  int WriteErrorNumber() const { return FBuf.ErrorNumber(); }
  // Flushes, closes and renames into place. Throws EOutputError.
  void Commit();

private:
  int OpenTarget(const std::string& Path);

  // Declared before FFd: OpenTarget fills them while FFd is initialised.
  std::string FTarget;     // the file that Commit replaces; empty when written directly
  std::string FTemporary;  // removed by the destructor unless renamed
  unsigned FMode = 0;       // set on the temporary file by Commit when the umask hides bits of it
  bool FOwnsFd = false;
  int FFd = -1;
  TFdStreamBuf FBuf;
  std::ostream FStream;
};

// Reads the umask, which new files get; call once before threads start.
void CaptureCreationMode();

class TByteSink;

// One output written whole through a sink over a TOutputFile: the file at
// Path, or standard output when Path is empty. Write gets the sink; a write
// that fails, or the commit, throws EOutputError with the system's reason.
void WriteOutput(const std::string& Path, const std::function<void(TByteSink&)>& Write);
