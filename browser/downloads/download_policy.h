#pragma once

#include <string_view>

namespace quorvel {

// Whether a response to a page's navigation is saved as a download rather than shown: an attachment
// always, and a successful answer whose type the engine cannot show (left alone, the engine would
// receive it in full and throw it away). Answers without a body (204, 205) and failures are left to
// the engine. `content_disposition` holds the header's bytes, empty when there is none.
bool SaveResponseAsDownload(std::string_view content_disposition, bool engine_can_show, int status);

}  // namespace quorvel
