#pragma once

#include <string_view>

namespace quorvel {

// The entry a step back would show.
struct BackStep {
  bool exists = false;         // the engine has an entry before the current one
  std::string_view address;    // that entry's address
  bool first_of_list = false;  // nothing lies before that entry
};

// Whether a step back leads to a page. A view starts on a blank page of its own (the engine's
// starting document), which is the first entry of its history: going back to it would only empty
// the pane, so it counts as nothing behind.
bool BackLeadsToAPage(const BackStep& step);

}  // namespace quorvel
