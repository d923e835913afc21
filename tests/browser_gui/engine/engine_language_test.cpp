// The engine's own texts follow the user's language settings.
#include "browser/engine/engine_language.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "page_script.h"
#include "pane_window.h"
#include "run_until.h"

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

// The labels of every button the engine shows inside the view (its script dialogs are drawn there).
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

constexpr char kAlertPage[] = R"html(<!DOCTYPE html><html><head><title>Alert</title></head><body>
<button id="alert" style="width: 200px; height: 60px" onclick="alert('hello')">alert</button></body></html>)html";

TEST(EngineLanguage, ScriptDialogsSpeakTheUsersLanguage) {
  struct Case {
    const char* what;
    const char* messages;  // LC_MESSAGES as the user's session sets it
    const char* language;  // LANGUAGE, the user's preferred languages
    const char* close;     // the alert's button
  };
  // C.UTF-8 is on every system; with it, the preferred languages choose the translation. The plain C
  // locale means no translation at all.
  const Case cases[] = {
      {"no language chosen", "C", nullptr, "_Close"},
      {"Chinese chosen", "C.UTF-8", "zh_CN", "关闭(_C)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnvironment environment;
    environment.Set("LC_ALL", nullptr);
    environment.Set("LC_MESSAGES", c.messages);
    environment.Set("LANGUAGE", c.language);
    UseUserLanguageForEngineTexts();
    EXPECT_STREQ(std::setlocale(LC_MESSAGES, nullptr), c.messages);

    PaneWindow window;
    ASSERT_TRUE(window.Pane().ShowHtml(kAlertPage));
    ASSERT_TRUE(window.WaitForTitle("Alert"));
    auto* view = WEBKIT_WEB_VIEW(window.View().GetNativeBackend());
    ASSERT_TRUE(ClickElement(view, "alert"));
    std::vector<std::string> labels;
    EXPECT_TRUE(RunUntil([&] {
      labels.clear();
      CollectButtonLabels(GTK_WIDGET(view), &labels);
      return !labels.empty();
    })) << "no script dialog";
    EXPECT_EQ(labels, std::vector<std::string>{c.close});
  }
  std::setlocale(LC_MESSAGES, "C");
}

}  // namespace
}  // namespace quorvel::testing
