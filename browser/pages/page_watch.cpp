#include "browser/pages/page_watch.h"

#include <webkit2/webkit2.h>
#include <wx/window.h>

#include <algorithm>
#include <string>
#include <utility>

#include "browser/common/view_record.h"
#include "browser/errors/failure_view.h"
#include "browser/pages/leave_question.h"
#include "browser/pages/page_rescue.h"
#include "browser/pages/page_state.h"
#include "browser/pages/script_dialogs.h"
#include "browser/pages/stop_bar.h"

namespace quorvel {
namespace {

// How often a pending load looks at the old page.
constexpr guint kRescueCheckMs = 250;

PageState* StateOf(WebKitWebView* view) {
  ViewRecord* record = RecordOf(view);
  return record ? record->page.get() : nullptr;
}

void UpdateStopOffer(PageState& state) {
  auto* bar = static_cast<StopBar*>(state.stop_bar.get());
  if (!bar) return;
  GtkWidget* page = GTK_WIDGET(state.view);
  bar->Offer(OfferToStop(webkit_web_view_get_is_web_process_responsive(state.view), state.had_page,
                         state.load_pending, state.user_waits),
             gtk_widget_has_focus(page), [page] { gtk_widget_grab_focus(page); });
}

// Ends the process of the view's page, which also holds the pages of the views related to it.
void EndProcessFor(PageState& state) {
  state.ending_process = true;
  webkit_web_view_terminate_web_process(state.view);
}

void StopRescueTimer(PageState& state) {
  if (state.rescue_timer) g_source_remove(state.rescue_timer);
  state.rescue_timer = 0;
}

void EndLoadWatch(PageState& state) {
  StopRescueTimer(state);
  state.load_pending = false;
  state.load_held = false;
  state.load_again = nullptr;
  state.dialogs.leaving = false;
}

void AskForHeldLoad(PageState& state) {
  state.load_held = false;
  state.requested_at_us = g_get_monotonic_time();
  if (state.load_again) state.load_again();
}

void CheckPendingLoad(PageState& state) {
  PageSituation situation;
  situation.load_pending = state.load_pending && !state.rescuing;
  situation.had_page = state.had_page;
  situation.load_started = state.load_started;
  situation.waited_ms = static_cast<unsigned>((g_get_monotonic_time() - state.requested_at_us) / 1000);
  situation.responsive = webkit_web_view_get_is_web_process_responsive(state.view);
  situation.dialog_open = !state.open_dialogs.empty();
  situation.held = state.load_held;
  switch (DecideRescue(situation)) {
    case PageRescue::Nothing:
      break;
    case PageRescue::LoadNow:
      AskForHeldLoad(state);
      break;
    case PageRescue::DismissDialogs:
      DismissDialogs(state);
      break;
    case PageRescue::EndProcess:
      state.rescuing = true;
      EndProcessFor(state);
      break;
  }
}

void StartLoad(PageState& state) {
  state.load_pending = true;
  state.load_started = false;
  state.requested_at_us = g_get_monotonic_time();
  if (!state.rescue_timer) {
    state.rescue_timer = g_timeout_add(
        kRescueCheckMs,
        [](gpointer data) -> gboolean {
          CheckPendingLoad(*static_cast<PageState*>(data));
          return G_SOURCE_CONTINUE;
        },
        &state);
  }
  UpdateStopOffer(state);
  // The program's page asked for before this load (the page saying the process ended, a failed load's
  // page) takes a longer way to the page's process and would replace the load the user asked for
  // after it: the load is asked for once that page has committed.
  state.load_held = ProgramPageOnItsWay(state.view);
  if (!state.load_held && state.load_again) state.load_again();
}

void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, PageState* state) {
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      if (state->load_pending && !state->load_held) state->load_started = true;
      break;
    case WEBKIT_LOAD_COMMITTED:
      // A new page: its own dialogs count afresh, and it may show them again.
      state->had_page = true;
      state->dialogs = DialogHistory{};
      state->user_waits = false;
      // The program's page the load waited for: now the load.
      if (state->load_held) {
        AskForHeldLoad(*state);
        break;
      }
      EndLoadWatch(*state);
      UpdateStopOffer(*state);
      break;
    case WEBKIT_LOAD_FINISHED:
      // A load stopped before it committed (replaced, refused, a download) ends here.
      if (state->load_pending && state->load_started) {
        EndLoadWatch(*state);
        UpdateStopOffer(*state);
      }
      break;
    default:
      break;
  }
}

