#pragma once

#include <string>
#include <string_view>

namespace quorvel {

// What a press on the program's page for a failed load asks for. Each button of the page is a form
// whose address is the page's own base (the program's scheme with a token made for that one page for
// host) followed by the action's name.
enum class FailureAction { None, Retry, Back, Reveal, Proceed };

// The actions the page the view shows offers.
struct FailureOffer {
  bool back = false;
  bool reveal = false;   // the certificate warning's first step: "Advanced" shows its details
  bool proceed = false;  // its details shown, for a host that may be passed
};

// The address of an action on the page based at `page_base` ("scheme://token/").
std::string ActionAddress(std::string_view page_base, FailureAction action);

// What a navigation to `target` asks of the page based at `page_base`: an action the page offers, only
// from the user's own click or key on it (`user_gesture`), only with that page's token. Anything else,
// a script's navigation with the right token included, is None.
FailureAction ChooseFailureAction(std::string_view target, std::string_view page_base,
                                  const FailureOffer& offer, bool user_gesture);

}  // namespace quorvel
