#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvel {

// Every failure the program reports is one of these; the window shows what() in its error box.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An input/output failure of the list file, carrying the system's error code (errno).
class InOutError : public Error {
 public:
  explicit InOutError(int code);
  int Code() const { return code_; }

 private:
  int code_;
};

// "File not found", "Invalid filename", "Too many open files", "File access denied"
// or "I/O error %d", chosen by the errno value.
std::string InOutMessage(int code);

// The system's description of an errno value, without trailing blanks, control characters or full stops.
std::string SystemErrorText(int code);

// "Cannot create file "PATH". TEXT".
Error CannotCreateFileError(std::string_view path, int code);

// "Resource NAME not found".
Error ResourceNotFoundError(std::string_view name);

// "Stream write error".
Error StreamWriteError();

}  // namespace quorvel
