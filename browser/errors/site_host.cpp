#include "browser/errors/site_host.h"

#include <glib.h>

#include <algorithm>
#include <memory>

#include "browser/common/ascii_text.h"

namespace quorvel {
namespace {

std::string_view WithoutFinalDot(std::string_view name) {
  if (name.ends_with('.')) name.remove_suffix(1);
  return name;
}

// A name in the one form both sides are compared in: ASCII, in lower case, without a final dot. A name
// that is no valid internationalised name is compared as it is, in lower case.
std::string AsciiHostName(std::string_view name) {
  const std::string text(WithoutFinalDot(name));
  if (text.empty()) return text;
  std::unique_ptr<char, decltype(&g_free)> ascii(g_hostname_to_ascii(text.c_str()), g_free);
  return AsciiLower(ascii ? std::string_view(ascii.get()) : std::string_view(text));
}

bool IsIpv4(std::string_view host) {
  return !host.empty() &&
         std::all_of(host.begin(), host.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
}

}  // namespace

bool HeldUnderHsts(std::string_view host, const std::optional<std::vector<std::string>>& hsts_names) {
  const std::string name = AsciiHostName(host);
  if (name.empty() || name.find(':') != std::string::npos || name.starts_with('[') || IsIpv4(name))
    return false;
  if (!hsts_names) return true;
  return std::any_of(hsts_names->begin(), hsts_names->end(), [&](const std::string& listed) {
    const std::string site = AsciiHostName(listed);
    if (site.empty()) return false;
    return name == site ||
           (name.size() > site.size() && name.ends_with(site) && name[name.size() - site.size() - 1] == '.');
  });
}

}  // namespace quorvel
