/*
 * Refuses a step back only without an entry, or when the first one is exactly "about:blank".
 */
#include "browser/common/back_step.h"

namespace quorvel {

bool BackLeadsToAPage(const BackStep& step) {
  if (!step.exists) return false;
  return !(step.first_of_list && step.address == "about:blank");
}

}  // namespace quorvel
