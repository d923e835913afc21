/*
 * Builds the text of the list's GET request from fixed header lines and the given host, port and
 * file name, closed by the empty line that ends the head.
 */
#include "core/refresh/http_request.h"

#include "core/refresh/publisher.h"

namespace quorvel {

std::string ListRequest(std::string_view host, std::uint16_t port, std::string_view file_name) {
  std::string request = "GET /sf_html/";
  request.append(file_name);
  request += " HTTP/1.1\r\n";
  request += "Content-Type: text/html\r\n";
  request += "Host: " + HostHeaderValue(host, port) + "\r\n";
  request += "Accept: text/html, */*\r\n";
  request += "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n";
  request += "\r\n";
  return request;
}

}  // namespace quorvel
