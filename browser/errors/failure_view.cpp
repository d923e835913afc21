#include "browser/errors/failure_view.h"

#include <errno.h>
#include <sys/random.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "browser/common/address_parts.h"
#include "browser/common/allowed_certificates.h"
#include "browser/common/program_schemes.h"
#include "browser/common/translation.h"
#include "browser/common/view_allowance.h"
#include "browser/common/view_history.h"
#include "browser/common/view_record.h"
#include "browser/errors/dropped_load.h"
#include "browser/errors/failure_action.h"
#include "browser/errors/failure_page.h"
#include "browser/errors/page_markup.h"
#include "browser/errors/press_guard.h"
#include "browser/errors/shown_page.h"
#include "browser/errors/site_host.h"

namespace quorvel {
namespace {

// The plain rules name the engine's codes by number; they are these.
static_assert(G_IO_ERROR_CANCELLED == 19 && G_IO_ERROR_TIMED_OUT == 24 && G_IO_ERROR_HOST_NOT_FOUND == 28 &&
              G_IO_ERROR_PARTIAL_INPUT == 34 && G_IO_ERROR_CONNECTION_REFUSED == 39 &&
              G_IO_ERROR_CONNECTION_CLOSED == 44 && G_IO_ERROR_NOT_CONNECTED == 45);
static_assert(WEBKIT_NETWORK_ERROR_CANCELLED == 302);
static_assert(WEBKIT_WEB_PROCESS_CRASHED == 0 && WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT == 1 &&
              WEBKIT_WEB_PROCESS_TERMINATED_BY_API == 2);
static_assert(G_TLS_CERTIFICATE_UNKNOWN_CA == 1 && G_TLS_CERTIFICATE_BAD_IDENTITY == 2 &&
              G_TLS_CERTIFICATE_NOT_ACTIVATED == 4 && G_TLS_CERTIFICATE_EXPIRED == 8 &&
              G_TLS_CERTIFICATE_REVOKED == 16 && G_TLS_CERTIFICATE_INSECURE == 32 &&
              G_TLS_CERTIFICATE_GENERIC_ERROR == 64);

constexpr const char* kScheme = kFailurePageScheme;

// The document a dropped load is loaded again from: nothing to show, nothing that may load or run.
constexpr char kEmptyPage[] =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'\"><title></title></head>"
    "<body></body></html>";

}  // namespace

// One page of the program's: what it stands for and what it offers. The empty page a dropped load is
// loaded again from is one too (FailurePage::Dropped), with nothing to offer.
struct ProgramPage {
  std::string token;  // made for this page alone; its document's host
  FailurePage page = FailurePage::Other;
  std::string address;  // the address that failed
  std::string engine_message;
  std::shared_ptr<GTlsCertificate> certificate;  // the one the engine refused, for a certificate's page
  unsigned flags = 0;
  std::string host;  // the host the certificate would be allowed for
  bool revealed = false;
  bool hsts = false;
  FailureOffer offer;

  std::string Base() const { return std::string(kScheme) + "://" + token + "/"; }
  bool Warning() const { return page == FailurePage::Certificate; }
};

// What a view's failure pages stand for, and the guard on its presses while the certificate warning
// shows; a part of the view's record.
struct FailureState {
  ~FailureState();

