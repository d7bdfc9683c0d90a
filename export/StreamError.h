#pragma once
// The error every byte sink raises when its destination does not take the
// bytes: which output it was and the reason, like the errors of reading.

#include <string>

#include "tokenizer/SourceLines.h"

// what(): Cannot write file "PATH". REASON
// For an output without a name (a stream handed in by a caller) what() is
// "Stream write error"; Reason() is never empty.
class EStreamError : public EFileError {
public:
  explicit EStreamError(std::string FileName = {}, std::string Reason = {})
      : EFileError(Message(FileName, Reason), FileName, Reason.empty() ? GenericText : Reason) {}

private:
  static constexpr const char* GenericText = "Stream write error";
  static std::string Message(const std::string& FileName, const std::string& Reason) {
    if (FileName.empty()) return GenericText;
    return "Cannot write file \"" + FileName + "\". " + (Reason.empty() ? GenericText : Reason);
  }
};
