#pragma once

#include <string>
#include <string_view>

namespace quorvel {

// The address handed to the engine: the GBK bytes decoded (invalid bytes replaced), read as the
// engine's URL parser reads it (leading blanks and control characters dropped, tabs and line breaks
// removed), and completed with "http://" when it has no scheme. Empty stays empty. UTF-8.
std::string WidenAddress(std::string_view gbk_address);

// The scheme the engine would take from a UTF-8 address, in lower case, read as its URL parser
// reads it. Empty when the address has none: a bare host, a host with a port ("localhost:8080",
// "www.site.example:8080/path"), a path, or nothing at all.
std::string AddressScheme(std::string_view address);

// Whether the pane may open the address (GBK bytes): one with the http or https scheme, or one with
// no scheme, which is opened as an http address. Every other scheme (file, data, ftp, about,
// javascript ...) is refused: the list arrives over plain HTTP and must not make the pane open local
// files, run script in the page shown, or reach anything but the web.
bool IsWebAddress(std::string_view gbk_address);

// The error for a refused address: "Address not allowed: " followed by the address as given (GBK), in
// the user's language.
std::string AddressNotAllowedMessage(std::string_view address);

}  // namespace quorvel
