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

constexpr unsigned char kInteger = 0x02;
constexpr unsigned char kBitString = 0x03;
constexpr unsigned char kSequence = 0x30;
constexpr unsigned char kVersionTag = 0xA0;  // [0] EXPLICIT

// Whether `bytes` hold nothing but elements one after the other, up to their very end.
bool ReadsToTheEnd(std::string_view bytes) {
  while (!bytes.empty()) {
    if (!ReadElement(bytes)) return false;
  }
  return true;
}

// SubjectPublicKeyInfo ::= SEQUENCE { algorithm AlgorithmIdentifier (a SEQUENCE), subjectPublicKey BIT STRING
// }
bool IsKeyInfo(const Element& element) {
  if (element.tag != kSequence) return false;
  std::string_view inside = element.content;
  const auto algorithm = ReadElement(inside);
  const auto key = ReadElement(inside);
  return algorithm && algorithm->tag == kSequence && key && key->tag == kBitString && inside.empty();
}

}  // namespace

std::optional<std::string_view> SubjectPublicKeyInfo(std::string_view certificate_der) {
  // Certificate ::= SEQUENCE { tbsCertificate, signatureAlgorithm, signature }
  // TBSCertificate ::= SEQUENCE { [0] version OPTIONAL, serialNumber, signature, issuer, validity,
  //                               subject, subjectPublicKeyInfo, ... }
  // Every element is read to its end and has its kind: bytes that only look like one at the start
  // (a length that leads the walk astray) give nothing rather than other bytes.
  const auto certificate = ReadElement(certificate_der);
  if (!certificate || certificate->tag != kSequence || !certificate_der.empty()) return std::nullopt;
  std::string_view inside = certificate->content;
  const auto tbs = ReadElement(inside);
  if (!tbs || tbs->tag != kSequence || !ReadsToTheEnd(inside)) return std::nullopt;
  std::string_view fields = tbs->content;
  std::optional<Element> field = ReadElement(fields);
  if (field && field->tag == kVersionTag) field = ReadElement(fields);
  if (!field || field->tag != kInteger) return std::nullopt;  // the serialNumber
  // signature, issuer, validity and subject, each a SEQUENCE.
  for (int passed = 0; passed < 4; ++passed) {
    field = ReadElement(fields);
    if (!field || field->tag != kSequence) return std::nullopt;
  }
  const auto key = ReadElement(fields);
  if (!key || !IsKeyInfo(*key) || !ReadsToTheEnd(fields)) return std::nullopt;
  return key->whole;
}

}  // namespace quorvel
