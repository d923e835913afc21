#include "browser/common/certificate_key.h"

#include <cstdint>

namespace quorvel {
namespace {

// One DER element: its tag, and where its content and the element end.
struct Element {
  unsigned char tag = 0;
  std::string_view whole;  // tag, length and content
  std::string_view content;
};

std::optional<Element> ReadElement(std::string_view& bytes) {
  if (bytes.size() < 2) return std::nullopt;
  const auto tag = static_cast<unsigned char>(bytes[0]);
  std::size_t length = static_cast<unsigned char>(bytes[1]);
  std::size_t header = 2;
  if (length & 0x80) {
    const std::size_t count = length & 0x7F;
    if (count == 0 || count > 4 || bytes.size() < 2 + count) return std::nullopt;
    length = 0;
    for (std::size_t i = 0; i < count; ++i) length = (length << 8) | static_cast<unsigned char>(bytes[2 + i]);
    header += count;
  }
  if (bytes.size() - header < length) return std::nullopt;
  Element element{tag, bytes.substr(0, header + length), bytes.substr(header, length)};
  bytes.remove_prefix(header + length);
  return element;
}

constexpr unsigned char kSequence = 0x30;
constexpr unsigned char kVersionTag = 0xA0;  // [0] EXPLICIT

}  // namespace

std::optional<std::string_view> SubjectPublicKeyInfo(std::string_view certificate_der) {
  // Certificate ::= SEQUENCE { tbsCertificate, signatureAlgorithm, signature }
  // TBSCertificate ::= SEQUENCE { [0] version OPTIONAL, serialNumber, signature, issuer, validity,
  //                               subject, subjectPublicKeyInfo, ... }
  const auto certificate = ReadElement(certificate_der);
  if (!certificate || certificate->tag != kSequence) return std::nullopt;
  std::string_view inside = certificate->content;
  const auto tbs = ReadElement(inside);
  if (!tbs || tbs->tag != kSequence) return std::nullopt;
  std::string_view fields = tbs->content;
  std::optional<Element> field = ReadElement(fields);
  if (field && field->tag == kVersionTag) field = ReadElement(fields);
  // `field` is the serialNumber; after it come signature, issuer, validity, subject, then the key.
  for (int passed = 0; passed < 5 && field; ++passed) field = ReadElement(fields);
  if (!field || field->tag != kSequence) return std::nullopt;
  return field->whole;
}

}  // namespace quorvel
