#pragma once
#include <stdexcept>

// Raised by both writers when the output stream stores fewer bytes than given.
class EStreamError : public std::runtime_error {
public:
  EStreamError() : std::runtime_error("Stream write error") {}
};
