#include "tests/gui/gui_test_support.h"

#include <arpa/inet.h>
#include <glib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <wx/app.h>
#include <wx/listctrl.h>

#include "app/error_box.h"
#include "core/common/program_dir.h"
#include "core/refresh/publisher.h"
#include "tests/browser_gui/run_until.h"

namespace quorvel::test {

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  return quorvel::testing::RunUntil(done, static_cast<int>(limit.count()));
}

void Settle(std::chrono::milliseconds time) {
  WaitUntil([] { return false; }, time);
}

ErrorBoxRecorder::ErrorBoxRecorder() {
  SetErrorBoxPresenter([this](const std::string& text) { texts_.push_back(text); });
}

ErrorBoxRecorder::~ErrorBoxRecorder() { SetErrorBoxPresenter(nullptr); }

struct LoopbackPublisher::State {
  int listener = -1;
  std::map<std::string, std::string> answers;
  std::atomic<int> requests{0};
  std::atomic<bool> stop{false};
  std::thread thread;
  std::mutex mutex;
  std::vector<std::string> targets;
};

LoopbackPublisher::LoopbackPublisher(std::string list_answer)
    : LoopbackPublisher(std::map<std::string, std::string>{{"/sf_html/Website_sffb.txt", std::move(list_answer)}}) {}

LoopbackPublisher::LoopbackPublisher(std::map<std::string, std::string> answers) : state_(new State) {
  state_->answers = std::move(answers);
  state_->listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1;
  ::setsockopt(state_->listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(PublisherPort());
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(state_->listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(state_->listener, 8) != 0) {
    throw std::runtime_error("cannot listen on the test publisher's port " + std::to_string(PublisherPort()));
  }
  state_->thread = std::thread([state = state_] {
    for (;;) {
      const int peer = ::accept(state->listener, nullptr, nullptr);
      if (peer < 0 || state->stop) {
        if (peer >= 0) ::close(peer);
        return;
      }
      std::string head;
      char buffer[4096];
      while (head.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = ::recv(peer, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        head.append(buffer, static_cast<std::size_t>(got));
      }
      ++state->requests;
      // The request target is the second word of the request line.
      const auto first_blank = head.find(' ');
      const auto second_blank = head.find(' ', first_blank + 1);
      const std::string target = first_blank == std::string::npos || second_blank == std::string::npos
                                     ? std::string()
                                     : head.substr(first_blank + 1, second_blank - first_blank - 1);
      {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->targets.push_back(target);
      }
      const auto found = state->answers.find(target);
      const std::string answer =
          found != state->answers.end() ? found->second : "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
      ::send(peer, answer.data(), answer.size(), MSG_NOSIGNAL);
      ::shutdown(peer, SHUT_RDWR);
      ::close(peer);
    }
  });
}

LoopbackPublisher::~LoopbackPublisher() {
  state_->stop = true;
  ::shutdown(state_->listener, SHUT_RDWR);
  ::close(state_->listener);
  state_->thread.join();
  delete state_;
}

int LoopbackPublisher::Requests() const { return state_->requests; }

std::vector<std::string> LoopbackPublisher::Targets() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->targets;
}

std::string OkAnswer(const std::string& body, const std::string& content_type) {
  return "HTTP/1.1 200 OK\r\nContent-Type: " + content_type + "\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

std::string ListFileBesideProgram() { return ListFilePath(); }

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

ListSnapshot Snapshot(wxListCtrl* list) {
  ListSnapshot snapshot;
  for (int i = 0; i < list->GetItemCount(); ++i) {
    snapshot.captions.push_back(list->GetItemText(i).utf8_string());
    snapshot.records.push_back(reinterpret_cast<const void*>(list->GetItemData(i)));
    wxListItem item;
    item.SetId(i);
    item.SetMask(wxLIST_MASK_IMAGE);
    list->GetItem(item);
    snapshot.images.push_back(item.GetImage());
  }
  return snapshot;
}

}  // namespace quorvel::test
