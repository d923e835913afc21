#pragma once

#include <ostream>
#include <string>

namespace quorvel::sitelist {

// Prints what the program's list reader makes of the list file at `path`: each entry with its tab,
// name, address, category and access, the skipped lines and where the list ends.
void PrintStoredList(const std::string& path, std::ostream& out);

}  // namespace quorvel::sitelist
