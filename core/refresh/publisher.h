#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel {

// The publisher's web server, fixed when the program is built.
std::string_view PublisherHost();
std::uint16_t PublisherPort();

// The value of a request's Host header: the host, with ":port" only when the port is not 80.
std::string HostHeaderValue(std::string_view host, std::uint16_t port);

// "http://" host[:port] "/sf_html/": where the publisher keeps the list and its pages.
std::string PageFolder(std::string_view host, std::uint16_t port);

}  // namespace quorvel
