#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

class TFrmSearchMain;
class wxListCtrl;

namespace quorvel::test {

// Runs the toolkit's event loop until `done` holds or `limit` passes; returns whether it held.
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

// Runs the event loop for a short while, so pending work (layout, idle) is done.
void Settle(std::chrono::milliseconds time = std::chrono::milliseconds(100));

// Collects what the error box would show while it lives.
class ErrorBoxRecorder {
 public:
  ErrorBoxRecorder();
  ~ErrorBoxRecorder();
  const std::vector<std::string>& Texts() const { return texts_; }

 private:
  std::vector<std::string> texts_;
};

// The publisher as the GUI tests' build of the program sees it: 127.0.0.1 on a fixed port.
// Answers each request target from a table (404 for any other) on a thread of its own while it lives.
class LoopbackPublisher {
 public:
  // Serves the list at its place in the page folder.
  explicit LoopbackPublisher(std::string list_answer);
  explicit LoopbackPublisher(std::map<std::string, std::string> answers);
  ~LoopbackPublisher();
  int Requests() const;
  std::vector<std::string> Targets() const;

 private:
  struct State;
  State* state_;
};

// An HTTP 200 answer carrying `body` with its length announced.
std::string OkAnswer(const std::string& body, const std::string& content_type = "text/plain");

// The list file beside the test executable, where the window reads and writes it.
std::string ListFileBesideProgram();
std::string ReadWholeFile(const std::string& path);

// Captions and record pointers of a list view, in order.
struct ListSnapshot {
  std::vector<std::string> captions;  // UTF-8
  std::vector<const void*> records;
  std::vector<int> images;
};
ListSnapshot Snapshot(wxListCtrl* list);

}  // namespace quorvel::test
