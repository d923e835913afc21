#include "browser/pane/browser_pane.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>
#include <wx/webview.h>
#include <wx/window.h>

#include <memory>
#include <utility>

#include "browser/common/main_context_wait.h"
#include "browser/common/translation.h"
#include "browser/common/view_allowance.h"
#include "browser/pages/page_watch.h"
#include "browser/pane/address_text.h"
#include "browser/windows/new_window.h"
#include "core/common/errors.h"
#include "core/common/gbk_text.h"

namespace quorvel {
namespace {

// Pages that declare no encoding are read in the code page of the system the sites were made for.
constexpr char kUndeclaredEncoding[] = "GBK";

// How long ShowHtml waits for the blank page it opened: the first load also starts the engine's
// web process, which takes a few hundred milliseconds on a slow machine and several seconds on a
// busy one (the page would then not be shown at all). The wait ends as soon as the page is there.
constexpr guint kBlankPageWaitMs = 10000;

}  // namespace

BrowserPane::BrowserPane(wxWindow* parent) : parent_(parent) {}

BrowserPane::~BrowserPane() {
  if (!view_) return;
  view_->Unbind(wxEVT_WEBVIEW_NAVIGATED, &BrowserPane::OnCommitted, this);
  view_->Unbind(wxEVT_DESTROY, &BrowserPane::OnViewDestroyed, this);
}

void BrowserPane::CreateView() {
  if (view_) return;
  // The view starts on a blank page, not on the empty address the toolkit would otherwise hand the
  // engine: a download started from that empty document has the page's process ended by the engine's
  // network process (WebKitGTK 2.54 refuses it), so an entry that is a file would never be saved.
  // The blank page is the first entry of the view's history, and Back never returns to it
  // (view_history.h). The pane counts as holding no document until one of its own loads commits.
  view_ = wxWebView::New(parent_, wxID_ANY, "about:blank", wxDefaultPosition, wxDefaultSize,
                         wxWebViewBackendWebKit);
  if (!view_) throw Error(Utf8ToGbk(Translate("The web browser engine is not available")));
  view_->Bind(wxEVT_WEBVIEW_NAVIGATED, &BrowserPane::OnCommitted, this);
  view_->Bind(wxEVT_DESTROY, &BrowserPane::OnViewDestroyed, this);

  auto* page = WEBKIT_WEB_VIEW(view_->GetNativeBackend());
  // The views of new windows are related to this one and share its settings.
  webkit_settings_set_default_charset(webkit_web_view_get_settings(page), kUndeclaredEncoding);
  PrepareToolkitView(*view_, wxGetTopLevelParent(parent_));

  wxSizer* sizer = parent_->GetSizer();
  if (!sizer) {
    sizer = new wxBoxSizer(wxVERTICAL);
    parent_->SetSizer(sizer);
  }
  sizer->Add(view_, wxSizerFlags(1).Expand());
  parent_->Layout();
}

GtkWidget* BrowserPane::HookWidget() const {
  // The view's own widget is a scrolled window holding the engine's WebKitWebView, which receives
  // the page's input: the page is strictly below it.
  return view_ ? view_->GetHandle() : nullptr;
}

void BrowserPane::NavigateTo(std::string_view address) {
  // The list arrives over plain HTTP: the pane opens web addresses only. Script in an address would
  // run inside whatever site the pane shows, and other schemes open local files or more; such an
  // address is refused like a navigation the browser did not allow.
  if (!IsWebAddress(address)) throw Error(AddressNotAllowedMessage(address));
  if (!view_) CreateView();
  Load(WidenAddress(address));
}

void BrowserPane::NavigateBlank() {
  if (!view_) return;
  Load("about:blank");
}

bool BrowserPane::ShowHtml(std::string_view html) {
  if (!view_ || html.empty()) return false;
  if (!HasDocument()) {
    const unsigned commits_before = commits_;
    NavigateBlank();
    RunMainContextUntil([&] { return !view_ || commits_ != commits_before; }, kBlankPageWaitMs);
    if (!HasDocument()) return false;
  }
  // The engine decides the encoding itself (the introduction page starts with a UTF-8 byte-order
  // mark). The text's base is about:blank, not the site shown before: the program's own text must
  // not take on that site's origin, cookies or storage, and its links are absolute.
  // GBytes holds a copy, so the text stays alive until the engine has taken it, and for a second
  // load should the old page's process have to be ended first.
  std::shared_ptr<GBytes> bytes(g_bytes_new(html.data(), html.size()), g_bytes_unref);
  auto* page = WEBKIT_WEB_VIEW(view_->GetNativeBackend());
  LoadChosenPage(
      [page, bytes] { webkit_web_view_load_bytes(page, bytes.get(), "text/html", nullptr, "about:blank"); });
  return true;
}

bool BrowserPane::HasDocument() const { return view_ && commits_ > 0; }

void BrowserPane::Load(const std::string& utf8_address) {
  LoadChosenPage([view = view_, address = wxString::FromUTF8(utf8_address)] { view->LoadURL(address); });
}

void BrowserPane::LoadChosenPage(std::function<void()> load) {
  load_requested_ = true;
  auto* page = WEBKIT_WEB_VIEW(view_->GetNativeBackend());
  NotePageChosen(page);
  LoadForUser(page, std::move(load));
}

void BrowserPane::OnCommitted(wxWebViewEvent& event) {
  // The view's starting blank page is not one of the pane's loads.
  if (load_requested_) ++commits_;
  event.Skip();
}

void BrowserPane::OnViewDestroyed(wxWindowDestroyEvent& event) {
  if (event.GetEventObject() == view_) view_ = nullptr;
  event.Skip();
}

}  // namespace quorvel
