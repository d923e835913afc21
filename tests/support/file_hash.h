#pragma once

#include <string>

namespace quorvel::test_support {

// The SHA-256 of bytes, in hex: a download checked byte for byte against the file served.
std::string Sha256(const std::string& bytes);
// The same of a file's bytes; a text saying so when there is no file to read.
std::string FileSha256(const std::string& path);

}  // namespace quorvel::test_support
