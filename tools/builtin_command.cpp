#include <cstdio>
#include <iostream>

#include "core/builtin/builtin_content.h"
#include "core/common/errors.h"
#include "tools/commands.h"

namespace quorvel::sitelist {

// Writes the list copy built into the program to standard output, byte for byte (GBK, CR LF, no final
// line end), so that a publisher can start a list of its own from it.
int RunBuiltin(std::span<const std::string_view> args) {
  if (!args.empty()) {
    std::cerr << "usage: quorvel-sitelist builtin\n";
    return 2;
  }
  std::span<const unsigned char> bytes;
  try {
    bytes = FindResource(kBuiltInType, kBuiltInListName);
  } catch (const Error& error) {
    std::cerr << "quorvel-sitelist: " << error.what() << "\n";
    return 1;
  }
  const std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  if (written != bytes.size() || std::fflush(stdout) != 0) {
    std::perror("quorvel-sitelist: standard output");
    return 1;
  }
  return 0;
}

}  // namespace quorvel::sitelist
