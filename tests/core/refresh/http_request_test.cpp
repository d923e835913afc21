#include "core/refresh/http_request.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

// The request as the publisher's server sees it at every start, byte for byte: four header lines in
// this order, CR LF line ends, no body and nothing else (no Connection, no Accept-Encoding).
TEST(ListRequestTest, ExactBytesOnPort80) {
  EXPECT_EQ(ListRequest("sf.quorvel.example", 80, "Website_sffb.txt"),
            "GET /sf_html/Website_sffb.txt HTTP/1.1\r\n"
            "Content-Type: text/html\r\n"
            "Host: sf.quorvel.example\r\n"
            "Accept: text/html, */*\r\n"
            "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
            "\r\n");
}

}  // namespace
}  // namespace quorvel
