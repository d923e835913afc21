#include "core/builtin/builtin_content.h"

#include "core/builtin/resource_file_writer.h"

namespace quorvel {

void ExtractBuiltInList(const std::string& list_path) {
  WriteResourceToFile(kBuiltInType, kBuiltInListName, list_path);
}

// Read afresh on every call: nothing of the page is kept between two activations.
std::string ReadBuiltInPage() {
  const std::span<const unsigned char> bytes = FindResource(kBuiltInType, kBuiltInPageName);
  return NormalizePageLines(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace quorvel