void OnResponsiveChanged(WebKitWebView* view, GParamSpec*, PageState* state) {
  if (webkit_web_view_get_is_web_process_responsive(view)) state->user_waits = false;
  UpdateStopOffer(*state);
}

void OnProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, PageState* state) {
  const bool ended_for_this_page = std::exchange(state->ending_process, false);
  state->had_page = false;
  // The page's dialogs went with it.
  DismissDialogs(*state);
  UpdateStopOffer(*state);
  // A load the user asked for went with the process (ended for it, or dead before the engine knew):
  // it is asked for once more, in a new process. Once only: a page that ends its process while it
  // loads then gets the page saying so.
  const bool ask_again = state->load_pending && !state->load_asked_again;
  state->rescuing = false;
  if (ask_again) {
    state->load_asked_again = true;
    StartLoad(*state);
    return;
  }
  EndLoadWatch(*state);
  // Shown once the engine is done reporting the end: a page asked for within the report (the next
  // entry, opened at once) would otherwise be overtaken by it; a load the user asked for meanwhile wins.
  const char* uri = webkit_web_view_get_uri(view);
  struct Ended {
    WebKitWebView* view;
    WebKitWebProcessTerminationReason reason;
    bool ended_for_this_page;
    std::string address;  // the engine forgets it once the report is over
  };
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        const auto* ended = static_cast<Ended*>(data);
        const PageState* state = StateOf(ended->view);
        if (state && !state->load_pending && gtk_widget_get_parent(GTK_WIDGET(ended->view)))
          ShowEndedPage(ended->view, ended->reason, ended->ended_for_this_page, ended->address.c_str());
        return G_SOURCE_REMOVE;
      },
      new Ended{WEBKIT_WEB_VIEW(g_object_ref(view)), reason, ended_for_this_page, uri ? uri : ""},
      [](gpointer data) {
        auto* ended = static_cast<Ended*>(data);
        g_object_unref(ended->view);
        delete ended;
      });
}

gboolean OnCloseRequested(WebKitWebView*, PageState* state) {
  // Asked by the program's close (try_close): the answer is the inquiry's, the window stays until the
  // program goes.
  if (!state->inquiry) return FALSE;
  NotePageLeaves(*state);
  g_signal_stop_emission_by_name(state->view, "close");
  return TRUE;
}

void OnViewDestroyed(GtkWidget*, PageState* state) {
  EndLoadWatch(*state);
  DismissDialogs(*state);
  if (state->inquiry) NotePageGone(*state);
  std::erase(WatchedPages(), state);
}

}  // namespace

std::vector<PageState*>& WatchedPages() {
  static std::vector<PageState*> pages;
  return pages;
}

PageState::~PageState() {
  StopRescueTimer(*this);
  std::erase(WatchedPages(), this);
}

void WatchPage(WebKitWebView* view, wxWindow* page_host) {
  PageState* state = StartPart(view, &ViewRecord::page);
  if (!state) return;
  state->view = view;
  state->page_host = page_host;
  WatchedPages().push_back(state);
  state->stop_bar = AddStopBar(
      page_host,
      [state] {
        state->user_waits = false;
        EndProcessFor(*state);
      },
      [state] {
        state->user_waits = true;
        UpdateStopOffer(*state);
      });
  g_signal_connect(view, "script-dialog", G_CALLBACK(OnScriptDialog), state);
  g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), state);
  g_signal_connect(view, "notify::is-web-process-responsive", G_CALLBACK(OnResponsiveChanged), state);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(OnProcessTerminated), state);
  g_signal_connect(view, "close", G_CALLBACK(OnCloseRequested), state);
  g_signal_connect(view, "destroy", G_CALLBACK(OnViewDestroyed), state);
}

void LoadForUser(WebKitWebView* view, std::function<void()> load) {
  PageState* state = StateOf(view);
  if (!state) {
    load();
    return;
  }
  // The old page is being left: its dialogs go now, and any it shows until the new page commits are
  // answered at once.
  state->dialogs.leaving = true;
  state->rescuing = false;
  state->load_asked_again = false;
  DismissDialogs(*state);
  NoteNewLoad(view);
  state->load_again = std::move(load);
  StartLoad(*state);
}

void LeavePageOfClosingWindow(WebKitWebView* view) {
  PageState* state = StateOf(view);
  if (!state) return;
  EndLoadWatch(*state);
  // Whatever the page asks from here on is answered at once: its window is going.
  state->dialogs.leaving = true;
  DismissDialogs(*state);
  if (state->had_page && !webkit_web_view_get_is_web_process_responsive(view)) EndProcessFor(*state);
}

}  // namespace quorvel
