/*
 * Gives tests a private directory and whole-file reads and writes. Paths are made by plain
 * joining: the constructor ends path_ with a slash, Write puts the name straight after it, and the
 * destructor removes the tree.
 */
#include "tests/support/temp_directory.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace quorvel::test_support {

TempDirectory::TempDirectory() {
  std::string pattern = "/tmp/quorvel-test-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern + "/";
}

TempDirectory::~TempDirectory() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDirectory::Write(std::string_view name, std::string_view bytes) const {
  const std::string file = path_ + std::string(name);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + file);
  return file;
}

bool ReadWholeFile(const std::string& path, std::string& content) {
  struct stat info {};
  // stat follows links, so a link to a regular file is read; a directory gives false and leaves
  // content as it was.
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

void WriteWholeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path);
}

bool FileExists(const std::string& path) {
  struct stat info {};
  // lstat does not follow links, so one whose target is gone still counts as existing.
  return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace quorvel::test_support
