// The engine's own texts follow the user's language settings.
#include "browser/engine/engine_language.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "page_script.h"
#include "pane_window.h"
#include "run_until.h"
#include "tests/support/loopback_http_server.h"

namespace quorvel::testing {
namespace {

// Sets environment variables for a scope and puts the old values back.
class ScopedEnvironment {
 public:
  void Set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        unsetenv(it->first.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The labels of every button the engine shows inside the view (its dialogs are drawn there).
void CollectButtonLabels(GtkWidget* widget, std::vector<std::string>* labels) {
  if (GTK_IS_BUTTON(widget) && gtk_button_get_label(GTK_BUTTON(widget))) {
    labels->push_back(gtk_button_get_label(GTK_BUTTON(widget)));
  }
  if (GTK_IS_CONTAINER(widget)) {
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer data) {
          CollectButtonLabels(child, static_cast<std::vector<std::string>*>(data));
        },
        labels);
  }
}

// A site that asks for a password: the engine's sign-in dialog, drawn inside the view. (The page's
// script dialogs are the program's own, browser/pages/.)
test_support::ServerScript SignInPage() {
  return {
      test_support::Send("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"test\"\r\n"
                         "Content-Type: text/html\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")};
}

TEST(EngineLanguage, SignInDialogSpeaksTheUsersLanguage) {
  struct Case {
    const char* what;
    const char* messages;  // LC_MESSAGES as the user's session sets it
    const char* language;  // LANGUAGE, the user's preferred languages
    const char* sign_in;   // the sign-in dialog's button that signs in
  };
  // The plain C locale means no translation at all. The C library reads the preferred languages only
  // over a real locale: Debian 13's no longer does over C.UTF-8, so the cases use installed locales
  // (locales-all), as a desktop session sets them.
  const Case cases[] = {
      {"no language chosen", "C", nullptr, "_Authenticate"},
      {"a Chinese session", "zh_CN.UTF-8", nullptr, "验证(_A)"},
      {"Chinese preferred in an English session", "en_US.UTF-8", "zh_CN", "验证(_A)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnvironment environment;
    environment.Set("LC_ALL", nullptr);
    environment.Set("LC_MESSAGES", c.messages);
    environment.Set("LANGUAGE", c.language);
    UseUserLanguageForEngineTexts();
    EXPECT_STREQ(std::setlocale(LC_MESSAGES, nullptr), c.messages);

    test_support::LoopbackHttpServer server(SignInPage());
    PaneWindow window;
    window.Pane().NavigateTo(server.Url("/private.html"));
    auto* view = WEBKIT_WEB_VIEW(window.View().GetNativeBackend());
    std::vector<std::string> labels;
    EXPECT_TRUE(RunUntil([&] {
      labels.clear();
      CollectButtonLabels(GTK_WIDGET(view), &labels);
      return !labels.empty();
    })) << "no sign-in dialog";
    EXPECT_NE(std::find(labels.begin(), labels.end(), c.sign_in), labels.end())
        << ::testing::PrintToString(labels);
  }
  std::setlocale(LC_MESSAGES, "C");
}

}  // namespace
}  // namespace quorvel::testing
