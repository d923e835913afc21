#include "browser/downloads/transfer_worker.h"

#include <curl/curl.h>
#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>

namespace quorvel {
// Named, not anonymous: the worker's shared state below holds these, and a unity build would
// otherwise see a class of external linkage made of types of internal linkage.
namespace transfer_worker_parts {

using Clock = std::chrono::steady_clock;

// Large reads mean few system calls for a fast line; libcurl 7.88 takes at most 512 KiB.
constexpr long kReadBuffer = 512 * 1024;
// How often the thread looks at its stalls when nothing else wakes it.
constexpr int kStallCheckMs = 100;

// libcurl's codes that newer releases added, by number, so one source builds on both.
constexpr int kCurlTooLarge = 100;

struct Job {
  int id = 0;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  int fd = -1;
  std::uint64_t offset = 0;
  std::uint64_t written = 0;
  std::optional<std::uint64_t> end;
  HeadReader reader{64 * 1024};
  bool head_done = false;
  bool accepted = false;
  bool waiting = false;  // the main context judges the head meanwhile
  bool receive_paused = false;
  std::string stash;               // the first of the body, kept until then
  std::optional<CURLcode> parked;  // the library's end of an answer that ended before it was judged
  Clock::time_point last_byte;
  std::chrono::milliseconds stall_limit{30000};
  std::size_t head_limit = 0;
  std::optional<AttemptEnd::Kind> own_end;  // why a callback ended it
  std::string own_detail;
  std::shared_ptr<std::atomic<std::uint64_t>> received;
  std::function<void(int, const AnswerHead&)> report_head;
  char error[CURL_ERROR_SIZE] = {};
};

struct BeginCommand {
  int job;
  TransferRequest request;
  std::shared_ptr<std::atomic<std::uint64_t>> received;
};
struct AcceptCommand {
  int job;
  Acceptance acceptance;
};
struct AbortCommand {
  int job;
};
using Command = std::variant<BeginCommand, AcceptCommand, AbortCommand>;

struct Event {
  int job;
  std::optional<AnswerHead> head;
  std::optional<AttemptEnd> end;
};

}  // namespace transfer_worker_parts

using namespace transfer_worker_parts;

// What the main context and the thread share; the thread is started with the first request.
struct TransferWorker::Shared {
  std::mutex mutex;
  std::deque<Command> commands;
  std::deque<Event> events;
  bool drain_posted = false;
  CURLM* multi = nullptr;
  bool started = false;
  int next_job = 0;
  // Main context only.
  std::map<int, TransferEvents*> listeners;

  void Post(Event event) {
    {
      std::lock_guard lock(mutex);
      events.push_back(std::move(event));
      if (drain_posted) return;
      drain_posted = true;
    }
    // Queued on the main context whoever holds it, never run here.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          static_cast<Shared*>(data)->Drain();
          return G_SOURCE_REMOVE;
        },
        this, nullptr);
  }

  void Drain() {
    for (;;) {
      Event event;
      {
        std::lock_guard lock(mutex);
        if (events.empty()) {
          drain_posted = false;
          return;
        }
        event = std::move(events.front());
        events.pop_front();
      }
      const auto listener = listeners.find(event.job);
      if (listener == listeners.end()) continue;
      TransferEvents* target = listener->second;
      if (event.end) listeners.erase(listener);
      if (event.head) target->OnHead(event.job, *event.head);
      if (event.end) target->OnEnded(event.job, *event.end);
    }
  }

  void Run();
  void Take(std::map<int, std::unique_ptr<Job>>& jobs);
  void Start(std::map<int, std::unique_ptr<Job>>& jobs, BeginCommand command);
  void Finish(std::map<int, std::unique_ptr<Job>>& jobs, int id, std::optional<CURLcode> result);
};

