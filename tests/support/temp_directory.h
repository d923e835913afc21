#pragma once

#include <string>
#include <string_view>

namespace quorvel::test_support {

// A fresh directory under /tmp, removed with everything in it when the object goes.
class TempDirectory {
 public:
  TempDirectory();
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  // Ends with "/".
  const std::string& path() const { return path_; }

  // Writes `bytes` exactly to the file `name` in the directory and returns the file's path.
  std::string Write(std::string_view name, std::string_view bytes) const;

 private:
  std::string path_;
};

// The whole content of a regular file; false when there is none at `path` or it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& content);
void WriteWholeFile(const std::string& path, const std::string& content);
bool FileExists(const std::string& path);

}  // namespace quorvel::test_support
