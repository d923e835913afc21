#pragma once

#include <string>
#include <string_view>

#include "browser/errors/failure_page.h"

namespace quorvel {

// Text for the inside of an element or a quoted attribute: the five characters that can end either
// are written as references, so no outside text becomes markup.
std::string EscapeHtml(std::string_view text);

// What a failure page is made of. The actions are addresses of the program's own making that the
// page's buttons navigate to; `proceed_action` is empty where the page offers no way past.
struct FailurePageInput {
  FailurePage page = FailurePage::Other;
  std::string address;         // the address that failed, as the engine reports it
  std::string engine_message;  // the engine's own line, kept as a detail
  unsigned certificate_flags = 0;
  std::string language;  // the page's `lang`, e.g. "zh-CN"
  std::string retry_action;
  std::string proceed_action;
};

// The host of an address for the page's words: the part between "//" and the path, without a user;
// the whole address when it has no such part.
std::string AddressHost(std::string_view address);

// A whole page, needing nothing from the network: its style is inline and it runs no script. Its
// buttons are forms, so Tab reaches them and Enter presses them without any script of its own.
std::string FailurePageHtml(const FailurePageInput& input);

}  // namespace quorvel