namespace {

std::size_t OnHeaderLine(char* data, std::size_t size, std::size_t count, void* user) {
  auto& job = *static_cast<Job*>(user);
  const std::size_t bytes = size * count;
  job.last_byte = Clock::now();
  if (job.head_done) return bytes;  // trailers
  switch (job.reader.Line(std::string_view(data, bytes))) {
    case HeadReader::Step::kMore:
      // A length that is no count of bytes (one the library has let pass) ends it here.
      if (const auto& length = job.reader.Head().content_length; length && !ParseByteCount(*length)) {
        job.own_end = AttemptEnd::Kind::kBadLength;
        job.own_detail = *length;
        return 0;
      }
      return bytes;
    case HeadReader::Step::kTooLong:
      job.own_end = AttemptEnd::Kind::kHeadTooLong;
      job.own_detail = std::to_string(job.head_limit / 1024) + " KB";
      return 0;
    case HeadReader::Step::kComplete:
      // The main context judges it; nothing of the body is written before its answer, and the wait
      // for it is no stall.
      job.head_done = true;
      job.waiting = true;
      job.report_head(job.id, job.reader.Head());
      return bytes;
  }
  return bytes;
}

// Writes all of `bytes` at `at`; 0 or the errno of the write that failed.
int WriteAt(int fd, const char* bytes, std::size_t size, std::uint64_t at, std::size_t& done) {
  done = 0;
  while (done < size) {
    const ssize_t wrote = ::pwrite(fd, bytes + done, size - done, static_cast<off_t>(at + done));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return errno;
    if (wrote == 0) return ENOSPC;
    done += static_cast<std::size_t>(wrote);
  }
  return 0;
}

std::size_t WriteBody(Job& job, const char* data, std::size_t bytes);

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& job = *static_cast<Job*>(user);
  std::size_t bytes = size * count;
  if (!job.accepted) {
    // The main context judges the head first: what came with it waits here, and the thread stops
    // reading the connection until then (the loop pauses it), so that no more than one read waits.
    // Not CURL_WRITEFUNC_PAUSE: the library's own keeping of paused data has lost or stalled it in
    // several releases (an answer of unknown length ended while paused, HTTP/2 streams unpaused),
    // and the two Debian releases carry different ones; what the program keeps, it hands over itself.
    job.stash.append(data, bytes);
    return bytes;
  }
  return WriteBody(job, data, bytes);
}

std::size_t WriteBody(Job& job, const char* data, std::size_t bytes) {
  job.last_byte = Clock::now();
  const std::uint64_t at = job.offset + job.written;
  bool too_long = false;
  if (job.end && at + bytes > *job.end) {
    too_long = true;
    bytes = static_cast<std::size_t>(*job.end - at);
  }
  std::size_t done = 0;
  const int error = WriteAt(job.fd, data, bytes, at, done);
  job.written += done;
  job.received->store(job.offset + job.written, std::memory_order_relaxed);
  if (error != 0) {
    job.own_end =
        error == ENOSPC || error == EDQUOT ? AttemptEnd::Kind::kDiskFull : AttemptEnd::Kind::kWriteFailed;
    job.own_detail = std::strerror(error);
    return done;  // anything short of the whole count ends the transfer
  }
  if (too_long) {
    job.own_end = AttemptEnd::Kind::kBodyTooLong;
    job.own_detail = std::to_string(*job.end);
  }
  return done;
}

AttemptEnd::Kind KindOf(CURLcode code) {
  switch (static_cast<int>(code)) {
    case CURLE_OK:
      return AttemptEnd::Kind::kFinished;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
      return AttemptEnd::Kind::kCannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
      return AttemptEnd::Kind::kStalled;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return AttemptEnd::Kind::kCertificate;
    case CURLE_OUT_OF_MEMORY:
    case kCurlTooLarge:
      return AttemptEnd::Kind::kHeadTooLong;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
      return AttemptEnd::Kind::kBadAnswer;
    default:
      // Closed, reset or broken off: CURLE_PARTIAL_FILE, CURLE_RECV_ERROR, CURLE_GOT_NOTHING, HTTP/2's.
      return AttemptEnd::Kind::kCut;
  }
}

}  // namespace

