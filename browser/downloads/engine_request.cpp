/*
 * Makes the function that gathers what one download request carries. Each call puts a Gathering on
 * the heap, fills in what is known at once, and starts the cookie and proxy lookups side by side.
 * Their callbacks add what they found and count down, and the later one passes the context on and
 * frees it. The callbacks run in turn on the main loop, so the count needs no lock.
 */
#include "browser/downloads/engine_request.h"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <utility>

#include "browser/common/address_parts.h"
#include "browser/common/allowed_certificates.h"
#include "browser/common/ascii_text.h"
#include "browser/downloads/request_referrer.h"

namespace quorvel {
namespace {

// One request's context, filled by the two lookups that run at once.
struct Gathering {
  RequestContext context;
  std::function<void(RequestContext)> done;
  // Must equal the number of lookups EngineRequestSource starts: with more, the context is never
  // handed over; with fewer, it is deleted while a lookup still points to it.
  int waiting = 2;

  // The later of the two lookups hands the context over and ends it.
  static void OneDone(Gathering* self) {
    if (--self->waiting > 0) return;
    self->done(std::move(self->context));
    delete self;
  }
};

void OnCookies(GObject* manager, GAsyncResult* result, gpointer data) {
  auto* gathering = static_cast<Gathering*>(data);
  // A failed lookup gives an empty list, and the request then goes without a Cookie line rather
  // than not at all.
  GList* cookies = webkit_cookie_manager_get_cookies_finish(WEBKIT_COOKIE_MANAGER(manager), result, nullptr);
  std::string header;
  for (GList* item = cookies; item; item = item->next) {
    auto* cookie = static_cast<SoupCookie*>(item->data);
    if (!header.empty()) header += "; ";
    header += soup_cookie_get_name(cookie);
    header += "=";
    header += soup_cookie_get_value(cookie);
  }
  g_list_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
  if (!header.empty()) gathering->context.headers.push_back("Cookie: " + header);
  Gathering::OneDone(gathering);
}

void OnProxy(GObject* resolver, GAsyncResult* result, gpointer data) {
  auto* gathering = static_cast<Gathering*>(data);
  gchar** proxies = g_proxy_resolver_lookup_finish(G_PROXY_RESOLVER(resolver), result, nullptr);
  // GIO lists proxies in order of preference, and only the first is used. A failed lookup leaves
  // the proxy empty, which means a direct connection.
  if (proxies && proxies[0]) gathering->context.proxy = CurlProxy(proxies[0]);
  g_strfreev(proxies);
  Gathering::OneDone(gathering);
}

}  // namespace

std::string CurlProxy(const std::string& gio_proxy) {
  const std::size_t colon = gio_proxy.find("://");
  if (colon == std::string::npos) return {};
  const std::string scheme = AsciiLower(gio_proxy.substr(0, colon));
  const std::string rest = gio_proxy.substr(colon);
  if (scheme == "direct") return {};
  // GIO's "socks" leaves the version open; the proxy then resolves the names, as GIO has it do.
  if (scheme == "socks" || scheme == "socks5") return "socks5h" + rest;
  // The "a" form, too, leaves resolving names to the proxy.
  if (scheme == "socks4") return "socks4a" + rest;
  return scheme + rest;
}

RequestSource EngineRequestSource(WebKitWebContext* context, std::string user_agent, std::string referrer) {
  // The returned function may outlive the caller's hold on the context, so it keeps a reference,
  // dropped with its last copy.
  g_object_ref(context);
  std::shared_ptr<WebKitWebContext> held(context, [](WebKitWebContext* c) { g_object_unref(c); });
  return [held, user_agent, referrer](const std::string& url, std::function<void(RequestContext)> done) {
    // Freed by OneDone, after both lookups have come back.
    auto* gathering = new Gathering{{}, std::move(done)};
    gathering->context.user_agent = user_agent;
    // Found for each request: a redirect may lead to another site, or to plain http.
    if (const std::string sent = RequestReferrer(referrer, url); !sent.empty())
      gathering->context.headers.push_back("Referer: " + sent);
    if (AsciiLower(url.substr(0, url.find(':'))) == "https")
      gathering->context.pinned_key = AllowedKeyPin(CertificateHost(url));
    WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(
        webkit_web_context_get_website_data_manager(held.get()));
    webkit_cookie_manager_get_cookies(cookies, url.c_str(), nullptr, OnCookies, gathering);
    g_proxy_resolver_lookup_async(g_proxy_resolver_get_default(), url.c_str(), nullptr, OnProxy, gathering);
  };
}

}  // namespace quorvel
