#pragma once

#include <string>

namespace quorvel {

// Outside words (a server's, a library's, the system's, an address from a page) for one line the user
// reads: line breaks and other control characters become blanks, and trailing full stops and blanks go,
// so that the line does not end twice.
std::string OneLine(std::string text);

}  // namespace quorvel
