// A download manager's link unwrapped: the address inside each kind's base64, or why there is none.
#include "browser/links/wrapped_link.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel {
namespace {

using Result = WrappedLink::Result;

struct UnwrapCase {
  std::string link;
  WrappedLink expected;
};

TEST(UnwrapDownloadLink, TakesTheAddressOutOfEachKindsBase64AndSaysWhyWhenThereIsNone) {
  const std::vector<UnwrapCase> cases = {
      // "AA" http://dl.example/client.exe "ZZ"
      {"thunder://QUFodHRwOi8vZGwuZXhhbXBsZS9jbGllbnQuZXhlWlo=",
       {Result::kWebAddress, "http://dl.example/client.exe"}},
      {"THUNDER://QUFodHRwOi8vZGwuZXhhbXBsZS9jbGllbnQuZXhlWlo=/",  // any case, a "/" after the code
       {Result::kWebAddress, "http://dl.example/client.exe"}},
      {"thunder://QUFodHRwOi8vZGwuZXhhbXBsZS9jbGllbnQuZXhlWlo%3D",  // "=" escaped
       {Result::kWebAddress, "http://dl.example/client.exe"}},
      {"thunder://QUFodHRwOi8vZGwuZXhhbXBsZS9jbGllbnQuZXhlWlo",  // no padding
       {Result::kWebAddress, "http://dl.example/client.exe"}},
      // https, a blank and Chinese in UTF-8; then the same name in GBK, read as GBK.
      {"thunder://QUFodHRwczovL2RsLmV4YW1wbGUvYSBiL+WuouaIt+erry5yYXJaWg==",
       {Result::kWebAddress, "https://dl.example/a b/客户端.rar"}},
      {"thunder://QUFodHRwOi8vZGwuZXhhbXBsZS+/zbuntssucmFyWlo=",
       {Result::kWebAddress, "http://dl.example/客户端.rar"}},
      // Blanks around the address inside are not part of it.
      {"thunder://QUEgaHR0cDovL2RsLmV4YW1wbGUveC5leGUgWlo=",
       {Result::kWebAddress, "http://dl.example/x.exe"}},
      // "[FLASHGET]" http://dl.example/client.exe "[FLASHGET]", with and without the site's tag.
      {"flashget://W0ZMQVNIR0VUXWh0dHA6Ly9kbC5leGFtcGxlL2NsaWVudC5leGVbRkxBU0hHRVRd&abc123",
       {Result::kWebAddress, "http://dl.example/client.exe"}},
      {"flashget://W0ZMQVNIR0VUXWh0dHA6Ly9kbC5leGFtcGxlL2NsaWVudC5leGVbRkxBU0hHRVRd",
       {Result::kWebAddress, "http://dl.example/client.exe"}},
      // http://dl.example/client.exe, no marks.
      {"qqdl://aHR0cDovL2RsLmV4YW1wbGUvY2xpZW50LmV4ZQ==",
       {Result::kWebAddress, "http://dl.example/client.exe"}},
      {"qqdl://aHR0cDovL2RsLmV4YW1wbGUvYS56aXA=", {Result::kWebAddress, "http://dl.example/a.zip"}},

      // Not base64: a character outside the alphabet, a length no encoder gives, padding inside, none.
      {"thunder://QUFodHRw*i8vZGwuZXhhbXBsZS9jbGllbnQuZXhlWlo=", {Result::kNotBase64, ""}},
      {"thunder://QUFodHRwOi8vZGwuZXhhbXBsZS9jbGllbnQuZXhlWlo=A", {Result::kNotBase64, ""}},
      {"thunder://QUF=odHRw", {Result::kNotBase64, ""}},
      {"thunder://QUFodHRwOi8vZGwuZXhhbXBsZS9jbGllbnQuZXhlWlo==", {Result::kNotBase64, ""}},
      {"thunder://QUFod-HRw", {Result::kNotBase64, ""}},  // the URL-safe alphabet is not these links'
      {"thunder://", {Result::kNotBase64, ""}},
      {"qqdl:", {Result::kNotBase64, ""}},
      {"flashget://&abc", {Result::kNotBase64, ""}},
      // Base64, but not in its kind's form: thunder's marks missing, flashget's missing, nothing inside.
      {"thunder://aHR0cDovL2RsLmV4YW1wbGUvY2xpZW50LmV4ZQ==", {Result::kNotItsForm, ""}},
      {"flashget://QUFodHRwOi8vZGwuZXhhbXBsZS9jbGllbnQuZXhlWlo=", {Result::kNotItsForm, ""}},
      {"thunder://QUFaWg==", {Result::kNotItsForm, ""}},
      // An address, but not one of the web: it is refused whatever it is.
      {"thunder://QUFmdHA6Ly9kbC5leGFtcGxlL2NsaWVudC5leGVaWg==",
       {Result::kNotWebAddress, "ftp://dl.example/client.exe"}},
      {"thunder://QUFqYXZhc2NyaXB0OmFsZXJ0KDEpWlo=", {Result::kNotWebAddress, "javascript:alert(1)"}},
      {"thunder://QUFmaWxlOi8vL2V0Yy9wYXNzd2RaWg==", {Result::kNotWebAddress, "file:///etc/passwd"}},
      {"thunder://QUFodHRwOi8vL3haWg==", {Result::kNotWebAddress, "http:///x"}},  // no host
      {"thunder://QUFodHRwOi8vZGwuZXhhbXBsZS9hCmJaWg==", {Result::kNotWebAddress, "http://dl.example/a\nb"}},
      {"qqdl://dGVuY2VudDovL21lc3NhZ2UvP3Vpbj0x", {Result::kNotWebAddress, "tencent://message/?uin=1"}},

      // Not a download manager's link at all.
      {"tencent://message/?uin=123", {Result::kNotWrapped, ""}},
      {"magnet:?xt=urn:btih:0123456789abcdef", {Result::kNotWrapped, ""}},
      {"thunderx://QUFaWg==", {Result::kNotWrapped, ""}},
      {"http://thunder.example/", {Result::kNotWrapped, ""}},
      {"", {Result::kNotWrapped, ""}},
  };
  for (const auto& c : cases) {
    const WrappedLink got = UnwrapDownloadLink(c.link);
    EXPECT_EQ(static_cast<int>(got.result), static_cast<int>(c.expected.result)) << c.link;
    EXPECT_EQ(got.address, c.expected.address) << c.link;
  }
}

TEST(DecodeBase64, DecodesEveryTailLengthWithOrWithoutPadding) {
  const std::vector<std::pair<std::string, std::string>> decoded = {
      {"", ""},      {"YQ==", "a"},   {"YQ", "a"},          {"YWI=", "ab"},
      {"YWI", "ab"}, {"YWJj", "abc"}, {"+/8=", "\xfb\xff"},
  };
  for (const auto& [text, bytes] : decoded) {
    std::string got;
    EXPECT_TRUE(DecodeBase64(text, got)) << text;
    EXPECT_EQ(got, bytes) << text;
  }
  for (const std::string text : {"Y", "YQ=", "Y===", "YQ==YQ==", "Y Q==", "YQ\n=="}) {
    std::string got;
    EXPECT_FALSE(DecodeBase64(text, got)) << text;
  }
}

}  // namespace
}  // namespace quorvel
