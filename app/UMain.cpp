#include "app/UMain.h"

#include <gtk/gtk.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "app/compact_tabs.h"
#include "app/display_text.h"
#include "app/error_box.h"
#include "app/list_background.h"
#include "app/site_list_access.h"
#include "app/site_pictures.h"
#include "browser/downloads/download_manager.h"
#include "browser/engine/engine_data.h"
#include "browser/engine/engine_sandbox.h"
#include "browser/input/message_hook.h"
#include "browser/pages/leave_question.h"
#include "browser/pane/activation.h"
#include "browser/pane/address_text.h"
#include "core/builtin/builtin_content.h"
#include "core/common/errors.h"
#include "core/common/gbk_text.h"
#include "core/common/list_file_place.h"
#include "core/common/list_folder_lock.h"
#include "core/common/program_dir.h"
#include "core/refresh/list_refresh.h"
#include "core/refresh/publisher.h"
#include "core/sitelist/site_list_reader.h"

TFrmSearchMain* FrmSearchMain = nullptr;

namespace {

// The window's own texts, written here in UTF-8; the program's 8-bit form of them is GBK.
constexpr const char* kWindowCaption = "Quorvel私服搜索工具";
constexpr const char* kFirstTabCaption = "Quorvel私服发布网";
constexpr const char* kSecondTabCaption = "Quorvel私服网站";

// Sizes at 96 dots per inch.
constexpr int kRestoredWidth = 1120;
constexpr int kRestoredHeight = 733;
constexpr int kRightPanelWidth = 216;
constexpr int kPictureSize = 24;
constexpr int kListWidth = 208;
constexpr int kListHeight = 678;

// Appends each entry to the list its category names, with the record as the item's data.
class ListViewFiller : public quorvel::SiteListSink {
 public:
  ListViewFiller(wxListCtrl* first, wxListCtrl* second) : first_(first), second_(second) {}

  void OnEntry(quorvel::ListEntry entry) override {
    wxListCtrl* list = entry.record->Category == 0 ? first_ : second_;
    // Caption, picture and record in one insertion: setting the record afterwards would look the
    // new item up again.
    wxListItem item;
    item.SetId(list->GetItemCount());
    item.SetText(quorvel::GbkToDisplay(entry.caption));
    item.SetImage(0);
    item.SetData(entry.record.get());
    list->InsertItem(item);
    // From here the window owns the record; FormDestroy releases it.
    entry.record.release();
  }

 private:
  wxListCtrl* first_;
  wxListCtrl* second_;
};

// The list's own text colour, on a background it stays legible on under the current theme.
wxColour LegibleBackground(const wxColour& text) {
  const wxColour window = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
  const quorvel::RgbColour background = quorvel::ListBackground({window.Red(), window.Green(), window.Blue()},
                                                                {text.Red(), text.Green(), text.Blue()});
  return wxColour(background.red, background.green, background.blue);
}

void ReleaseRecords(wxListCtrl* list) {
  const int count = list->GetItemCount();
  for (int i = 0; i < count; ++i) {
    if (const wxUIntPtr data = list->GetItemData(i)) {
      quorvel::SiteEntryPtr(reinterpret_cast<TSiteEntry*>(data)).reset();
      list->SetItemPtrData(i, 0);
    }
  }
}

}  // namespace

TFrmSearchMain::TFrmSearchMain()
    : wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(kWindowCaption), wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE) {
  FrmSearchMain = this;
  BuildLayout();
  Bind(wxEVT_SHOW, &TFrmSearchMain::OnShow, this);
  Bind(wxEVT_CLOSE_WINDOW, &TFrmSearchMain::OnClose, this);
  try {
    FormCreate();
  } catch (const std::exception& error) {
    quorvel::ShowErrorBox(error.what());
  }
}

TFrmSearchMain::~TFrmSearchMain() {
  // The hook calls into this window; events that arrive while the program winds down must not.
  quorvel::InstallAppMessageHook(nullptr);
  try {
    FormDestroy();
  } catch (const std::exception& error) {
    quorvel::ShowErrorBox(error.what());
  }
  // The lists refer to the shared image list: they go before it does.
  DestroyChildren();
  if (FrmSearchMain == this) FrmSearchMain = nullptr;
}

