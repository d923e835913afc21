#pragma once

namespace quorvel {

// What becomes of a load the engine dropped before it reached the site (FailurePage::Dropped).
enum class DropAnswer {
  LoadAgain,    // loaded once more, which reaches the site
  FailurePage,  // the page for a failed load, with Retry
  Nothing,      // the page already half shown stays as it is
};

// Loads the engine dropped unsent. Only a load that never committed was dropped unsent: a page
// already half shown was sent and answered, and stays. A dropped load is loaded once more, once for
// each page the user asked for (PageAllowance::UserRequests): a drop the second load cannot mend, or
// redirects that keep leading to drops, get the page for a failed load and never loop.
class DroppedLoads {
 public:
  DropAnswer Answer(bool committed, unsigned user_requests);

 private:
  bool loaded_again_ = false;
  unsigned loaded_again_for_ = 0;  // the user's request it was loaded again for
};

}  // namespace quorvel
