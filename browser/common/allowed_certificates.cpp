/*
 * Keeps one map for the whole process, from a host to the pin of the key allowed for it. Hosts
 * match byte for byte, so both sides must pass the same spelling.
 */
#include "browser/common/allowed_certificates.h"

#include <gio/gio.h>

#include <map>

#include "browser/common/certificate_key.h"

namespace quorvel {
namespace {

std::map<std::string, std::string>& Pins() {
  // Allocated once and never deleted, so it stays usable while other statics are destroyed at
  // exit.
  static auto* const pins = new std::map<std::string, std::string>();
  return *pins;
}

}  // namespace

void AllowCertificateForHost(GTlsCertificate* certificate, const std::string& host) {
  if (!certificate || host.empty()) return;
  GByteArray* der = nullptr;
  // g_object_get gives the caller its own reference to the array, released below whether or not a
  // key was found.
  g_object_get(certificate, "certificate", &der, nullptr);
  if (!der) return;
  const auto key = SubjectPublicKeyInfo(std::string_view(reinterpret_cast<const char*>(der->data), der->len));
  if (key) {
    GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(checksum, reinterpret_cast<const guchar*>(key->data()), key->size());
    guint8 digest[32];
    gsize length = sizeof digest;
    g_checksum_get_digest(checksum, digest, &length);
    g_checksum_free(checksum);
    gchar* base64 = g_base64_encode(digest, length);
    // Allowing another certificate for the same host replaces the earlier pin.
    Pins()[host] = std::string("sha256//") + base64;
    g_free(base64);
  }
  g_byte_array_unref(der);
}

std::string AllowedKeyPin(const std::string& host) {
  const auto pin = Pins().find(host);
  return pin == Pins().end() ? std::string() : pin->second;
}

}  // namespace quorvel
