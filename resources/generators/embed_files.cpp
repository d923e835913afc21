// Build-time tool: turns files into a C++ source holding their bytes and the table of embedded items.
//
//   quorvel_embed_files OUTPUT.cpp TYPE NAME FILE [TYPE NAME FILE ...]
//
// The source defines quorvel::EmbeddedResources() (resources/embedded_resources.h). Each item's bytes
// become a static array followed by one zero byte that is not counted in the item's size.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

namespace {

// Types and names are written into string literals, so they are kept to plain identifier characters.
bool IsPlainName(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  }
  return true;
}

bool ReadWhole(const char* path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

std::string_view FileNameOf(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void WriteArray(std::ostream& out, std::size_t index, std::string_view source, const std::string& bytes) {
  out << "// " << FileNameOf(source) << ", " << bytes.size() << " bytes\n";
  out << "constexpr unsigned char kItem" << index << "[] = {";
  char hex[8];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % 16 == 0) out << "\n   ";
    std::snprintf(hex, sizeof hex, " 0x%02x,", static_cast<unsigned char>(bytes[i]));
    out << hex;
  }
  out << "\n    0x00};\n\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || (argc - 2) % 3 != 0) {
    std::cerr << "usage: quorvel_embed_files OUTPUT.cpp TYPE NAME FILE [TYPE NAME FILE ...]\n";
    return 2;
  }
  std::ostringstream arrays;
  std::ostringstream table;
  for (int arg = 2, index = 0; arg < argc; arg += 3, ++index) {
    const std::string_view type = argv[arg];
    const std::string_view name = argv[arg + 1];
    if (!IsPlainName(type) || !IsPlainName(name)) {
      std::cerr << "quorvel_embed_files: type and name must be letters, digits or '_': " << type << " "
                << name << "\n";
      return 1;
    }
    std::string bytes;
    if (!ReadWhole(argv[arg + 2], bytes)) {
      std::cerr << "quorvel_embed_files: cannot read " << argv[arg + 2] << "\n";
      return 1;
    }
    WriteArray(arrays, static_cast<std::size_t>(index), argv[arg + 2], bytes);
    table << "    {\"" << type << "\", \"" << name << "\", {kItem" << index << ", " << bytes.size()
          << "}},\n";
  }

  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << "// Made at build time by quorvel_embed_files from the files under resources/.\n"
      << "#include \"resources/embedded_resources.h\"\n\n"
      << "namespace quorvel {\nnamespace {\n\n"
      << arrays.str() << "constexpr EmbeddedResource kTable[] = {\n"
      << table.str() << "};\n\n"
      << "}  // namespace\n\n"
      << "std::span<const EmbeddedResource> EmbeddedResources() { return kTable; }\n\n"
      << "}  // namespace quorvel\n";
  out.close();
  if (!out) {
    std::cerr << "quorvel_embed_files: cannot write " << argv[1] << "\n";
    std::remove(argv[1]);
    return 1;
  }
  return 0;
}
