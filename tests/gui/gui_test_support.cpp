#include "tests/gui/gui_test_support.h"

#include <arpa/inet.h>
#include <glib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <wx/app.h>
#include <wx/listctrl.h>

#include "app/error_box.h"
#include "directory/program_dir.h"
#include "directory/publisher.h"

namespace quorvel::test {

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    bool busy = false;
    while (g_main_context_iteration(nullptr, FALSE)) busy = true;
    if (wxTheApp->HasPendingEvents()) {
      wxTheApp->ProcessPendingEvents();
      busy = true;
    }
    if (!busy) {
      wxTheApp->ProcessIdle();
      g_usleep(2000);
    }
  }
  return true;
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
  std::string answer;
  std::atomic<int> requests{0};
  std::atomic<bool> stop{false};
  std::thread thread;
};

LoopbackPublisher::LoopbackPublisher(std::string answer) : state_(new State) {
  state_->answer = std::move(answer);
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
      ::send(peer, state->answer.data(), state->answer.size(), MSG_NOSIGNAL);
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

std::string OkAnswer(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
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