TransferWorker& TransferWorker::Instance() {
  // Lives as long as the process: a transfer may report until the very end.
  static TransferWorker* const worker = new TransferWorker();
  return *worker;
}

TransferWorker::TransferWorker() : shared_(std::make_shared<Shared>()) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  shared_->multi = curl_multi_init();
}

int TransferWorker::Begin(TransferRequest request, TransferEvents* events,
                          std::shared_ptr<std::atomic<std::uint64_t>> received) {
  Shared& shared = *shared_;
  const int job = ++shared.next_job;
  shared.listeners[job] = events;
  {
    std::lock_guard lock(shared.mutex);
    shared.commands.push_back(BeginCommand{job, std::move(request), std::move(received)});
    if (!shared.started) {
      shared.started = true;
      std::thread([keep = shared_] { keep->Run(); }).detach();
    }
  }
  curl_multi_wakeup(shared.multi);
  return job;
}

void TransferWorker::Accept(int job, const Acceptance& acceptance) {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->commands.push_back(AcceptCommand{job, acceptance});
  }
  curl_multi_wakeup(shared_->multi);
}

void TransferWorker::Abort(int job) {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->commands.push_back(AbortCommand{job});
  }
  curl_multi_wakeup(shared_->multi);
}

void TransferWorker::Forget(TransferEvents* events) {
  std::erase_if(shared_->listeners, [events](const auto& entry) { return entry.second == events; });
}

void TransferWorker::Shared::Run() {
  std::map<int, std::unique_ptr<Job>> jobs;
  for (;;) {
    Take(jobs);
    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      Job* job = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &job);
      if (job->head_done && !job->accepted && !job->own_end) {
        // A short answer may end before the main context has judged its head: its end waits for that.
        job->parked = message->data.result;
        curl_multi_remove_handle(multi, job->easy);
        continue;
      }
      Finish(jobs, job->id, message->data.result);
    }
    // A body whose head is being judged is not read further meanwhile.
    for (auto& [id, job] : jobs) {
      if (job->waiting && !job->parked && !job->receive_paused && !job->stash.empty()) {
        curl_easy_pause(job->easy, CURLPAUSE_RECV);
        job->receive_paused = true;
      }
    }
    const auto now = Clock::now();
    std::vector<int> stalled;
    for (auto& [id, job] : jobs) {
      if (!job->waiting && now - job->last_byte > job->stall_limit) stalled.push_back(id);
    }
    for (const int id : stalled) {
      jobs[id]->own_end = AttemptEnd::Kind::kStalled;
      Finish(jobs, id, std::nullopt);
    }
    curl_multi_poll(multi, nullptr, 0, kStallCheckMs, nullptr);
  }
}

void TransferWorker::Shared::Take(std::map<int, std::unique_ptr<Job>>& jobs) {
  std::deque<Command> taken;
  {
    std::lock_guard lock(mutex);
    taken.swap(commands);
  }
  for (Command& command : taken) {
    if (auto* begin = std::get_if<BeginCommand>(&command)) {
      Start(jobs, std::move(*begin));
    } else if (auto* accept = std::get_if<AcceptCommand>(&command)) {
      const auto found = jobs.find(accept->job);
      if (found == jobs.end()) continue;
      Job& job = *found->second;
      if (accept->acceptance.start_over) {
        if (::ftruncate(job.fd, 0) != 0) {
          job.own_end = AttemptEnd::Kind::kWriteFailed;
          job.own_detail = std::strerror(errno);
          Finish(jobs, job.id, std::nullopt);
          continue;
        }
        job.offset = 0;
        job.received->store(0, std::memory_order_relaxed);
      }
      job.end = accept->acceptance.end;
      job.accepted = true;
      job.waiting = false;
      const std::string stash = std::move(job.stash);
      job.stash.clear();
      if (!stash.empty() && WriteBody(job, stash.data(), stash.size()) != stash.size()) {
        Finish(jobs, job.id, std::nullopt);
        continue;
      }
      job.last_byte = Clock::now();
      if (job.parked) {
        Finish(jobs, job.id, job.parked);
        continue;
      }
      if (job.receive_paused) curl_easy_pause(job.easy, CURLPAUSE_CONT);
      job.receive_paused = false;
    } else if (auto* abort = std::get_if<AbortCommand>(&command)) {
      if (jobs.count(abort->job)) {
        jobs[abort->job]->own_end = AttemptEnd::Kind::kAborted;
        Finish(jobs, abort->job, std::nullopt);
      }
    }
  }
}

