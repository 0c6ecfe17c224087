#include "host/error.h"

#include <cstring>

namespace kinfold {

Error ErrnoError(std::string operation, std::string path, int errno_value) {
  return Error{std::move(operation), std::move(path), std::strerror(errno_value)};
}

}  // namespace kinfold
