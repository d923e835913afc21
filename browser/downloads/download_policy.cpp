/*
 * Tests run in order of precedence: an attachment is saved whatever its status, so even one sent
 * with 404 gives true.
 */
#include "browser/downloads/download_policy.h"

#include "browser/downloads/download_disposition.h"

namespace quorvel {

bool SaveResponseAsDownload(std::string_view content_disposition, bool engine_can_show, int status) {
  if (IsAttachment(content_disposition)) return true;
  if (engine_can_show) return false;
  return status >= 200 && status < 300 && status != 204 && status != 205;
}

}  // namespace quorvel
