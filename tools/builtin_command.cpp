#include <iostream>

#include "tools/commands.h"

namespace quorvel::sitelist {

int RunBuiltin(std::span<const std::string_view>) {
  std::cerr << "quorvel-sitelist: 'builtin' is not available yet\n";
  return 2;
}

}  // namespace quorvel::sitelist
