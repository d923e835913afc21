#pragma once

#include <functional>
#include <string>
#include <string_view>

class wxWindow;
class wxWebView;
class wxWebViewEvent;
class wxWindowDestroyEvent;
typedef struct _GtkWidget GtkWidget;

namespace quorvel {

// The operations on the embedded browser. The engine's view is created on request
// (CreateView), so the window can be on screen before the engine has started;
// until then the pane is absent and the operations act as they do for an absent pane.
class BrowserPane {
 public:
  explicit BrowserPane(wxWindow* parent);
  ~BrowserPane();
  BrowserPane(const BrowserPane&) = delete;
  BrowserPane& operator=(const BrowserPane&) = delete;

  // Creates the engine's view filling the parent, showing no page. Throws Error when the
  // engine is not available.
  void CreateView();
  wxWebView* View() const { return view_; }
  // The pane's own widget for the message hook: the page's widgets lie strictly below it.
  // Null while the pane is absent.
  GtkWidget* HookWidget() const;

  // Starts a navigation to an address given as GBK bytes; returns without waiting.
  // Throws Error when the address is not a web address (IsWebAddress). Creates the view first if it is
  // absent, so that a navigation is never lost.
  void NavigateTo(std::string_view address);
  // Starts a navigation to "about:blank"; nothing when the pane is absent.
  void NavigateBlank();
  // Replaces the current document's content with the HTML bytes, unconverted.
  bool ShowHtml(std::string_view html);
  // Whether anything has been loaded into the pane yet.
  bool HasDocument() const;

 private:
  void Load(const std::string& utf8_address);
  // Starts a load the user chose (an entry of the list, the introduction page): it goes ahead of
  // whatever the page shown does, and the new page may start a download of its own again.
  void LoadChosenPage(std::function<void()> load);
  void OnCommitted(wxWebViewEvent& event);
  void OnViewDestroyed(wxWindowDestroyEvent& event);

  wxWindow* parent_;
  wxWebView* view_ = nullptr;
  // Loads the pane's own operations started, and how many loads have committed since the first.
  bool load_requested_ = false;
  unsigned commits_ = 0;
};

}  // namespace quorvel
