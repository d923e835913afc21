#pragma once

#include <string_view>
#include <vector>

namespace quorvel::test {

// Addresses the pane refuses: every scheme but http and https, however the engine's URL parser would
// let it be spelt (letter case, blanks and control characters before it, tabs and line breaks inside
// it). Both the address rule and the activation that applies it run over them.
inline const std::vector<std::string_view> kRefusedAddresses = {
    "file:///etc/passwd",
    "FiLe:///etc/passwd",
    " FILE:///etc/passwd",
    " \x01\x1f file:///etc/passwd",
    "fi\tl\re\n:///etc/passwd",
    "data:text/html,<b>x</b>",
    "data:1,x",  // port-like text that is no port
    "ftp://ftp.site.example/",
    "about:blank",
    "blob:http://x.example/1",
    "javascript:alert(1)",
    "\tjava\nscr\ript:void(0)",
    "view-source:http://x.example/",
    "httpx://x.example",
    // Links to other applications, which a page's link may hand on after asking, are no entry's.
    "tencent://message/?uin=123456",
    "mailto:gm@site.example",
    "magnet:?xt=urn:btih:0123456789abcdef",
    "thunder://QUFodHRwOi8vZGwuZXhhbXBsZS9jbGllbnQuZXhlWlo=",
};

}  // namespace quorvel::test
