/*
 * Words a failure as one line of text, escaped only once it is put together, so that control bytes
 * in any part are covered.
 */
#include "host/error.h"

#include <cstring>

#include "host/lines.h"

namespace kinfold {

std::string Error::Describe() const {
  if (operation.empty()) return EscapeControlBytes(message);
  std::string text = "cannot " + operation;
  if (!path.empty()) text += " " + path;
  return EscapeControlBytes(text + ": " + message);
}

Error ErrnoError(std::string operation, std::string path, int errno_value) {
  return Error{std::move(operation), std::move(path), std::strerror(errno_value)};
}

}  // namespace kinfold
