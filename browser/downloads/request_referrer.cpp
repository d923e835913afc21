/*
 * Chooses how much of the referring page's address to send by comparing origins and schemes.
 */
#include "browser/downloads/request_referrer.h"

#include "browser/common/address_parts.h"
#include "browser/common/ascii_text.h"

namespace quorvel {
namespace {

bool Secure(const std::string& address) {
  return AsciiLower(address.substr(0, address.find(':'))) == "https";
}

}  // namespace

std::string RequestReferrer(const std::string& referrer, const std::string& request_url) {
  const std::string origin = AddressOrigin(referrer);
  // Without the scheme test, an https page's origin would reach an http address through the last
  // line.
  if (origin.empty() || (Secure(referrer) && !Secure(request_url))) return {};
  if (origin == AddressOrigin(request_url)) return referrer;
  return origin + "/";
}

}  // namespace quorvel
