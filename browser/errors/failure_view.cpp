#include "browser/errors/failure_view.h"

#include <errno.h>
#include <sys/random.h>
#include <webkit2/webkit2.h>

#include <string>

#include "browser/common/translation.h"
#include "browser/errors/failure_page.h"
#include "browser/errors/page_markup.h"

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

constexpr char kScheme[] = "quorvel-failure";
constexpr char kStateKey[] = "quorvel-failure-state";

// What a view's failure page stands for, while it shows.
struct FailureState {
  std::string token;                       // made for the page; empty when the view shows no failure page
  std::string address;                     // the address that failed
  GTlsCertificate* certificate = nullptr;  // the one the engine refused, for a certificate's page
  std::string host;
  bool loading_page = false;  // the page was handed to the engine and has not committed yet

  void Forget() {
    token.clear();
    host.clear();
    g_clear_object(&certificate);
  }
  ~FailureState() { Forget(); }
};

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

std::string PageBase(const FailureState& state) { return std::string(kScheme) + "://" + state.token + "/"; }
std::string RetryAction(const FailureState& state) { return PageBase(state) + "retry"; }
std::string ProceedAction(const FailureState& state) { return PageBase(state) + "proceed"; }

std::string HostOf(const char* address) {
  GUri* uri = g_uri_parse(address, G_URI_FLAGS_NONE, nullptr);
  if (!uri) return {};
  const char* host = g_uri_get_host(uri);
  std::string text = host ? host : "";
  g_uri_unref(uri);
  return text;
}

void ShowPage(WebKitWebView* view, FailureState& state, FailurePage page, const char* address,
              const GError* error, GTlsCertificate* certificate, unsigned flags) {
  state.Forget();
  state.token = NewToken();
  state.address = address;
  if (certificate) {
    state.certificate = G_TLS_CERTIFICATE(g_object_ref(certificate));
    state.host = HostOf(address);
  }
  FailurePageInput input;
  input.page = page;
  input.address = address;
  input.engine_message = error ? error->message : "";
  input.certificate_flags = flags;
  // TRANSLATORS: the language tag of the program's page for a failed load, as HTML's lang takes it.
  input.language = Translate("en");
  input.retry_action = RetryAction(state);
  if (state.certificate && !state.host.empty()) input.proceed_action = ProceedAction(state);
  state.loading_page = true;
  // The page's history entry is the failed address (Back and the pane's address stay right); its
  // document is based on the program's own address, an origin no site shares.
  webkit_web_view_load_alternate_html(view, FailurePageHtml(input).c_str(), address, PageBase(state).c_str());
}

gboolean OnLoadFailed(WebKitWebView* view, WebKitLoadEvent, char* address, GError* error,
                      FailureState* state) {
  const FailurePage page = ChooseFailurePage(g_quark_to_string(error->domain), error->code,
                                             error->message ? error->message : "", g_strerror(ETIMEDOUT));
  if (page == FailurePage::None) return FALSE;
  ShowPage(view, *state, page, address, error, nullptr, 0);
  return TRUE;
}

gboolean OnLoadFailedWithTlsErrors(WebKitWebView* view, char* address, GTlsCertificate* certificate,
                                   GTlsCertificateFlags flags, FailureState* state) {
  ShowPage(view, *state, FailurePage::Certificate, address, nullptr, certificate, flags);
  return TRUE;
}

void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, FailureState* state) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  // Any other page that commits takes the failure page's place, and its token with it.
  if (state->loading_page)
    state->loading_page = false;
  else
    state->Forget();
}

void Act(WebKitWebView* view, FailureState& state, bool proceed) {
  const std::string address = state.address;
  if (proceed) {
    webkit_web_context_allow_tls_certificate_for_host(webkit_web_view_get_context(view), state.certificate,
                                                      state.host.c_str());
  }
  state.Forget();
  webkit_web_view_load_uri(view, address.c_str());
}

gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        FailureState* state) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (!target || !g_str_has_prefix(target, kScheme) || target[sizeof kScheme - 1] != ':') return FALSE;
  // The program's own address never loads; it is a button pressed, or nothing.
  webkit_policy_decision_ignore(decision);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION || state->token.empty() || state->loading_page ||
      !webkit_navigation_action_is_user_gesture(action)) {
    return TRUE;
  }
  // A form's GET adds an empty query.
  std::string pressed(target);
  if (const auto query = pressed.find('?'); query != std::string::npos) pressed.erase(query);
  if (pressed == RetryAction(*state))
    Act(view, *state, false);
  else if (state->certificate && pressed == ProceedAction(*state))
    Act(view, *state, true);
  return TRUE;
}

}  // namespace

void ShowFailurePages(WebKitWebView* view) {
  auto* state = new FailureState();
  g_object_set_data_full(G_OBJECT(view), kStateKey, state,
                         [](gpointer data) { delete static_cast<FailureState*>(data); });
  g_signal_connect(view, "load-failed", G_CALLBACK(OnLoadFailed), state);
  g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(OnLoadFailedWithTlsErrors), state);
  g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), state);
  g_signal_connect(view, "decide-policy", G_CALLBACK(OnDecidePolicy), state);
}

bool FailurePageOnItsWay(WebKitWebView* view) {
  const auto* state = static_cast<FailureState*>(g_object_get_data(G_OBJECT(view), kStateKey));
  return state && state->loading_page;
}

void ShowEndedPage(WebKitWebView* view, int termination_reason, bool ended_for_this_page,
                   const char* address) {
  auto* state = static_cast<FailureState*>(g_object_get_data(G_OBJECT(view), kStateKey));
  if (!state) return;
  ShowPage(view, *state, ChooseEndedPage(termination_reason, ended_for_this_page),
           address ? address : "about:blank", nullptr, nullptr, 0);
}

}  // namespace quorvel
