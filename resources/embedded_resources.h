#pragma once

#include <span>
#include <string_view>

namespace quorvel {

// One item carried inside the executable, made from a file under resources/ at build time.
// `bytes` lies in static storage for the life of the process and is used in place. One zero byte
// follows the last byte, outside the span, so a text item can be handed to a C interface as it is.
struct EmbeddedResource {
  std::string_view type;
  std::string_view name;
  std::span<const unsigned char> bytes;
};

// Every embedded item, in the order the build listed them.
std::span<const EmbeddedResource> EmbeddedResources();

}  // namespace quorvel
