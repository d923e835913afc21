#pragma once

#include <string_view>

namespace quorvel {

// The schemes of the program's own pages. Every one starts with kProgramSchemePrefix, which no site's
// link is handed on for: an address of such a scheme is a button of a page of the program's, or
// nothing.
inline constexpr std::string_view kProgramSchemePrefix = "quorvel-";
// The program's page for a failed load and the certificate warning (errors/failure_view.cpp).
inline constexpr char kFailurePageScheme[] = "quorvel-failure";
static_assert(std::string_view(kFailurePageScheme).starts_with(kProgramSchemePrefix));

}  // namespace quorvel
