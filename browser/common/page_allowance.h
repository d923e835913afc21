#pragma once

#include <cstdint>
#include <optional>

namespace quorvel {

// What one view's page may do on the strength of its user's clicks and keys. The user's latest click
// or key may open one new window, start one download and hand one link to another application (a
// mail, chat or download program, links/app_links.h), once each and for a short while only;
// whatever the page asks beyond that is refused. Actions do not add up: a later one replaces the one
// before, so a page cannot bank the presses of a held key or a burst of clicks and spend them later,
// and a new page in the view starts with none. One download of a page's own (a page that starts its
// file by itself, as download pages do) is allowed without any, once per page the user chose for the
// view; the first refusal after it is reported, so that the user hears once per page that files were
// held back. Times are milliseconds on a clock that only goes forward.
class PageAllowance {
 public:
  // How long a click or key can be drawn on: longer than any page's answer to it takes, too short
  // for a page to keep it for later.
  static constexpr std::int64_t kActionLifetimeMs = 10000;

  struct DownloadVerdict {
    bool allowed;
    bool report;  // the first refusal on this page: tell the user
    bool operator==(const DownloadVerdict&) const = default;
  };

  // A click or key of the user's went to the page.
  void UserActed(std::int64_t now_ms);
  // The user chose a new page for the view (an entry of the list): it may start one download by
  // itself, and a refusal is reported again. What the user gave the page before goes: the new page's
  // load, and a download it turns into, are the choice's, never an earlier click's.
  void PageChosen();
  // The user asked the view for a page by a key the program takes itself (Back, Forward, Reload): it
  // allows the page nothing, but it is a request of the user's.
  void UserNavigated() { ++user_requests_; }
  // How many times the user has acted in the view or asked it for a page (UserActed, PageChosen,
  // UserNavigated): what the engine does with no new request in between is the page's doing.
  unsigned UserRequests() const { return user_requests_; }
  // A new page took the view's place (its load committed): what the user gave the page before does
  // not pass to it.
  void PageReplaced();
  // Whether the page may open a new window now, using up the action that allows it. The engine
  // tells whether it saw the user's gesture behind the request; without one nothing opens.
  bool TakeNewWindow(bool engine_saw_gesture, std::int64_t now_ms);
  // Whether a link the page follows may go to another application now (the user is asked first),
  // using up the action that allows it. It has a share of its own, as a window and a file have: a
  // contact button that also opens a page of the site's is an ordinary click, and a link to another
  // program is neither a window of the program's nor a file. Without the engine's gesture, none.
  bool TakeApplicationLink(bool engine_saw_gesture, std::int64_t now_ms);
  // Whether the page may start a download now, using up what allows it.
  DownloadVerdict TakeDownload(std::int64_t now_ms);

 private:
  struct Action {
    std::int64_t at_ms;
    bool window_left = true;
    bool download_left = true;
    bool link_left = true;
  };
  // The user's latest action, while it may still be drawn on.
  Action* Current(std::int64_t now_ms);
  // Uses up one share of it (a window, a link), with the engine's gesture behind the request.
  bool TakeShare(bool Action::*share, bool engine_saw_gesture, std::int64_t now_ms);

  std::optional<Action> action_;
  bool download_of_its_own_ = true;
  bool refusal_reported_ = false;
  unsigned user_requests_ = 0;
};

// Whether a download may start, decided as the engine reports its start: by the allowance of the page
// that started it, or refused outright when no page did (null), as the program starts none of its own.
PageAllowance::DownloadVerdict DecideDownloadStart(PageAllowance* page, std::int64_t now_ms);

}  // namespace quorvel
