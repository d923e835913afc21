/*
 * Picks the answer to a dropped load, remembering which user request was last given a reload.
 */
#include "browser/errors/dropped_load.h"

namespace quorvel {

DropAnswer DroppedLoads::Answer(bool committed, unsigned user_requests) {
  if (committed) return DropAnswer::Nothing;
  // The flag keeps a first drop at request 0 from matching the initial 0.
  if (loaded_again_ && loaded_again_for_ == user_requests) return DropAnswer::FailurePage;
  loaded_again_ = true;
  loaded_again_for_ = user_requests;
  return DropAnswer::LoadAgain;
}

}  // namespace quorvel
