#pragma once

#include <string>
#include <string_view>

namespace quorvel {

// A host as the user reads it. The engine hands over an internationalised name in its ASCII form
// (punycode, "www.xn--fiq228c.test"); the user typed and knows it in its own letters ("www.中文.test").
// A name is shown in Unicode where browsers show it: each label in one script, or Latin with the
// scripts of one CJK language (Han with Bopomofo, with Hiragana and Katakana, or with Hangul), and no
// character that stands for a dot, a slash or nothing. A name that mixes scripts otherwise, or is
// written wholly in Cyrillic letters that pass for Latin ones under a Latin top-level domain
// ("аррӏе.com"), could pass for another name: it stays in its ASCII form, as does anything that does
// not decode. `host` may carry a port (":8080"); an IP address is shown as it is.
std::string HostForDisplay(std::string_view host);

// The host of an address, as a page's words or a download's row name it: the part between "//" and the
// path, with its port and without a user; the whole address when it has no such part.
std::string AddressHost(std::string_view address);

// An address with its host shown as HostForDisplay shows it; the rest stays as it is.
std::string AddressForDisplay(std::string_view address);

}  // namespace quorvel
