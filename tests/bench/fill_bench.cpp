// Filling the window's lists with 100,000 entries from a list file, against inserting the same
// captions into a bare list control of the same style. Needs an X display.
#include <sched.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/imaglist.h>
#include <wx/init.h>
#include <wx/listctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/UMain.h"
#include "app/error_box.h"
#include "app/search_application.h"
#include "browser/input/message_hook.h"
#include "core/common/gbk_text.h"
#include "core/common/program_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kEntries = 100000;

double Millis(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class BenchApplication : public wxApp {
 public:
  bool OnInit() override { return true; }

 protected:
  wxAppTraits* CreateTraits() override { return quorvel::CreateAppTraitsKeepingHook(); }
};

}  // namespace

int main(int argc, char** argv) {
  // The window tries the publisher at start: with a network namespace of its own (when root) that
  // fails at once and no name query leaves the machine.
  if (unshare(CLONE_NEWNET) != 0) std::perror("bench_fill: running with the machine's network");
  wxApp::SetInstance(new BenchApplication);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return 1;
  quorvel::SetErrorBoxPresenter(
      [](const std::string& text) { std::fprintf(stderr, "error: %s\n", text.c_str()); });

  std::vector<wxString> captions;
  for (int i = 0; i < kEntries; ++i) captions.push_back(wxString::FromUTF8("站点" + std::to_string(i)));

  std::vector<double> ours, bare, ratio;
  for (int run = 0; run < 5; ++run) {
    auto* window = new TFrmSearchMain();  // loads the built-in copy, which replaces the file
    {
      std::ofstream list(quorvel::ListFilePath(), std::ios::binary);
      for (int i = 0; i < kEntries; ++i) {
        list << quorvel::Utf8ToGbk("站点" + std::to_string(i)) << "=site" << i << ".example=" << (i % 2)
             << "=0\r\n";
      }
    }
    window->FirstList()->DeleteAllItems();
    window->SecondList()->DeleteAllItems();
    auto start = Clock::now();
    window->LoadSiteList();
    ours.push_back(Millis(start));

    auto* frame = new wxFrame(nullptr, wxID_ANY, "bare");
    wxImageList pictures(24, 24, true, 1);
    pictures.Add(window->Pictures()->GetBitmap(0));
    auto* first =
        new wxListCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_LIST | wxLC_SINGLE_SEL);
    auto* second =
        new wxListCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_LIST | wxLC_SINGLE_SEL);
    first->SetImageList(&pictures, wxIMAGE_LIST_SMALL);
    second->SetImageList(&pictures, wxIMAGE_LIST_SMALL);
    start = Clock::now();
    for (int i = 0; i < kEntries; ++i) {
      wxListCtrl* list = i % 2 == 0 ? first : second;
      list->InsertItem(list->GetItemCount(), captions[i], 0);
    }
    bare.push_back(Millis(start));
    ratio.push_back(ours.back() / bare.back());
    frame->DestroyChildren();
    delete frame;
    window->Destroy();
    wxTheApp->ProcessIdle();
  }
  for (auto* values : {&ours, &bare, &ratio}) std::sort(values->begin(), values->end());
  std::printf("%-44s %10.1f ms %10.1f ms %8.2f  (target <= 1.50)\n", "fill lists, 100,000 entries", ours[2],
              bare[2], ratio[2]);
  quorvel::SetErrorBoxPresenter(nullptr);
  wxEntryCleanup();
  return 0;
}