  WebKitWebView* view = nullptr;
  ShownPage<ProgramPage> pages;
  PressGuard guard;
  // Loads started or asked for: an answer about HSTS that comes after a newer one is for an address no
  // longer shown, and is dropped.
  unsigned loads = 0;
  DroppedLoads drops;
  bool reload_pending = false;  // the empty page, once loaded, is reloaded for the dropped load
};

namespace {

// The latest press in each view of the program: a press elsewhere may be behind an action asked of the
// warning from there.
PressLog& Presses() {
  static PressLog log;
  return log;
}

FailureState* StateOf(WebKitWebView* view) {
  ViewRecord* record = RecordOf(view);
  return record ? record->failure.get() : nullptr;
}

// 128 bits from the system's random source, in hex: it stands as the page's host name.
std::string NewToken() {
  unsigned char bytes[16] = {};
  for (std::size_t got = 0; got < sizeof bytes;) {
    const ssize_t read = getrandom(bytes + got, sizeof bytes - got, 0);
    if (read > 0) got += static_cast<std::size_t>(read);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (const unsigned char byte : bytes) token.append({kHex[byte >> 4], kHex[byte & 15]});
  return token;
}

std::int64_t NowMs() { return g_get_monotonic_time() / 1000; }

// Whether Back leads somewhere once the page for `address` shows in place of what the view shows now.
bool HasPageBehind(WebKitWebView* view, const std::string& address) {
  WebKitBackForwardListItem* current =
      webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(view));
  if (current) {
    const char* uri = webkit_back_forward_list_item_get_uri(current);
    if (uri && address != uri && g_strcmp0(uri, "about:blank") != 0) return true;
  }
  return CanGoBackToAPage(view);
}

void ShowPage(WebKitWebView* view, FailureState& state, ProgramPage page) {
  page.token = NewToken();
  page.offer.back = page.Warning() && HasPageBehind(view, page.address);
  page.offer.reveal = page.Warning() && !page.revealed;
  page.offer.proceed =
      page.Warning() && page.revealed && !page.hsts && page.certificate && !page.host.empty();
  FailurePageInput input;
  input.page = page.page;
  input.address = page.address;
  input.engine_message = page.engine_message;
  input.certificate_flags = page.flags;
  // TRANSLATORS: the language tag of the program's page for a failed load, as HTML's lang takes it.
  input.language = Translate("en");
  input.revealed = page.revealed;
  input.hsts = page.hsts;
  const std::string base = page.Base();
  input.retry_action = ActionAddress(base, FailureAction::Retry);
  if (page.offer.back) input.back_action = ActionAddress(base, FailureAction::Back);
  if (page.offer.reveal) input.reveal_action = ActionAddress(base, FailureAction::Reveal);
  if (page.offer.proceed) input.proceed_action = ActionAddress(base, FailureAction::Proceed);
  const std::string address = page.address;
  state.pages.Handed(base, std::move(page));
  // The page's history entry is the failed address (Back and the pane's address stay right); its
  // document is based on the program's own address, an origin no site shares.
  webkit_web_view_load_alternate_html(view, FailurePageHtml(input).c_str(), address.c_str(), base.c_str());
}

// The engine opens its connection ahead of a load only for a load the program asks for; a reload goes
// without one. So the dropped address first becomes the view's document, as an empty page of the
// program's whose history entry is that address (as a failure page's is), which is then reloaded: the
// engine reloads the address such a page stands for. Until it commits it is on its way as any page of
// the program's; a newer load leaves it unreloaded.
void LoadAgainFromEmptyPage(WebKitWebView* view, FailureState& state, const char* address) {
  ProgramPage page;
  page.token = NewToken();
  page.page = FailurePage::Dropped;
  page.address = address;
  const std::string base = page.Base();
  state.pages.Handed(base, std::move(page));
  state.reload_pending = true;
  webkit_web_view_load_alternate_html(view, kEmptyPage, address, base.c_str());
}

ProgramPage PageFor(FailurePage failure, const char* address, const GError* error) {
  ProgramPage page;
  page.page = failure;
  page.address = address ? address : "about:blank";
  page.engine_message = error && error->message ? error->message : "";
  return page;
}

unsigned UserRequests(WebKitWebView* view) {
  const PageAllowance* allowance = AllowanceOf(view);
  return allowance ? allowance->UserRequests() : 0;
}

gboolean OnLoadFailed(WebKitWebView* view, WebKitLoadEvent stage, char* address, GError* error,
                      FailureState* state) {
  FailurePage page = ChooseFailurePage(g_quark_to_string(error->domain), error->code,
                                       error->message ? error->message : "", g_strerror(ETIMEDOUT));
  if (page == FailurePage::None) return FALSE;
  if (page == FailurePage::Dropped) {
    switch (state->drops.Answer(stage != WEBKIT_LOAD_STARTED, UserRequests(view))) {
      case DropAnswer::LoadAgain:
        if (!address) break;
        LoadAgainFromEmptyPage(view, *state, address);
        return TRUE;
      case DropAnswer::Nothing:
        return TRUE;
      case DropAnswer::FailurePage:
        break;
    }
    page = FailurePage::Other;
  }
  ShowPage(view, *state, PageFor(page, address, error));
  return TRUE;
}

// The warning for a certificate waits for the engine's word on whether the host is under HSTS.
struct HstsQuestion {
  GWeakRef view;
  unsigned loads;
  ProgramPage page;
};

void OnHstsNames(GObject* manager, GAsyncResult* result, gpointer data) {
  std::unique_ptr<HstsQuestion> question(static_cast<HstsQuestion*>(data));
  GError* error = nullptr;
  GList* records =
      webkit_website_data_manager_fetch_finish(WEBKIT_WEBSITE_DATA_MANAGER(manager), result, &error);
  std::optional<std::vector<std::string>> names;
  if (!error) {
    names.emplace();
    for (GList* record = records; record; record = record->next) {
      if (const char* name = webkit_website_data_get_name(static_cast<WebKitWebsiteData*>(record->data)))
        names->emplace_back(name);
    }
  }
  g_list_free_full(records, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
  g_clear_error(&error);
  question->page.hsts = HeldUnderHsts(question->page.host, names);
  auto* view = static_cast<WebKitWebView*>(g_weak_ref_get(&question->view));
  g_weak_ref_clear(&question->view);
  if (!view) return;
  // The user, or the page, went on to another load while the engine was asked: the warning would
  // replace it.
  FailureState* state = StateOf(view);
  if (state && state->loads == question->loads) ShowPage(view, *state, std::move(question->page));
  g_object_unref(view);
}

gboolean OnLoadFailedWithTlsErrors(WebKitWebView* view, char* address, GTlsCertificate* certificate,
                                   GTlsCertificateFlags flags, FailureState* state) {
  auto* question = new HstsQuestion{{}, state->loads, PageFor(FailurePage::Certificate, address, nullptr)};
  g_weak_ref_init(&question->view, view);
  question->page.certificate.reset(G_TLS_CERTIFICATE(g_object_ref(certificate)), g_object_unref);
  question->page.flags = flags;
  question->page.host = CertificateHost(question->page.address);
  webkit_website_data_manager_fetch(webkit_web_view_get_website_data_manager(view),
                                    WEBKIT_WEBSITE_DATA_HSTS_CACHE, nullptr, OnHstsNames, question);
  return TRUE;
}

void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, FailureState* state) {
  if (event == WEBKIT_LOAD_STARTED) ++state->loads;
  if (event == WEBKIT_LOAD_FINISHED) {
    const ProgramPage* shown = state->pages.Shown();
    if (shown && shown->page == FailurePage::Dropped && std::exchange(state->reload_pending, false))
      webkit_web_view_reload(view);
    return;
  }
  if (event != WEBKIT_LOAD_COMMITTED) return;
  // The document that committed is known by its base: a page of the program's is based on its token.
  WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
  const char* uri = resource ? webkit_web_resource_get_uri(resource) : nullptr;
  state->pages.Committed(uri ? uri : "");
  if (state->pages.Shown() && state->pages.Shown()->Warning())
    state->guard.Guard(NowMs());
  else
    state->guard.Unguard();
}

void Act(WebKitWebView* view, FailureState& state, FailureAction action) {
  // The page stays the page shown until the load this starts commits: a load stopped before leaves
  // its buttons working.
  const ProgramPage& page = *state.pages.Shown();
  switch (action) {
    case FailureAction::Proceed:
      webkit_web_context_allow_tls_certificate_for_host(webkit_web_view_get_context(view),
                                                        page.certificate.get(), page.host.c_str());
      AllowCertificateForHost(page.certificate.get(), page.host);
      [[fallthrough]];
    case FailureAction::Retry:
      webkit_web_view_load_uri(view, page.address.c_str());
      break;
    case FailureAction::Back:
      if (webkit_web_view_can_go_back(view)) webkit_web_view_go_back(view);
      break;
    case FailureAction::Reveal: {
      ProgramPage revealed = page;
      revealed.revealed = true;
      ShowPage(view, state, std::move(revealed));
      break;
    }
    case FailureAction::None:
      break;
  }
}

gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        FailureState* state) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (!target || !g_str_has_prefix(target, kScheme) || target[std::strlen(kScheme)] != ':') return FALSE;
  // The program's own address never loads; it is a button pressed, or nothing.
  webkit_policy_decision_ignore(decision);
  const ProgramPage* shown = state->pages.Shown();
  if (!shown) return TRUE;
  // The user's own click, key or touch on this very page, or a screen reader's press of its button:
  // one the engine counts as a gesture, made on the page after the guard's delay (press_guard.h).
  ActionRequest request;
  request.at_ms = NowMs();
  request.engine_gesture = webkit_navigation_action_is_user_gesture(action);
  request.form_submission =
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED;
  request.press_elsewhere_ms = Presses().LatestElsewhere(view);
  const bool users = type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && state->guard.TakeAction(request);
  Act(view, *state, ChooseFailureAction(target, state->pages.ShownBase(), shown->offer, users));
  return TRUE;
}