void TFrmSearchMain::BuildLayout() {
  SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
  SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
  SetFont(wxFont(wxFontInfo(8).Family(wxFONTFAMILY_SWISS)));
  SetIcons(quorvel::ProgramIcons());

  // Created first so it comes first in the focus order, though it sits on the right.
  pnlRight = new wxPanel(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(kRightPanelWidth, -1)),
                         wxBORDER_NONE | wxTAB_TRAVERSAL);
  pnlClient = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);

  auto* client_sizer = new wxBoxSizer(wxVERTICAL);
  pnlClient->SetSizer(client_sizer);
  wb_www = std::make_unique<quorvel::BrowserPane>(pnlClient);

  pgcFile = new wxNotebook(pnlRight, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNB_TOP);
  pgcFile->SetFont(wxFont(wxFontInfo(8).Family(wxFONTFAMILY_SWISS).Bold()));
  quorvel::UseCompactTabs(pgcFile);

  // The picture is drawn from its SVG at the screen's own pixels: on a scaled desktop (GDK_SCALE=2) a
  // bitmap of the logical size would be blown up, pixel by pixel, when the list draws it.
  const wxSize picture_size = FromDIP(wxSize(kPictureSize, kPictureSize));
  const double screen_scale = GetContentScaleFactor();
  wxBitmap picture = quorvel::ListPicture().GetBitmap(picture_size * screen_scale);
  picture.SetScaleFactor(screen_scale);
  ilDevState = std::make_unique<wxImageList>(picture_size.x, picture_size.y, true, 1);
  ilDevState->Add(picture);

  lvWWW_Data1 = AddListPage(wxString::FromUTF8(kFirstTabCaption), *wxBLACK);
  ts_data1 = static_cast<wxPanel*>(lvWWW_Data1->GetParent());
  lvWWW_data2 = AddListPage(wxString::FromUTF8(kSecondTabCaption), wxColour(0, 128, 128));
  ts_data2 = static_cast<wxPanel*>(lvWWW_data2->GetParent());

  auto* right_sizer = new wxBoxSizer(wxVERTICAL);
  right_sizer->Add(pgcFile, 1, wxEXPAND);
  pnlRight->SetSizer(right_sizer);

  auto* window_sizer = new wxBoxSizer(wxHORIZONTAL);
  window_sizer->Add(pnlClient, 1, wxEXPAND);
  window_sizer->Add(pnlRight, 0, wxEXPAND);
  SetSizer(window_sizer);

  SetSize(FromDIP(wxSize(kRestoredWidth, kRestoredHeight)));
  Centre(wxBOTH);
}

wxListCtrl* TFrmSearchMain::AddListPage(const wxString& caption, const wxColour& colour) {
  auto* page = new wxPanel(pgcFile, wxID_ANY);
  // Created at the size the layout gives it, so the toolkit never lays out a list too small for
  // its scroll bar before the sizers have run.
  auto* list = new wxListCtrl(page, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(kListWidth, kListHeight)),
                              wxLC_LIST | wxLC_SINGLE_SEL | wxBORDER_THEME);
  list->SetFont(wxFont(wxFontInfo(12).Family(wxFONTFAMILY_SWISS).Bold()));
  list->SetForegroundColour(colour);
  list->SetBackgroundColour(LegibleBackground(colour));
  list->SetImageList(ilDevState.get(), wxIMAGE_LIST_SMALL);

  // The list's inner window hands each mouse and key event to the list before it acts on it
  // itself, also where no entry is hit. The handlers sit on the list alone, so each double-click
  // reaches them once (bound on the inner window as well, it would open the entry twice).
  list->Bind(wxEVT_LEFT_DCLICK, [this, list](wxMouseEvent& event) {
    event.Skip();
    lvWWW_Data1DblClick(list);
  });
  // Enter opens the selected entry as a double-click does. The key is taken before the list acts
  // on it: the list would report it as an item activation, as it also does for a double-click on an
  // entry, and the window listens to neither, so no entry opens twice.
  list->Bind(wxEVT_KEY_DOWN, [this, list](wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if ((key != WXK_RETURN && key != WXK_NUMPAD_ENTER) || event.HasAnyModifiers()) {
      event.Skip();
      return;
    }
    lvWWW_Data1DblClick(list);
  });
  // The list reports every entry appended to it. Nothing in the window listens; left alone, each
  // report would climb through every window above the list to the application, which for a long
  // list costs more than the appending itself.
  list->Bind(wxEVT_LIST_INSERT_ITEM, [](wxListEvent&) {});
  // Bound after the handler above, so it hears of each entry first and lets the report go on to it.
  list_access_.push_back(std::make_unique<quorvel::SiteListAccess>(list, caption));

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(list, 1, wxEXPAND);
  page->SetSizer(sizer);
  pgcFile->AddPage(page, caption);
  return list;
}

void TFrmSearchMain::FormCreate() {
  lvWWW_Data1->DeleteAllItems();
  lvWWW_data2->DeleteAllItems();
  {
    // Another copy starting meanwhile would remove and write the list file under this one.
    const quorvel::ListFolderLock folder(quorvel::ListFileDirectory(), quorvel::kListFolderWait);
    if (!DownloadFile(quorvel::kListFileName)) quorvel::ExtractBuiltInList(quorvel::ListFilePath());
    LoadSiteList();
  }
  pgcFile->SetSelection(0);
}

void TFrmSearchMain::OnShow(wxShowEvent& event) {
  event.Skip();
  if (!event.IsShown()) return;
  FormShow();
  // The engine starts once the window is on screen, so the window does not wait for it.
  if (wb_www->View() == nullptr) CallAfter(&TFrmSearchMain::CreateBrowserView);
}

