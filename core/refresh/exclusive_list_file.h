#pragma once

#include <string>
#include <string_view>

#include "core/refresh/body_sink.h"

namespace quorvel {

// The list file while a refresh writes it. Nobody else may open it meanwhile: it is held with an
// exclusive flock from creation to Close, and the list reader takes a shared one.
class ExclusiveListFile final : public BodySink {
 public:
  // Removes a file left at `path` by an earlier start, then creates the file anew and empty, open for
  // reading and writing. A removal that fails is not reported; creation then decides: an earlier file
  // that can be neither removed nor overwritten (or that someone else holds) stays as it was.
  // Throws the "Cannot create file" error, with the full path and the system's description.
  explicit ExclusiveListFile(std::string path);
  ~ExclusiveListFile() override;
  ExclusiveListFile(const ExclusiveListFile&) = delete;
  ExclusiveListFile& operator=(const ExclusiveListFile&) = delete;

  int Write(std::string_view bytes) override;

  // Closes the file, which ends the lock. Later calls do nothing.
  void Close();

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace quorvel
