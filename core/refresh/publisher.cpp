/*
 * Takes the publisher's host and port from build-time macros, and builds the page address on the
 * Host header text, so both drop port 80 alike.
 */
#include "core/refresh/publisher.h"

namespace quorvel {

std::string_view PublisherHost() { return QUORVEL_PUBLISHER_HOST; }

std::uint16_t PublisherPort() { return QUORVEL_PUBLISHER_PORT; }

std::string HostHeaderValue(std::string_view host, std::uint16_t port) {
  std::string value(host);
  if (port != 80) value += ":" + std::to_string(port);
  return value;
}

std::string PageFolder(std::string_view host, std::uint16_t port) {
  return "http://" + HostHeaderValue(host, port) + "/sf_html/";
}

}  // namespace quorvel
