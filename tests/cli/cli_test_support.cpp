/*
 * Runs the exporter as a child process for the tests and collects its exit code, standard output
 * and standard error. RunExporter prepares the arguments, environment and descriptors before it
 * forks, then feeds the input from a thread while ReadAll drains both outputs, and reaps the child
 * last. The remaining helpers give tests something to compare with: a sample source, a sorted file
 * listing, and the HTML or RTF that the export functions produce when called directly.
 */
#include "tests/cli/cli_test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "export/HtmlExport.h"
#include "export/RtfExport.h"
#include "tokenizer/LoadSource.h"

extern char** environ;

namespace fs = std::filesystem;

// Mixes CRLF line ends, a tab, comments running over two lines, an asm block, characters that are
// special in HTML, and single 0xE9 bytes that are not valid UTF-8.
const char* const SampleSource =
    "unit Sample;\r\n"
    "\r\n"
    "{ A comment over\r\n"
    "  two lines }\r\n"
    "interface\r\n"
    "{$IFDEF DEBUG}uses SysUtils;{$ENDIF}\r\n"
    "const\r\n"
    "  Hex = $1F; Real = 1.5; Range = 1..2;\r\n"
    "  S = 'it''s' + #13#10 + \"q\" & <tag>;\r\n"
    "\tTabbed = 'caf\xe9';  // \xe9t\xe9\r\n"
    "(* paren\r\n"
    "   comment *) procedure P;\r\n"
    "asm\r\n"
    "@@end: MOV EAX, 1 { c }\r\n"
    "end;\r\n"
    "implementation\r\n"
    "end.\r\n";