void TFrmSearchMain::OnClose(wxCloseEvent& event) {
  // Held while an activation is under way (activations_under_way_), and asked for again after it.
  if (activations_under_way_ > 0 && event.CanVeto()) {
    close_held_ = true;
    return event.Veto();
  }
  // A close request made while a dialog was up (the leave question, a save dialog) has already chosen
  // the way out: asking the pages again would put the question back up for every request.
  const bool may_refuse = event.CanVeto() && !quorvel::CloseAlreadyDecided();
  // A page that asks before being left (beforeunload) has the user asked once; "stay" keeps the program.
  if (!quorvel::PagesAllowClose(this, may_refuse)) return event.Veto();
  // Downloads outlive the pages they came from: closing asks about those still running.
  if (!quorvel::DownloadsAllowClose(this, may_refuse)) return event.Veto();
  event.Skip();
}

void TFrmSearchMain::FormShow() {
  quorvel::InstallAppMessageHook(
      [this](GdkEvent* message, bool& handled) { HandleAppMessage(message, handled); });
}

void TFrmSearchMain::CreateBrowserView() {
  // A close asked for before this ran has already scheduled the window's destruction: no engine.
  if (wb_www->View() != nullptr || IsBeingDeleted()) return;
  // The engine's data and its sandbox are set once, before the first view; they wait until then so as
  // not to delay the window. The data comes first: it decides the context the sandbox is set on.
  [[maybe_unused]] static const bool lasting = quorvel::SetUpEngineData();
  // The pane shows sites from a list that arrives over plain HTTP: keep its page processes confined.
  [[maybe_unused]] static const bool sandboxed = quorvel::EnableEngineSandbox();
  // Starting the engine neither yields nor disables a window: a close asked for meanwhile waits in
  // the queue and is handled as soon as this returns.
  wb_www->CreateView();
  pnlClient->Layout();
}

void TFrmSearchMain::FormDestroy() {
  ReleaseRecords(lvWWW_Data1);
  ReleaseRecords(lvWWW_data2);
}

void TFrmSearchMain::LoadSiteList() {
  ListViewFiller filler(lvWWW_Data1, lvWWW_data2);
  quorvel::ReadSiteList(quorvel::ListFilePath(), filler);
}

bool TFrmSearchMain::DownloadFile(std::string_view name) {
  const quorvel::RefreshTarget target{std::string(quorvel::PublisherHost()), quorvel::PublisherPort(),
                                      quorvel::ListFileDirectory()};
  const quorvel::RefreshReport report = quorvel::RefreshList(target, name);
  if (report.online) FOnline = true;
  return report.online;
}

void TFrmSearchMain::NavigateTo(std::string_view address) { wb_www->NavigateTo(address); }

void TFrmSearchMain::NavigateBlank() { wb_www->NavigateBlank(); }

bool TFrmSearchMain::ShowHtml(std::string_view html) { return wb_www->ShowHtml(html); }

void TFrmSearchMain::ShowBuiltInIndex() { ShowHtml(quorvel::ReadBuiltInPage()); }

void TFrmSearchMain::HandleAppMessage(GdkEvent* message, bool& handled) {
  // The pane and every browser window it opened.
  if (quorvel::IsRightButtonInBrowserView(message)) handled = true;
  // The toolkit passes a close over while a modal dialog is up; the program decides what it means.
  if (quorvel::IsCloseRequestFor(message, GetHandle()) && quorvel::TakeCloseRequest(*this)) handled = true;
}

void TFrmSearchMain::lvWWW_Data1DblClick(wxListCtrl* Sender) {
  if (Sender == nullptr) return;
  // A close held meanwhile (OnClose) is asked for again once the handler is over, on every path.
  struct ActivationUnderWay {
    explicit ActivationUnderWay(TFrmSearchMain& window) : window(window) { ++window.activations_under_way_; }
    ~ActivationUnderWay() {
      if (--window.activations_under_way_ > 0 || !window.close_held_) return;
      window.close_held_ = false;
      window.CallAfter([&window = window] { window.Close(); });
    }
    TFrmSearchMain& window;
  } under_way(*this);
  const long item = Sender->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  if (item < 0) return;
  const auto* entry = reinterpret_cast<const TSiteEntry*>(Sender->GetItemData(item));
  if (entry == nullptr) return;

  const quorvel::PaneAction action =
      quorvel::DecideActivation(*entry, quorvel::PublisherHost(), quorvel::PublisherPort(), FOnline);
  switch (action.kind) {
    case quorvel::PaneAction::Kind::NavigateTo:
      NavigateTo(action.address);
      break;
    case quorvel::PaneAction::Kind::ShowBuiltInIndex:
      ShowBuiltInIndex();
      break;
    case quorvel::PaneAction::Kind::Refuse:
      // Like a navigation the browser refused: the error leaves the handler before the title changes.
      throw quorvel::Error(quorvel::AddressNotAllowedMessage(action.address));
    case quorvel::PaneAction::Kind::Nothing:
      break;
  }
  SetTitle(quorvel::GbkToDisplay(quorvel::ActivationCaption(*entry)));
}
