#include "browser/downloads/download.h"

#include <webkit2/webkit2.h>

#include <cstring>

#include "browser/downloads/download_files.h"
#include "browser/downloads/download_manager.h"
#include "browser/downloads/download_name.h"

namespace quorvel {

Download::Download(WebKitDownload* download, DownloadManager& manager, bool page_allowed)
    : download_(WEBKIT_DOWNLOAD(g_object_ref(download))), manager_(manager), page_allowed_(page_allowed) {
  g_signal_connect(download_, "decide-destination", G_CALLBACK(OnDecideDestination), this);
  g_signal_connect(download_, "failed", G_CALLBACK(OnFailed), this);
  g_signal_connect(download_, "finished", G_CALLBACK(OnFinished), this);
}

Download::~Download() {
  if (download_ && state_ != State::kEnded) webkit_download_cancel(download_);
  ReleaseEngineDownload();
  if (!part_.empty() && state_ != State::kEnded) RemovePartFiles(part_);
}

void Download::ReleaseEngineDownload() {
  if (!download_) return;
  g_signal_handlers_disconnect_matched(download_, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
  final_received_ = webkit_download_get_received_data_length(download_);
  g_object_unref(download_);
  download_ = nullptr;
}

std::uint64_t Download::Received() const {
  return download_ ? webkit_download_get_received_data_length(download_) : final_received_;
}

double Download::Elapsed() const {
  return started_us_ == 0 ? 0.0 : static_cast<double>(g_get_monotonic_time() - started_us_) / 1e6;
}

int Download::OnDecideDestination(WebKitDownload*, char*, Download* self) {
  // The engine's own suggestion does not read raw GBK names: the name comes from the header itself.
  self->ReadResponse();
  self->state_ = State::kAsking;
  self->manager_.QueueAsk(*self);
  // The destination is set once the user has answered; until then the engine holds the data back.
  return TRUE;
}

void Download::ReadResponse() {
  WebKitURIResponse* response = webkit_download_get_response(download_);
  const char* uri = response ? webkit_uri_response_get_uri(response) : nullptr;
  SoupMessageHeaders* headers = response ? webkit_uri_response_get_http_headers(response) : nullptr;
  std::string disposition;
  if (headers) {
    if (const char* value = soup_message_headers_get_one(headers, "Content-Disposition")) {
      disposition = HeaderBytes(value);
    }
    if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH) {
      declared_length_ = static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers));
    }
    if (const char* coding = soup_message_headers_get_one(headers, "Content-Encoding"))
      content_encoding_ = coding;
  }
  if (!uri) uri = webkit_uri_request_get_uri(webkit_download_get_request(download_));
  name_ = SuggestedDownloadName(disposition, uri ? uri : "");
}

void Download::Begin(const std::string& destination) {
  shown_ = true;
  destination_ = destination;
  if (state_ == State::kEnded) {  // it failed while the user was asked
    manager_.Changed(*this);
    return;
  }
  const PartFile part =
      ReservePartFile(destination, [this](const std::string& path) { return manager_.PartInUse(path); });
  if (part.error != 0) {
    webkit_download_cancel(download_);
    End({DownloadOutcome::Kind::kCannotCreate, FolderOf(destination), std::strerror(part.error)});
    return;
  }
  part_ = part.path;
  manager_.ClaimPart(part_);
  char* uri = g_filename_to_uri(part_.c_str(), nullptr, nullptr);
  // Only the temporary file, which is the download's own, may be written over.
  webkit_download_set_allow_overwrite(download_, TRUE);
  webkit_download_set_destination(download_, uri);
  g_free(uri);
  state_ = State::kRunning;
  started_us_ = g_get_monotonic_time();
  manager_.Changed(*this);
}

void Download::Dismiss() {
  if (state_ == State::kEnded) return;
  webkit_download_cancel(download_);
  End({DownloadOutcome::Kind::kCancelled});
}

void Download::Cancel() {
  if (state_ != State::kRunning || cancel_requested_) return;
  cancel_requested_ = true;
  // The engine answers with "failed" and "finished"; the temporary file goes then.
  webkit_download_cancel(download_);
}

void Download::Abandon() {
  if (state_ == State::kEnded) return;
  if (download_) webkit_download_cancel(download_);
  End({DownloadOutcome::Kind::kCancelled});
}

void Download::OnFailed(WebKitDownload*, GError* error, Download* self) {
  using Kind = DownloadOutcome::Kind;
  if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
    self->failure_ = DownloadOutcome{Kind::kCancelled};
  } else if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_DESTINATION)) {
    self->failure_ = DownloadOutcome{Kind::kWriteFailed, "", error->message};
  } else {
    self->failure_ = DownloadOutcome{Kind::kNetworkFailed, "", error->message};
  }
}

void Download::OnFinished(WebKitDownload*, Download* self) {
  if (self->state_ != State::kEnded) self->End(self->Conclude());
  // The engine's last word on this download.
  self->ReleaseEngineDownload();
}

DownloadOutcome Download::Conclude() {
  using Kind = DownloadOutcome::Kind;
  if (state_ != State::kRunning) return failure_ ? *failure_ : DownloadOutcome{Kind::kNetworkFailed};
  if (cancel_requested_) return {Kind::kCancelled};
  if (failure_) return *failure_;
  const std::optional<std::uint64_t> size = RegularFileSize(part_);
  if (!size) return {Kind::kWriteFailed, "", "the temporary file " + part_ + " is gone"};
  if (!ArrivedWhole(declared_length_, content_encoding_, *size)) {
    return {Kind::kCutShort, "", "", *size, declared_length_};
  }
  if (const int error = PromotePartFile(part_, destination_); error != 0) {
    return {Kind::kCannotPlace, destination_, std::strerror(error)};
  }
  return {Kind::kSaved, destination_};
}

void Download::End(DownloadOutcome outcome) {
  const bool saved = outcome.kind == DownloadOutcome::Kind::kSaved;
  outcome_ = std::move(outcome);
  state_ = State::kEnded;
  // The engine removes its own files when it fails; what it left, and a file cut short, go here.
  if (!part_.empty()) {
    if (!saved) RemovePartFiles(part_);
    manager_.ReleasePart(part_);
  }
  manager_.Changed(*this);
}

}  // namespace quorvel
