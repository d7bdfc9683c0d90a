#pragma once
// Errors of the file calls. what() is the message shown to the user; FileName()
// and Reason() give its two parts for callers that format their own, as the
// exporter does ("PATH: REASON").

#include <stdexcept>
#include <string>

class EFileError : public std::runtime_error {
public:
  EFileError(const std::string& Message, std::string FileName, std::string Reason, int ErrorNumber = 0);
  const std::string& FileName() const { return FFileName; }
  const std::string& Reason() const { return FReason; }
  // The system's error number behind Reason; 0 when the reason is our own
  // ("Not a regular file", a size limit).
  int ErrorNumber() const { return FErrorNumber; }

private:
  std::string FFileName;
  std::string FReason;
  int FErrorNumber;
};

// What was being done to the file when it failed.
enum class TFileAction {
  Open,   // missing, no access, a folder, not a regular file
  Read,   // opened, but reading it failed or it is too large
  Create, // the output or its temporary could not be made
  Write,  // created, but writing or putting it in place failed
};

// The system's text for an errno value ("No space left on device").
std::string ErrnoReason(int ErrorNumber);
// "Cannot open file "PATH". REASON", and likewise read, create and write.
std::string FileErrorMessage(TFileAction Action, const std::string& FileName, const std::string& Reason);

// One type per action, so that callers catch the failures they expect.
template <TFileAction Action>
class EFileActionError : public EFileError {
public:
  EFileActionError(const std::string& FileName, const std::string& Reason)
      : EFileError(FileErrorMessage(Action, FileName, Reason), FileName, Reason) {}
  EFileActionError(const std::string& FileName, int ErrorNumber)
      : EFileError(FileErrorMessage(Action, FileName, ErrnoReason(ErrorNumber)), FileName,
                   ErrnoReason(ErrorNumber), ErrorNumber) {}
};

using EFOpenError = EFileActionError<TFileAction::Open>;
using EReadError = EFileActionError<TFileAction::Read>;
using EFCreateError = EFileActionError<TFileAction::Create>;
using EWriteError = EFileActionError<TFileAction::Write>;
