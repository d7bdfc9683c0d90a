#pragma once
// Hands every byte to a descriptor, retrying after signals and short writes.

#include <string_view>

// 0 when all of Bytes was written, else the errno of the failure (EIO for a
// write that took nothing without saying why).
int WriteAll(int Fd, std::string_view Bytes);
