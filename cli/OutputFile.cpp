#include "cli/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <cstring>
#include <optional>
#include <system_error>

#include "export/StreamError.h"
#include "export/StreamSink.h"

namespace {

constexpr std::size_t BufferSize = 64 * 1024;
// Chunks this large skip the buffer: the HTML writer hands over a whole page.
constexpr std::streamsize DirectWriteSize = 64 * 1024;

unsigned UMask = 022;
std::atomic<unsigned> TemporaryCounter{0};

std::string Folder(const std::string& Path) {
  const std::size_t Slash = Path.rfind('/');
  if (Slash == std::string::npos) return ".";
  if (Slash == 0) return "/";
  return Path.substr(0, Slash);
}

std::string BaseName(const std::string& Path) {
  const std::size_t Slash = Path.rfind('/');
  return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

} // namespace

EOutputError EOutputError::FromErrno(int ErrorNumber) {
  return EOutputError(std::generic_category().message(ErrorNumber));
}

void CaptureCreationMode() {
  const mode_t Mask = ::umask(0);
  ::umask(Mask);
  UMask = static_cast<unsigned>(Mask);
}

TFdStreamBuf::TFdStreamBuf(int Fd) : FFd(Fd), FBuffer(new char[BufferSize]) {
  setp(FBuffer.get(), FBuffer.get() + BufferSize);
}

bool TFdStreamBuf::WriteAll(const char* Data, std::size_t Count) {
  if (FErrorNumber != 0) return false;
  while (Count > 0) {
    const ssize_t Written = ::write(FFd, Data, Count);
    if (Written < 0) {
      if (errno == EINTR) continue;
      FErrorNumber = errno;
      return false;
    }
    if (Written == 0) {
      FErrorNumber = EIO;
      return false;
    }
    Data += Written;
    Count -= static_cast<std::size_t>(Written);
  }
  return true;
}

bool TFdStreamBuf::FlushBuffer() {
  const std::size_t Pending = static_cast<std::size_t>(pptr() - pbase());
  setp(FBuffer.get(), FBuffer.get() + BufferSize);
  return Pending == 0 || WriteAll(FBuffer.get(), Pending);
}

TFdStreamBuf::int_type TFdStreamBuf::overflow(int_type Ch) {
  if (!FlushBuffer()) return traits_type::eof();
  if (traits_type::eq_int_type(Ch, traits_type::eof())) return traits_type::not_eof(Ch);
  *pptr() = traits_type::to_char_type(Ch);
  pbump(1);
  return Ch;
}

std::streamsize TFdStreamBuf::xsputn(const char* Data, std::streamsize Count) {
  if (Count <= epptr() - pptr()) {
    std::memcpy(pptr(), Data, static_cast<std::size_t>(Count));
    pbump(static_cast<int>(Count));
    return Count;
  }
  if (!FlushBuffer()) return 0;
  if (Count >= DirectWriteSize) return WriteAll(Data, static_cast<std::size_t>(Count)) ? Count : 0;
  std::memcpy(pptr(), Data, static_cast<std::size_t>(Count));
  pbump(static_cast<int>(Count));
  return Count;
}

int TFdStreamBuf::sync() { return FlushBuffer() ? 0 : -1; }

int TOutputFile::OpenTarget(const std::string& Path) {
  std::string Target = Path;
  struct stat St;
  bool Exists = ::lstat(Path.c_str(), &St) == 0;
  if (Exists && S_ISLNK(St.st_mode)) {
    char Resolved[PATH_MAX];
    if (::realpath(Path.c_str(), Resolved) != nullptr) {
      Target = Resolved;
      Exists = ::stat(Target.c_str(), &St) == 0;
    }
    // A dangling link is replaced by the new file, as a new file would be.
  }

  if (Exists && !S_ISREG(St.st_mode) && !S_ISLNK(St.st_mode)) {
    const int Fd = ::open(Target.c_str(), O_WRONLY | O_CLOEXEC);
    if (Fd < 0) throw EOutputError::FromErrno(errno);
    FOwnsFd = true;
    return Fd;
  }

  // Created with the final permissions, so that a new file needs no chmod;
  // an existing file's bits that the umask would drop are put back on commit.
  const bool Replacing = Exists && S_ISREG(St.st_mode);
  const unsigned Mode = Replacing ? (St.st_mode & 07777) : 0666u;
  FMode = Replacing && (Mode & UMask) != 0 ? Mode : 0;
  const std::string Prefix =
      Folder(Target) + "/." + BaseName(Target) + ".tw-" + std::to_string(::getpid()) + "-";
  for (;;) {
    std::string Temporary = Prefix + std::to_string(TemporaryCounter.fetch_add(1));
    const int Fd = ::open(Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, Mode);
    if (Fd < 0 && errno == EEXIST) continue; // left by an earlier run that was killed
    if (Fd < 0) throw EOutputError::FromErrno(errno);
    FOwnsFd = true;
    FTarget = std::move(Target);
    FTemporary = std::move(Temporary);
    return Fd;
  }
}

TOutputFile::TOutputFile(const std::string& Path)
    : FFd(OpenTarget(Path)), FBuf(FFd), FStream(&FBuf) {}

TOutputFile::TOutputFile() : FFd(STDOUT_FILENO), FBuf(FFd), FStream(&FBuf) {}

TOutputFile::~TOutputFile() {
  if (FOwnsFd && FFd >= 0) ::close(FFd);
  if (!FTemporary.empty()) ::unlink(FTemporary.c_str());
}

void TOutputFile::Commit() {
  if (FStream.rdbuf()->pubsync() != 0 || !FStream)
    throw EOutputError::FromErrno(FBuf.ErrorNumber() != 0 ? FBuf.ErrorNumber() : EIO);
  if (!FOwnsFd) return;
  if (!FTemporary.empty() && FMode != 0 && ::fchmod(FFd, FMode) != 0)
    throw EOutputError::FromErrno(errno);
  const int Fd = FFd;
  FFd = -1;
  if (::close(Fd) != 0) throw EOutputError::FromErrno(errno);
  if (FTemporary.empty()) return;
  if (::rename(FTemporary.c_str(), FTarget.c_str()) != 0) throw EOutputError::FromErrno(errno);
  FTemporary.clear();
}

void WriteOutput(const std::string& Path, const std::function<void(TByteSink&)>& Write) {
  std::optional<TOutputFile> Out;
  if (Path.empty()) Out.emplace(); else Out.emplace(Path);
  try {
    TStreamSink Sink(Out->Stream(), Path.empty() ? "standard output" : Path);
    Write(Sink);
  } catch (const EStreamError& E) {
    if (Out->WriteErrorNumber() != 0) throw EOutputError::FromErrno(Out->WriteErrorNumber());
    throw EOutputError(E.Reason());
  }
  Out->Commit();
}