PressKind KindOfKey(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
    case GDK_KEY_space:
    case GDK_KEY_KP_Space:
      return PressKind::ActivatingKey;
    default:
      return PressKind::OtherKey;
  }
}

// A touch is known by its sequence for as long as the finger stays down.
unsigned TouchCode(const GdkEventTouch& touch) {
  return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(touch.sequence));
}

// Every key, button and touch that reaches the view passes the guard first: what it keeps from the
// page never reaches the engine. The primary button is the one that presses a page's button. Every
// press is logged for the other views' guards, whatever it does here.
gboolean OnInput(GtkWidget*, GdkEvent* event, FailureState* state) {
  const std::int64_t now = NowMs();
  switch (event->type) {
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
      Presses().Pressed(state->view, now);
      return event->button.button == GDK_BUTTON_PRIMARY &&
             !state->guard.Press(PressKind::Button, event->button.button, now);
    case GDK_BUTTON_RELEASE:
      return event->button.button == GDK_BUTTON_PRIMARY &&
             !state->guard.Release(PressKind::Button, event->button.button, now);
    case GDK_TOUCH_BEGIN:
      Presses().Pressed(state->view, now);
      return !state->guard.Press(PressKind::Touch, TouchCode(event->touch), now);
    case GDK_TOUCH_END:
    case GDK_TOUCH_CANCEL:
      return !state->guard.Release(PressKind::Touch, TouchCode(event->touch), now);
    case GDK_KEY_PRESS:
      Presses().Pressed(state->view, now);
      return !state->guard.Press(KindOfKey(event->key.keyval), event->key.hardware_keycode, now);
    case GDK_KEY_RELEASE:
      return !state->guard.Release(KindOfKey(event->key.keyval), event->key.hardware_keycode, now);
    case GDK_FOCUS_CHANGE:
      if (!event->focus_change.in) state->guard.KeyboardLeft();
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

FailureState::~FailureState() { Presses().Forget(view); }

void ShowFailurePages(WebKitWebView* view) {
  FailureState* state = StartPart(view, &ViewRecord::failure);
  if (!state) return;
  state->view = view;
  g_signal_connect(view, "load-failed", G_CALLBACK(OnLoadFailed), state);
  g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(OnLoadFailedWithTlsErrors), state);
  g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), state);
  g_signal_connect(view, "decide-policy", G_CALLBACK(OnDecidePolicy), state);
  g_signal_connect(view, "event", G_CALLBACK(OnInput), state);
}

bool ProgramPageOnItsWay(WebKitWebView* view) {
  const FailureState* state = StateOf(view);
  return state && state->pages.OnItsWay();
}

void NoteNewLoad(WebKitWebView* view) {
  FailureState* state = StateOf(view);
  if (!state) return;
  ++state->loads;
  state->reload_pending = false;
}

void ShowEndedPage(WebKitWebView* view, int termination_reason, bool ended_for_this_page,
                   const char* address) {
  FailureState* state = StateOf(view);
  if (!state) return;
  ShowPage(view, *state, PageFor(ChooseEndedPage(termination_reason, ended_for_this_page), address, nullptr));
}

}  // namespace quorvel
