#pragma once

#include <string>
#include <string_view>

#include "browser/errors/failure_page.h"

namespace quorvel {

// Text for the inside of an element or a quoted attribute: the five characters that can end either
// are written as references, so no outside text becomes markup.
std::string EscapeHtml(std::string_view text);

// What a failure page is made of. The actions are addresses of the program's own making that the
// page's buttons navigate to; an empty one is a button the page does not have.
//
// The certificate warning comes in two steps. The first says what happened and offers Back, Retry and,
// plainly secondary, "Advanced" (`reveal_action`). The second, shown once the user asked for it
// (`revealed`), adds the certificate's problems and the engine's line below the buttons, and under them
// the way past (`proceed_action`), or for a host under HSTS (`hsts`) a line saying there is none. The
// way past is never where "Advanced" was, and nothing on either step has the focus.
struct FailurePageInput {
  FailurePage page = FailurePage::Other;
  std::string address;         // the address that failed, as the engine reports it
  std::string engine_message;  // the engine's own line, kept as a detail
  unsigned certificate_flags = 0;
  std::string language;  // the page's `lang`, e.g. "zh-CN"
  bool revealed = false;
  bool hsts = false;
  std::string back_action;
  std::string retry_action;
  std::string reveal_action;
  std::string proceed_action;
};

// A whole page, needing nothing from the network: its style is inline and it runs no script. Its
// buttons are forms, so Tab reaches them and Enter or Space presses them without any script of its own.
std::string FailurePageHtml(const FailurePageInput& input);

}  // namespace quorvel