void TransferWorker::Shared::Start(std::map<int, std::unique_ptr<Job>>& jobs, BeginCommand command) {
  auto job = std::make_unique<Job>();
  TransferRequest& request = command.request;
  job->id = command.job;
  job->fd = request.fd;
  job->offset = request.offset;
  job->stall_limit = request.stall_limit;
  job->head_limit = request.head_limit;
  job->reader = HeadReader(request.head_limit);
  job->received = std::move(command.received);
  job->received->store(request.offset, std::memory_order_relaxed);
  job->last_byte = Clock::now();
  job->report_head = [this](int id, const AnswerHead& head) { Post(Event{id, head, std::nullopt}); };
  CURL* easy = job->easy = curl_easy_init();
  for (const std::string& header : request.headers)
    job->headers = curl_slist_append(job->headers, header.c_str());
  if (request.offset > 0) {
    job->headers =
        curl_slist_append(job->headers, ("Range: bytes=" + std::to_string(request.offset) + "-").c_str());
    if (!request.if_range.empty())
      job->headers = curl_slist_append(job->headers, ("If-Range: " + request.if_range).c_str());
  }
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PRIVATE, job.get());
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, job->error);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, job->headers);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, request.user_agent.c_str());
  // The desktop's choice, found by the program: libcurl's own reading of the environment stays out.
  curl_easy_setopt(easy, CURLOPT_PROXY, request.proxy.c_str());
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReadBuffer);
  curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.stall_limit.count()));
  if (!request.pinned_key.empty()) {
    // The user allowed this host's certificate, which no authority vouches for: that key and no other.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(easy, CURLOPT_PINNEDPUBLICKEY, request.pinned_key.c_str());
  }
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeaderLine);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, job.get());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, job.get());
  curl_multi_add_handle(multi, easy);
  jobs.emplace(job->id, std::move(job));
}

void TransferWorker::Shared::Finish(std::map<int, std::unique_ptr<Job>>& jobs, int id,
                                    std::optional<CURLcode> result) {
  const auto found = jobs.find(id);
  if (found == jobs.end()) return;
  std::unique_ptr<Job> job = std::move(found->second);
  jobs.erase(found);
  if (!job->parked) curl_multi_remove_handle(multi, job->easy);
  AttemptEnd end;
  if (job->own_end) {
    end.kind = *job->own_end;
    end.detail = job->own_detail;
  } else {
    end.kind = result ? KindOf(*result) : AttemptEnd::Kind::kCut;
    end.detail = job->error[0] ? job->error : (result ? curl_easy_strerror(*result) : "");
    // The library refuses a length that is no count of bytes before the line reaches the program.
    if (result == CURLE_WEIRD_SERVER_REPLY && end.detail.find("Content-Length") != std::string::npos) {
      end.kind = AttemptEnd::Kind::kBadLength;
      end.detail.clear();
    }
  }
  curl_easy_cleanup(job->easy);
  curl_slist_free_all(job->headers);
  ::close(job->fd);
  end.on_disk = job->offset + job->written;
  end.body_bytes = job->written;
  Post(Event{id, std::nullopt, std::move(end)});
}

}  // namespace quorvel
