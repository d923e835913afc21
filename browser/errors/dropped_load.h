#pragma once

#include <string>
#include <string_view>

namespace quorvel {

// Loads the engine dropped before they reached the site (FailurePage::Dropped). Each is loaded once
// more; a load of the same address dropped again before any other page showed gets the page for a
// failed load, so that a drop the second load cannot mend never turns into a loop.
class DroppedLoads {
 public:
  // Whether the load of `address` that was just dropped is loaded again.
  bool LoadAgain(std::string_view address);
  // A page showed that is not the one the program loads again from.
  void PageShown() { loaded_again_.clear(); }

 private:
  std::string loaded_again_;  // the address last loaded again, until a page shows
};

}  // namespace quorvel
