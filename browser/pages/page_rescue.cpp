#include "browser/pages/page_rescue.h"

namespace quorvel {

PageRescue DecideRescue(const PageSituation& situation) {
  if (!situation.load_pending) return PageRescue::Nothing;
  // Not asked for yet: the page before it is the program's own, in a process that answers.
  if (situation.held)
    return situation.waited_ms >= kHoldBehindProgramPageMs ? PageRescue::LoadNow : PageRescue::Nothing;
  if (situation.dialog_open) return PageRescue::DismissDialogs;
  // Without a page before, the process is starting for this load, which on a busy machine takes
  // seconds: ending it would only start it again.
  if (!situation.had_page) return PageRescue::Nothing;
  if (!situation.responsive && situation.waited_ms >= kEndUnansweringAfterMs) return PageRescue::EndProcess;
  if (!situation.load_started && situation.waited_ms >= kEndUnstartedAfterMs) return PageRescue::EndProcess;
  return PageRescue::Nothing;
}

bool OfferToStop(bool responsive, bool has_page, bool load_pending, bool user_waits) {
  return !responsive && has_page && !load_pending && !user_waits;
}

}  // namespace quorvel
