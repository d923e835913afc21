#pragma once

#include <string_view>

class wxWindow;
class wxWebView;
typedef struct _GtkWidget GtkWidget;

namespace quorvel {

// Confines the engine's page processes (when the system can); call once before the first view.
void EnableEngineSandbox();

// The operations on the embedded browser. The engine's view is created on request
// (CreateView), so the window can be on screen before the engine has started;
// until then the pane is absent and the operations act as they do for an absent pane.
class BrowserPane {
 public:
  explicit BrowserPane(wxWindow* parent);
  BrowserPane(const BrowserPane&) = delete;
  BrowserPane& operator=(const BrowserPane&) = delete;

  // Creates the engine's view filling the parent, showing no page.
  void CreateView();
  wxWebView* View() const { return view_; }

  // Starts a navigation to an address given as GBK bytes; returns without waiting.
  // Throws Error when the engine refuses the address.
  void NavigateTo(std::string_view address);
  // Starts a navigation to "about:blank"; nothing when the pane is absent.
  void NavigateBlank();
  // Replaces the current document's content with the HTML bytes, unconverted.
  bool ShowHtml(std::string_view html);
  // Whether anything has been loaded into the pane yet.
  bool HasDocument() const;
  // The widget whose strict descendants receive the page's input (null while absent).
  GtkWidget* HookWidget() const;

 private:
  wxWindow* parent_;
  wxWebView* view_ = nullptr;
};

}  // namespace quorvel
