#include "browser/links/app_links.h"

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <wx/infobar.h>
#include <wx/intl.h>
#include <wx/toplevel.h>

#include <memory>
#include <string>

#include "browser/common/page_bar.h"
#include "browser/common/translation.h"
#include "browser/common/view_allowance.h"
#include "browser/downloads/download_manager.h"
#include "browser/links/app_link_question.h"
#include "browser/links/app_link_rule.h"

namespace quorvel {
namespace {

// A question posted or on screen: links followed meanwhile ask nothing.
bool asking = false;

void ShowBar(WebKitWebView* view, const std::string& text) { ShowPageMessage(view, wxString::FromUTF8(text)); }

// What a link the user followed leads to, carried from the engine's signal to the main loop.
struct LinkToAsk {
  GWeakRef view;
  std::string link;
  AppLinkChoice choice;
  std::shared_ptr<GAppInfo> application;
  ~LinkToAsk() { g_weak_ref_clear(&view); }
};

struct LaunchReport {
  GWeakRef view;
  std::string name;
  ~LaunchReport() { g_weak_ref_clear(&view); }
};

void OnLaunched(GObject* application, GAsyncResult* result, gpointer data) {
  std::unique_ptr<LaunchReport> launch(static_cast<LaunchReport*>(data));
  GError* error = nullptr;
  if (g_app_info_launch_uris_finish(G_APP_INFO(application), result, &error)) return;
  if (auto* view = static_cast<WebKitWebView*>(g_weak_ref_get(&launch->view))) {
    ShowBar(view, LaunchFailedText(launch->name, error && error->message ? error->message : ""));
    g_object_unref(view);
  }
  g_clear_error(&error);
}

// Hands the link to the application the user agreed to, with the display's launch context (the
// desktop's start-up notice for it). GIO runs the application's command line itself, the link one
// argument of it: nothing passes through a shell.
void Launch(WebKitWebView* view, GAppInfo* application, const std::string& link, const std::string& name) {
  GdkAppLaunchContext* context = gdk_display_get_app_launch_context(gtk_widget_get_display(GTK_WIDGET(view)));
  GList uris{const_cast<char*>(link.c_str()), nullptr, nullptr};
  auto* launch = new LaunchReport{{}, name};
  g_weak_ref_init(&launch->view, view);
  g_app_info_launch_uris_async(application, &uris, G_APP_LAUNCH_CONTEXT(context), nullptr, OnLaunched,
                               launch);
  g_object_unref(context);
}

wxWindow* QuestionParent(WebKitWebView* view) {
  wxWindow* host = PageHostOf(view);
  return host ? wxGetTopLevelParent(host) : nullptr;
}

void Ask(LinkToAsk& ask, WebKitWebView* view) {
  // A close of the program under way asks nothing more of anyone.
  if (CloseAlreadyDecided()) return;
  const AppLinkChoice& choice = ask.choice;
  switch (choice.step) {
    case AppLinkStep::kAskToOpen: {
      wxWindow* parent = QuestionParent(view);
      if (!parent) return;
      const char* shown = g_app_info_get_display_name(ask.application.get());
      const std::string name = shown && *shown ? shown : g_app_info_get_name(ask.application.get());
      if (AskAboutAppLink(parent, Translate("Open link"), OpenQuestionText(name), ask.link,
                          Translate("Open")) &&
          !CloseAlreadyDecided())
        Launch(view, ask.application.get(), ask.link, name);
      break;
    }
    case AppLinkStep::kAskToDownload: {
      wxWindow* parent = QuestionParent(view);
      if (!parent) return;
      if (AskAboutAppLink(parent, Translate("Download file"), DownloadQuestionText(choice.scheme),
                          choice.wrapped.address, Translate("Download")) &&
          !CloseAlreadyDecided())
        DownloadManager::Instance().StartUsersDownload(view, choice.wrapped.address);
      break;
    }
    case AppLinkStep::kTellNoApplication:
    case AppLinkStep::kTellRefused:
      ShowBar(view, AppLinkNoticeText(choice));
      break;
    case AppLinkStep::kLeaveToEngine:
    case AppLinkStep::kNothing:
      break;
  }
}

// Asked from the main loop, never inside the engine's signal, whose caller waits for its answer.
gboolean AskFromMainLoop(gpointer data) {
  std::unique_ptr<LinkToAsk> ask(static_cast<LinkToAsk*>(data));
  if (auto* view = static_cast<WebKitWebView*>(g_weak_ref_get(&ask->view))) {
    Ask(*ask, view);
    g_object_unref(view);
  }
  asking = false;
  return G_SOURCE_REMOVE;
}

// Whether `link`, followed in `view`'s page, goes to another application; if so it is decided here
// and loads nothing.
bool FollowLink(WebKitWebView* view, const char* link, bool engine_saw_gesture) {
  if (!link) return false;
  const std::string scheme = LinkScheme(link);
  if (OpenerOfScheme(scheme) != LinkOpener::kDesktop) return false;
  PageAllowance* allowance = AllowanceOf(view);
  const bool users = !asking && !CloseAlreadyDecided() && allowance &&
                     allowance->TakeApplicationLink(engine_saw_gesture, AllowanceClockMs());
  std::shared_ptr<GAppInfo> application;
  if (users) {
    if (GAppInfo* found = g_app_info_get_default_for_uri_scheme(scheme.c_str()))
      application.reset(found, g_object_unref);
  }
  AppLinkChoice choice = ChooseAppLinkStep(link, users, application != nullptr);
  if (choice.step == AppLinkStep::kNothing || choice.step == AppLinkStep::kLeaveToEngine) return true;
  auto* ask = new LinkToAsk{{}, link, std::move(choice), std::move(application)};
  g_weak_ref_init(&ask->view, view);
  asking = true;
  g_idle_add(AskFromMainLoop, ask);
  return true;
}

gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* link = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (!FollowLink(view, link, webkit_navigation_action_is_user_gesture(action))) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace

void FollowApplicationLinks(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(OnDecidePolicy), nullptr);
}

bool TakeApplicationLinkForNewWindow(WebKitWebView* opener, WebKitNavigationAction* action) {
  const char* link = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  return FollowLink(opener, link, webkit_navigation_action_is_user_gesture(action));
}

wxInfoBar* ApplicationLinkBar(WebKitWebView* view) { return PageBarOf(view); }

}  // namespace quorvel
