#pragma once

#include <wx/frame.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "browser/pane/browser_pane.h"

namespace quorvel {
class SiteListAccess;
}

class wxImageList;
class wxListCtrl;
class wxNotebook;
class wxPanel;
class wxShowEvent;
class wxCloseEvent;
typedef union _GdkEvent GdkEvent;

// The one window: the browser pane on the left, the two tabs of site entries on the right.
// Every record attached to a list item is owned by the window until it is destroyed.
class TFrmSearchMain : public wxFrame {
 public:
  TFrmSearchMain();
  ~TFrmSearchMain() override;

  // Start-up: empty the lists, refresh the list file (or write the built-in copy), load it.
  void FormCreate();
  // Installs the application-wide message hook; runs each time the window is shown.
  void FormShow();
  // Releases every record attached to a list item.
  void FormDestroy();
  // A double-click on either list: opens the selected entry and names it in the title.
  void lvWWW_Data1DblClick(wxListCtrl* Sender);

  void LoadSiteList();
  bool DownloadFile(std::string_view name);

  void NavigateTo(std::string_view address);
  void NavigateBlank();
  bool ShowHtml(std::string_view html);
  void ShowBuiltInIndex();
  void HandleAppMessage(GdkEvent* message, bool& handled);

  // Read access for the tests and the activation: the controls and the one flag.
  wxPanel* RightPanel() const { return pnlRight; }
  wxPanel* ClientPanel() const { return pnlClient; }
  quorvel::BrowserPane& Browser() { return *wb_www; }
  wxListCtrl* FirstList() const { return lvWWW_Data1; }
  wxListCtrl* SecondList() const { return lvWWW_data2; }
  wxNotebook* Tabs() const { return pgcFile; }
  wxImageList* Pictures() const { return ilDevState.get(); }
  bool Online() const { return FOnline; }

 private:
  void BuildLayout();
  wxListCtrl* AddListPage(const wxString& caption, const wxColour& colour);
  void CreateBrowserView();
  void OnShow(wxShowEvent& event);
  void OnClose(wxCloseEvent& event);

  wxPanel* pnlRight = nullptr;
  wxPanel* pnlClient = nullptr;
  std::unique_ptr<quorvel::BrowserPane> wb_www;
  wxListCtrl* lvWWW_Data1 = nullptr;
  wxNotebook* pgcFile = nullptr;
  wxPanel* ts_data1 = nullptr;
  wxPanel* ts_data2 = nullptr;
  wxListCtrl* lvWWW_data2 = nullptr;
  std::unique_ptr<wxImageList> ilDevState;
  // The lists as screen readers read them; they outlive the lists, which go with the window's children.
  std::vector<std::unique_ptr<quorvel::SiteListAccess>> list_access_;
  bool FOnline = false;
  // Activations under way, and whether a close came while one was. An activation may wait for the
  // pane's first page, and the toolkit deletes a closed window in its idle work, which runs during
  // that wait: the window would be gone under the waiting handler. Such a close is carried out as
  // soon as the activation returns.
  int activations_under_way_ = 0;
  bool close_held_ = false;
};

// The application's reference to the one window.
extern TFrmSearchMain* FrmSearchMain;
