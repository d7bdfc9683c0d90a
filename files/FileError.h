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

// Cannot open file "PATH". REASON   (missing, no access, a folder, not a regular file)
class EFOpenError : public EFileError {
public:
  EFOpenError(const std::string& FileName, const std::string& Reason);
  EFOpenError(const std::string& FileName, int ErrorNumber);
};

// Cannot read file "PATH". REASON   (opened, but reading it failed or it is too large)
class EReadError : public EFileError {
public:
  EReadError(const std::string& FileName, const std::string& Reason);
  EReadError(const std::string& FileName, int ErrorNumber);
};

// Cannot create file "PATH". REASON   (the output or its temporary could not be made)
class EFCreateError : public EFileError {
public:
  EFCreateError(const std::string& FileName, const std::string& Reason);
  EFCreateError(const std::string& FileName, int ErrorNumber);
};

// Cannot write file "PATH". REASON   (created, but writing or putting it in place failed)
class EWriteError : public EFileError {
public:
  EWriteError(const std::string& FileName, const std::string& Reason);
  EWriteError(const std::string& FileName, int ErrorNumber);
};

// The system's text for an errno value ("No space left on device").
std::string ErrnoReason(int ErrorNumber);
