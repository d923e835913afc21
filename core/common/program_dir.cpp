#include "core/common/program_dir.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "core/common/errors.h"
#include "core/common/gbk_text.h"
#include "core/common/list_file_place.h"

namespace quorvel {

std::string ExecutablePath() {
  std::vector<char> buffer(PATH_MAX);
  for (;;) {
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) throw InOutError(errno);
    if (static_cast<std::size_t>(length) < buffer.size()) {
      return std::string(buffer.data(), static_cast<std::size_t>(length));
    }
    buffer.resize(buffer.size() * 2);
  }
}

// "/" (0x2F) is never the second byte of a GBK character, so the last "/" is always a separator.
std::string DirectoryOf(std::string_view path) {
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  return std::string(path.substr(0, slash + 1));
}

std::string ProgramDirectory() { return DirectoryOf(ExecutablePath()); }

std::string ListFilePath() { return ListFileDirectory() + std::string(kListFileName); }

std::string ApplicationTitle(std::string_view executable_path) {
  std::string_view name = executable_path;
  if (const auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  if (const auto dot = name.find('.'); dot != std::string_view::npos) name = name.substr(0, dot);
  std::string title(name);
  // File names here are UTF-8, whose multi-byte characters hold no ASCII byte; a name that is not
  // UTF-8 is the program's GBK, where the trail byte of a double-byte character may look like a letter.
  const bool gbk = !IsValidUtf8(title);
  for (std::size_t i = 0; i < title.size(); ++i) {
    const auto byte = static_cast<unsigned char>(title[i]);
    if (gbk && byte >= 0x81 && byte <= 0xFE) {
      ++i;
    } else if (i > 0 && byte >= 'A' && byte <= 'Z') {
      title[i] = static_cast<char>(byte - 'A' + 'a');
    }
  }
  return title;
}

}  // namespace quorvel
