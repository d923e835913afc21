#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/loopback_http_server.h"

class TFrmSearchMain;
class wxListCtrl;
class wxWindow;

namespace quorvel::test {

// Runs the toolkit's event loop until `done` holds or `limit` passes; returns whether it held.
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

// Runs the event loop for a short while, so pending work (layout, idle) is done.
void Settle(std::chrono::milliseconds time = std::chrono::milliseconds(100));

// Whether the window is still one of the toolkit's top-level windows: a closed one leaves them once
// it is destroyed.
bool IsTopLevel(wxWindow* window);

// Closes the window (a close it may not refuse) and waits until it is gone; returns whether it went.
bool CloseAndWaitUntilGone(wxWindow* window);

// Collects what the error box would show while it lives.
class ErrorBoxRecorder {
 public:
  ErrorBoxRecorder();
  ~ErrorBoxRecorder();
  const std::vector<std::string>& Texts() const { return texts_; }

 private:
  std::vector<std::string> texts_;
};

// The publisher as the GUI tests' build of the program sees it: 127.0.0.1 on the port built into that
// build (QUORVEL_TEST_PUBLISHER_PORT), which is why this server cannot take a free port. Answers each
// request target with its bytes and closes; any other target gets a 404.
class LoopbackPublisher : public test_support::LoopbackHttpServer {
 public:
  // Serves the list at its place in the page folder.
  explicit LoopbackPublisher(std::string list_answer);
  // Plays `list_script` for the list.
  explicit LoopbackPublisher(test_support::ServerScript list_script);
  explicit LoopbackPublisher(const std::map<std::string, std::string>& answers);
  int Requests() const { return static_cast<int>(RequestedPaths().size()); }
};

using test_support::OkWithLength;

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