namespace {

// Later steps win: inherited variables, the settings path, Options.Env, then Options.Unset. A key
// that is both set and unset is therefore absent. Entries are split at the first equals sign, so a
// value may contain more of them.
std::vector<std::string> BuildEnvironment(const TRunOptions& Options) {
  std::map<std::string, std::string> Env;
  for (char** E = environ; *E != nullptr; ++E) {
    const std::string Entry(*E);
    const std::size_t Eq = Entry.find('=');
    if (Eq != std::string::npos) Env[Entry.substr(0, Eq)] = Entry.substr(Eq + 1);
  }
  Env["TINTWELL_SETTINGS"] = "/nonexistent-tintwell-test/none.ini";
  for (const auto& [Key, Value] : Options.Env) Env[Key] = Value;
  for (const std::string& Key : Options.Unset) Env.erase(Key);
  std::vector<std::string> Result;
  for (const auto& [Key, Value] : Env) Result.push_back(Key + "=" + Value);
  return Result;
}

// Waits on both descriptors at once, because a child blocked on a full error pipe would never
// finish its output, and the reverse. Returns when both have ended, and closes them itself.
void ReadAll(int OutFd, int ErrFd, std::string& Out, std::string& Err) {
  pollfd Fds[2] = {{OutFd, POLLIN, 0}, {ErrFd, POLLIN, 0}};
  std::string* Sinks[2] = {&Out, &Err};
  int Open = 2;
  char Buffer[65536];
  while (Open > 0) {
    if (::poll(Fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    for (int i = 0; i < 2; ++i) {
      // poll ignores negative descriptors, which is how a finished one is retired. Reading one
      // without an event could block.
      if (Fds[i].fd < 0 || Fds[i].revents == 0) continue;
      const ssize_t N = ::read(Fds[i].fd, Buffer, sizeof Buffer);
      if (N > 0) {
        Sinks[i]->append(Buffer, static_cast<std::size_t>(N));
      } else if (N == 0 || errno != EINTR) {
        // EOF, or EIO from a pseudo-terminal whose other side has closed.
        ::close(Fds[i].fd);
        Fds[i].fd = -1;
        --Open;
      }
    }
  }
}

// Returns the controlling side and puts the program's side in Slave. O_NOCTTY keeps the terminal
// from becoming the test process's controlling one.
int OpenTerminal(int& Slave) {
  const int Master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (Master < 0 || ::grantpt(Master) != 0 || ::unlockpt(Master) != 0)
    throw std::runtime_error("no pseudo-terminal");
  Slave = ::open(::ptsname(Master), O_RDWR | O_NOCTTY);
  if (Slave < 0) throw std::runtime_error("cannot open the pseudo-terminal");
  return Master;
}

} // namespace

TRunResult RunExporter(const std::vector<std::string>& Args, const TRunOptions& Options) {
  std::vector<std::string> Env = BuildEnvironment(Options);
  std::vector<char*> EnvPtrs;
  // The pointers lead into the strings of Env, which must not change until the child has started.
  // execve expects a null pointer at the end of both arrays.
  for (std::string& E : Env) EnvPtrs.push_back(E.data());
  EnvPtrs.push_back(nullptr);
  std::vector<std::string> Argv = {Options.Program.value_or(TW_EXPORTER)};
  Argv.insert(Argv.end(), Args.begin(), Args.end());
  std::vector<char*> ArgPtrs;
  for (std::string& A : Argv) ArgPtrs.push_back(A.data());
  ArgPtrs.push_back(nullptr);

  int OutPipe[2], ErrPipe[2] = {-1, -1};
  // Close-on-exec drops the child's spare pipe ends, while the copies made by dup2 stay open.
  // Without it the program would hold the writing end of its own input and never see it end.
  if (::pipe2(OutPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  int ErrSlave = -1;
  if (Options.StderrIsTerminal) {
    ErrPipe[0] = OpenTerminal(ErrSlave);
  } else if (::pipe2(ErrPipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  } else {
    ErrSlave = ErrPipe[1];
  }
  int InPipe[2] = {-1, -1};
  int InTerminal = -1, InSlave = -1;
  if (Options.Stdin == TStdin::Bytes && ::pipe2(InPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (Options.Stdin == TStdin::Terminal) InTerminal = OpenTerminal(InSlave);
  int StdoutFd = OutPipe[1];
  if (Options.StdoutFile) {
    // Without O_CREAT the file must already exist. Nothing then writes to the output pipe, so
    // Result.Out stays empty.
    StdoutFd = ::open(Options.StdoutFile->c_str(), O_WRONLY | O_CLOEXEC);
    if (StdoutFd < 0) throw std::runtime_error("cannot open " + *Options.StdoutFile);
  }

  const pid_t Pid = ::fork();
  if (Pid < 0) throw std::runtime_error("fork failed");
  if (Pid == 0) {
    ::dup2(StdoutFd, STDOUT_FILENO);
    ::dup2(ErrSlave, STDERR_FILENO);
    switch (Options.Stdin) {
    case TStdin::Null: ::dup2(::open("/dev/null", O_RDONLY), STDIN_FILENO); break;
    case TStdin::Bytes: ::dup2(InPipe[0], STDIN_FILENO); break;
    case TStdin::Terminal: ::dup2(InSlave, STDIN_FILENO); break;
    case TStdin::Closed: ::close(STDIN_FILENO); break;
    }
    // _exit leaves without running the exit handlers copied from the test process. 126 marks a
    // failed folder change, 127 a failed start.
    if (Options.WorkDir && ::chdir(Options.WorkDir->c_str()) != 0) ::_exit(126);
    // With SIGXFSZ ignored, which lasts across execve, a write past the limit fails with an error
    // instead of killing the program.
    if (Options.FileSizeLimit) {
      ::signal(SIGXFSZ, SIG_IGN);
      rlimit Limit{static_cast<rlim_t>(*Options.FileSizeLimit), static_cast<rlim_t>(*Options.FileSizeLimit)};
      ::setrlimit(RLIMIT_FSIZE, &Limit);
    }
    if (Options.AddressSpaceLimit) {
      rlimit Limit{static_cast<rlim_t>(*Options.AddressSpaceLimit), static_cast<rlim_t>(*Options.AddressSpaceLimit)};
      ::setrlimit(RLIMIT_AS, &Limit);
    }
    ::execve(ArgPtrs[0], ArgPtrs.data(), EnvPtrs.data());
    ::_exit(127);
  }
  ::close(OutPipe[1]);
  ::close(ErrSlave);
  // As long as the parent holds a writing end, ReadAll cannot see the end of the output. StdoutFd
  // needs its own close only if a file was opened.
  if (StdoutFd != OutPipe[1]) ::close(StdoutFd);
  if (InSlave >= 0) ::close(InSlave);
  // Fed from a thread of its own, so that input larger than the pipe holds
  // cannot block against the output the program writes meanwhile.
  std::thread Feeder;
  // With SIGPIPE ignored, a program that exits without reading its input makes write fail and ends
  // the feeder's loop, rather than killing the tests.
  if (InPipe[0] >= 0) {
    ::close(InPipe[0]);
    ::signal(SIGPIPE, SIG_IGN);
    Feeder = std::thread([Fd = InPipe[1], &Bytes = Options.StdinBytes] {
      for (std::size_t Done = 0; Done < Bytes.size();) {
        const ssize_t N = ::write(Fd, Bytes.data() + Done, Bytes.size() - Done);
        if (N < 0 && errno == EINTR) continue;
        if (N <= 0) break;
        Done += static_cast<std::size_t>(N);
      }
      ::close(Fd);
    });
  }

  TRunResult Result;
  ReadAll(OutPipe[0], ErrPipe[0], Result.Out, Result.Err);
  if (Feeder.joinable()) Feeder.join();
  // Kept open until the output has ended, since closing it earlier would hang up the program's
  // terminal.
  if (InTerminal >= 0) ::close(InTerminal);
  int Status = 0;
  while (::waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {
  }
  // Death by a signal is reported as a shell does it: SIGKILL, 9, becomes 137.
  Result.Exit = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
  return Result;
}

// Paths are relative to Root and sorted, as directory iteration has no fixed order. A missing Root
// gives an empty list.
std::vector<std::string> FilesBelow(const fs::path& Root) {
  std::vector<std::string> Files;
  if (!fs::exists(Root)) return Files;
  for (const auto& Entry : fs::recursive_directory_iterator(Root))
    if (Entry.is_regular_file()) Files.push_back(Entry.path().lexically_relative(Root).string());
  std::sort(Files.begin(), Files.end());
  return Files;
}

// Renders in the test process, with the dialect chosen from the path, for comparison with the
// program's output.
std::string ExpectedHtml(const fs::path& Path, const std::string& Title, const TStyleTable& Styles,
                         const TDocumentOptions& Options, TSyntax Syntax) {
  TMemorySink Out;
  WriteHtml(LoadSource(Path.string()).WithSyntax(Syntax).WithDialect(DialectForPath(Path.string(), TDialectChoice::Auto)),
            Out, Title, Styles, Options);
  return Out.Bytes();
}

std::string ExpectedHtml(const fs::path& Path, const std::string& Title, const TStyleTable& Styles, TSyntax Syntax) {
  return ExpectedHtml(Path, Title, Styles, TDocumentOptions{}, Syntax);
}

std::string ExpectedRtf(const fs::path& Path, const TStyleTable& Styles, TSyntax Syntax) {
  TMemorySink Out;
  WriteRtf(LoadSource(Path.string()).WithSyntax(Syntax).WithDialect(DialectForPath(Path.string(), TDialectChoice::Auto)),
           Out, Styles);
  return Out.Bytes();
}
