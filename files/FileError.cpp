/*
 * Builds the message for a failed file action and keeps the file name and reason beside it; errno
 * values become text through the generic category.
 */
#include "files/FileError.h"

#include <system_error>
#include <utility>

EFileError::EFileError(const std::string& Message, std::string FileName, std::string Reason, int ErrorNumber)
    : std::runtime_error(Message), FFileName(std::move(FileName)), FReason(std::move(Reason)),
      FErrorNumber(ErrorNumber) {}

std::string ErrnoReason(int ErrorNumber) { return std::generic_category().message(ErrorNumber); }

// Reason ends the message as given, with no period added: Read, "a.pas" and "Is a directory" give:
// Cannot read file "a.pas". Is a directory
std::string FileErrorMessage(TFileAction Action, const std::string& FileName, const std::string& Reason) {
  const char* Verb = "open";
  switch (Action) {
  case TFileAction::Open: Verb = "open"; break;
  case TFileAction::Read: Verb = "read"; break;
  case TFileAction::Create: Verb = "create"; break;
  case TFileAction::Write: Verb = "write"; break;
  }
  return std::string("Cannot ") + Verb + " file \"" + FileName + "\". " + Reason;
}
