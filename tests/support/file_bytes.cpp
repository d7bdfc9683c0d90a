/*
 * Moves whole files through binary streams, so line ends and NULs pass unchanged.
 */
#include "tests/support/file_bytes.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

std::optional<std::string> ReadFileBytes(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) return std::nullopt;
  std::ostringstream Out;
  // An empty file sets Out's failbit here, but str() still gives "", not nullopt.
  Out << In.rdbuf();
  return Out.str();
}

std::string ReadBytes(const std::string& Path) { return ReadFileBytes(Path).value_or(std::string()); }

void WriteFileBytes(const std::string& Path, const std::string& Bytes) {
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out << Bytes;
  if (!Out) throw std::runtime_error("cannot write " + Path);
}
