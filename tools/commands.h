#pragma once

#include <span>
#include <string_view>

// Each subcommand of quorvel-sitelist takes the arguments after its own name and returns the exit code.
namespace quorvel::sitelist {

int RunCheck(std::span<const std::string_view> args);
int RunBuiltin(std::span<const std::string_view> args);
int RunFetch(std::span<const std::string_view> args);

}  // namespace quorvel::sitelist
