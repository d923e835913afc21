#pragma once

namespace quorvel {

// A page process that does not answer must not hold the view: the user's next page goes ahead of it.

// How long a new load waits on a page process the engine reports as not answering, and how long on
// one that answers but never starts the load (a page answering its own dialogs in a loop), before the
// process is ended. The engine itself reports a process as not answering after about 3 s.
constexpr unsigned kEndUnansweringAfterMs = 1000;
constexpr unsigned kEndUnstartedAfterMs = 4000;
// How long a load waits for the program's page that was on its way before it (ShowEndedPage, a failed
// load's page) to commit, should the engine never commit it.
constexpr unsigned kHoldBehindProgramPageMs = 1000;

// The view as a load the user asked for sees it.
struct PageSituation {
  bool load_pending = false;  // a load the user asked for has not committed yet
  bool had_page = false;      // a page was shown before it: a process that can be stuck in it
  bool load_started = false;  // the engine reported the load's start
  unsigned waited_ms = 0;     // since the load was asked for
  bool responsive = true;     // WebKitWebView:is-web-process-responsive
  bool dialog_open = false;   // a script dialog of the old page is waiting for its answer
  bool held = false;          // the load waits for the program's page on its way before it
};

enum class PageRescue {
  Nothing,         // wait: the load goes its way
  DismissDialogs,  // answer the old page's dialogs, which stand before the new page
  EndProcess,      // end the page's process and ask for the load again
  LoadNow,         // ask for the held load without waiting any longer
};
PageRescue DecideRescue(const PageSituation& situation);

// Whether the view offers to stop its page: a page that does not answer while the user looks at it,
// unless the user chose to wait for it (until it answers again) or a new load is dealing with it.
bool OfferToStop(bool responsive, bool has_page, bool load_pending, bool user_waits);

}  // namespace quorvel
