// A page's words in the program's dialogs are shown as the page wrote them: a `&` is no mark of an
// access key, in a message or in a prompt's text, and the answer goes back as typed.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/textctrl.h>

#include <functional>
#include <string>

#include "page_helpers.h"
#include "pane_window.h"
#include "run_until.h"
#include "tests/support/loopback_http_server.h"

namespace quorvel::testing {
namespace {

using test_support::LoopbackHttpServer;

wxTextCtrl* TextFieldOf(wxWindow* dialog) {
  for (wxWindow* child : dialog->GetChildren()) {
    if (auto* field = dynamic_cast<wxTextCtrl*>(child)) return field;
  }
  return nullptr;
}

// Waits for the script dialog showing `message` and answers it with Return.
void AnswerDialogShowing(const std::string& message, const std::function<void(wxWindow*)>& check = {}) {
  wxWindow* dialog = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    dialog = ShownScriptDialog();
    return dialog && DialogMessage(dialog) == message;
  })) << "no dialog reading \""
      << message << "\"; shown: \"" << (dialog ? DialogMessage(dialog) : "none") << "\"";
  if (check) check(dialog);
  // Without a window manager nothing hands a new window the keyboard: the test does, as a desktop
  // would, and waits until the X server has given it.
  auto* gtk_dialog = GTK_WINDOW(dialog->GetHandle());
  gtk_window_present(gtk_dialog);
  ASSERT_TRUE(RunUntil([&] { return gtk_window_is_active(gtk_dialog); }, 3000));
  ASSERT_TRUE(Xdotool("key Return"));
}

TEST(DialogText, AnAmpersandFromThePageIsShownAsItIs) {
  LoopbackHttpServer server(LoopbackHttpServer::Routes{
      {"/amp.html", test_support::Page("text/html", R"html(<!DOCTYPE html><title>Amp</title><body><script>
addEventListener('load', () => setTimeout(() => {
  alert('a=1&b=2');
  document.title = 'answered ' + prompt('Tom&Jerry?', 'x&y');
}, 50));
</script>)html")},
  });
  PaneWindow window;
  window.Pane().NavigateTo(server.Url("/amp.html"));
  AnswerDialogShowing("a=1&b=2");
  AnswerDialogShowing("Tom&Jerry?", [](wxWindow* dialog) {
    wxTextCtrl* field = TextFieldOf(dialog);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetValue().utf8_string(), "x&y");
  });
  EXPECT_TRUE(window.WaitForTitle("answered x&y")) << window.Title();
}

}  // namespace
}  // namespace quorvel::testing
