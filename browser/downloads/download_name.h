#pragma once

#include <string>
#include <string_view>

namespace quorvel {

// The name a download is saved under when every source is empty or unsafe.
inline constexpr std::string_view kDefaultDownloadName = "download";

// The longest name offered, in bytes: room is left for ".N.part" and the engine's own ".wkdownload"
// beside it within the file system's 255 bytes.
inline constexpr std::size_t kLongestDownloadName = 200;

// The engine hands a response header over as text in which each byte of the header became one
// character (Latin-1), written as UTF-8. Returns the header's own bytes again; a text holding any
// character beyond Latin-1 did not come that way and is returned unchanged.
std::string HeaderBytes(std::string_view engine_text);

// The name the server suggests for a download, safe to create in the chosen folder (UTF-8):
// `filename*` of the Content-Disposition header (RFC 6266, charset UTF-8, ISO-8859-1 or GBK, with
// percent escapes) first, then `filename` (percent escapes decoded when the bytes they give are valid
// UTF-8 or else valid GBK; its bytes read as UTF-8 when they are valid UTF-8, as GBK otherwise), then the
// last segment of the address's path (percent-decoded, the same way), and kDefaultDownloadName when none of
// them gives a name. `content_disposition` holds the header's bytes, empty when there is none.
std::string SuggestedDownloadName(std::string_view content_disposition, std::string_view url);

// A name that can only ever be a file in the folder it is saved to: the part after the last "/" or
// "\", without control characters, each run of U+FFFD (bytes the HTTP library could not read) one
// "_", without leading dots and blanks or trailing blanks, shortened to kLongestDownloadName bytes with
// its extension kept. Empty when nothing is left.
std::string SafeFileName(std::string_view utf8_name);

}  // namespace quorvel
