#pragma once

#include <string>
#include <string_view>

namespace quorvel {

// A download manager's link: an ordinary web address wrapped in base64 behind the manager's own
// scheme, as download sites offer their files for those programs. Three kinds are in use:
//   thunder://BASE64    BASE64 of "AA" ADDRESS "ZZ" (often with a "/" after it)
//   flashget://BASE64   BASE64 of "[FLASHGET]" ADDRESS "[FLASHGET]", often followed by "&" and the
//                       site's own tag
//   qqdl://BASE64       BASE64 of ADDRESS
// Percent escapes in the link are undone first (sites write "=" as "%3D"). The address inside is
// read as UTF-8, or as GBK when its bytes are not UTF-8 (the sites are Chinese, and their tools wrap
// the address's bytes as they have them).
struct WrappedLink {
  enum class Result {
    kNotWrapped,     // not a download manager's link
    kWebAddress,     // an http or https address, in `address`
    kNotBase64,      // the wrapped part is not valid base64 (or is empty)
    kNotItsForm,     // base64, but without the marks its kind of link puts around the address
    kNotWebAddress,  // it holds an address, in `address`, that is not http or https
  };
  Result result = Result::kNotWrapped;
  std::string address;  // UTF-8
  bool operator==(const WrappedLink&) const = default;
};

// Whether the scheme (lower case) is one of the download managers' above.
bool IsDownloadManagerScheme(std::string_view scheme);

// The address a download manager's link wraps, or why it has none. `link` is the link as the engine
// reports it (UTF-8).
WrappedLink UnwrapDownloadLink(std::string_view link);

// Decodes standard base64 (RFC 4648, "+" and "/"), with or without its "=" padding; false for anything
// else (a character outside the alphabet, padding inside the text, a length no encoder gives).
bool DecodeBase64(std::string_view text, std::string& bytes);

}  // namespace quorvel
