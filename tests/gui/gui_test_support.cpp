/*
 * Drives the window from test code by running the event loop in bounded waits, and supplies the
 * program's surroundings: a publisher on loopback, captured error texts and the list file. Settle
 * and CloseAndWaitUntilGone both build on WaitUntil, so events go on being handled while a test
 * waits. The publisher's constructors differ only in how they build the routes for one fixed port.
 */
#include "tests/gui/gui_test_support.h"

#include <glib.h>
#include <wx/app.h>
#include <wx/listctrl.h>
#include <wx/window.h>

#include <fstream>
#include <map>
#include <sstream>

#include "app/error_box.h"
#include "core/common/program_dir.h"
#include "core/refresh/publisher.h"
#include "tests/browser_gui/run_until.h"

namespace quorvel::test {

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  return quorvel::testing::RunUntil(done, static_cast<int>(limit.count()));
}

// The condition never holds, so the full time is spent.
void Settle(std::chrono::milliseconds time) {
  WaitUntil([] { return false; }, time);
}

// Compares addresses without dereferencing `window`, so it can still be asked about a destroyed
// one.
bool IsTopLevel(wxWindow* window) {
  for (wxWindow* top : wxTopLevelWindows) {
    if (top == window) return true;
  }
  return false;
}

bool CloseAndWaitUntilGone(wxWindow* window) {
  window->Close(true);
  return WaitUntil([window] { return !IsTopLevel(window); });
}

// The presenter captures `this`, so the destructor must unset it; it sets null and does not
// restore an earlier presenter, so recorders must not overlap.
ErrorBoxRecorder::ErrorBoxRecorder() {
  SetErrorBoxPresenter([this](const std::string& text) { texts_.push_back(text); });
}

ErrorBoxRecorder::~ErrorBoxRecorder() { SetErrorBoxPresenter(nullptr); }

namespace {

test_support::LoopbackHttpServer::Routes AnswersAndClose(const std::map<std::string, std::string>& answers) {
  test_support::LoopbackHttpServer::Routes routes;
  for (const auto& [target, answer] : answers) {
    routes.emplace(target, test_support::ServerScript{test_support::ServerStep::Send(answer),
                                                      test_support::ServerStep::Close()});
  }
  return routes;
}

}  // namespace

LoopbackPublisher::LoopbackPublisher(std::string list_answer)
    : LoopbackPublisher(
          std::map<std::string, std::string>{{"/sf_html/Website_sffb.txt", std::move(list_answer)}}) {}

// Adds no closing step, unlike the constructors that take answers: the script plays as given.
LoopbackPublisher::LoopbackPublisher(test_support::ServerScript list_script)
    : LoopbackHttpServer(Routes{{"/sf_html/Website_sffb.txt", std::move(list_script)}}, PublisherPort()) {}

LoopbackPublisher::LoopbackPublisher(const std::map<std::string, std::string>& answers)
    : LoopbackHttpServer(AnswersAndClose(answers), PublisherPort()) {}

std::string ListFileBesideProgram() { return ListFilePath(); }

// A file that cannot be opened reads as an empty string, just like an empty file.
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
    // The mask selects which fields GetItem fills in; without it the image index would not be
    // fetched.
    wxListItem item;
    item.SetId(i);
    item.SetMask(wxLIST_MASK_IMAGE);
    list->GetItem(item);
    snapshot.images.push_back(item.GetImage());
  }
  return snapshot;
}

}  // namespace quorvel::test
