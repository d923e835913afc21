/*
 * Turns errno values and names into the message texts of the program's errors; the last three
 * builders return the Error, so the throw is left to the caller.
 */
#include "core/common/errors.h"

#include <cerrno>
#include <cstring>

namespace quorvel {

InOutError::InOutError(int code) : Error(InOutMessage(code)), code_(code) {}

std::string InOutMessage(int code) {
  switch (code) {
    case ENOENT:
      return "File not found";
    case ENOTDIR:
    case ENAMETOOLONG:
      return "Invalid filename";
    case EMFILE:
    case ENFILE:
      return "Too many open files";
    case EACCES:
    case EPERM:
      return "File access denied";
    default:
      return "I/O error " + std::to_string(code);
  }
}

std::string SystemErrorText(int code) {
  std::string text = std::strerror(code);
  // The byte is compared as unsigned so that UTF-8 bytes of a translated message, negative as a
  // signed char, do not count as control characters and get cut off.
  while (!text.empty()) {
    const unsigned char last = static_cast<unsigned char>(text.back());
    if (last > ' ' && last != '.') break;
    text.pop_back();
  }
  return text;
}

// `code` arrives by value, so building the text cannot disturb it.
Error CannotCreateFileError(std::string_view path, int code) {
  std::string message = "Cannot create file \"";
  message.append(path);
  message += "\". ";
  message += SystemErrorText(code);
  return Error(message);
}

Error ResourceNotFoundError(std::string_view name) {
  std::string message = "Resource ";
  message.append(name);
  message += " not found";
  return Error(message);
}

Error StreamWriteError() { return Error("Stream write error"); }

}  // namespace quorvel
