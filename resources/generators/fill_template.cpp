// Build-time tool: copies a GBK template, putting a value in place of its one marker.
//
//   quorvel_fill_template TEMPLATE MARKER VALUE OUTPUT
//
// Every byte other than the marker is copied unchanged, so CR LF line ends, the absence of a final line
// end and the double-byte characters survive. The marker is looked for only where a character starts:
// the second byte of a GBK character may be any of 0x40..0x7E, and must never be taken for the marker's
// first byte.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool IsGbkLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

// Offsets of every occurrence of `marker` that begins at a character boundary.
std::vector<std::size_t> FindMarker(std::string_view text, std::string_view marker) {
  std::vector<std::size_t> found;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text.substr(i, marker.size()) == marker) {
      found.push_back(i);
      i += marker.size();
    } else {
      i += IsGbkLeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
    }
  }
  return found;
}

bool ReadWhole(const char* path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: quorvel_fill_template TEMPLATE MARKER VALUE OUTPUT\n";
    return 2;
  }
  const std::string_view marker = argv[2];
  const std::string_view value = argv[3];
  std::string text;
  if (!ReadWhole(argv[1], text)) {
    std::cerr << "quorvel_fill_template: cannot read " << argv[1] << "\n";
    return 1;
  }
  const std::vector<std::size_t> found = FindMarker(text, marker);
  if (marker.empty() || found.size() != 1) {
    std::cerr << "quorvel_fill_template: " << argv[1] << " must hold " << marker << " exactly once, not "
              << found.size() << " times\n";
    return 1;
  }
  text.replace(found.front(), marker.size(), value);

  std::ofstream out(argv[4], std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (!out) {
    std::cerr << "quorvel_fill_template: cannot write " << argv[4] << "\n";
    std::remove(argv[4]);
    return 1;
  }
  return 0;
}
