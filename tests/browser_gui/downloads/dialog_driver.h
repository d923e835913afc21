#pragma once

#include <functional>
#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;

namespace quorvel::testing {

// Answers the desktop's dialogs as a user would, with real keys (xdotool), while the program waits
// in them. It looks at the top-level windows every 50 ms from a timer of the main loop, which keeps
// running inside a modal dialog; each step waits for its kind of dialog to be the uppermost one.
class DialogDriver {
 public:
  enum class Kind {
    kSave,      // the save dialog (a GtkFileChooserDialog)
    kQuestion,  // a message box, among them the save dialog's question before a file is replaced
  };
  struct Step {
    Kind kind;
    std::string keys;                   // as xdotool's `key` takes them: "Return", "Escape", "alt+y"
    std::function<void()> before = {};  // runs when the dialog is there, before the keys go
  };
  // What a step found.
  struct Seen {
    Kind kind;
    std::string folder = {};  // kSave: the folder the dialog shows
    std::string name = {};    // kSave: the name filled in
    std::string text = {};    // kQuestion: the question
  };

  explicit DialogDriver(std::vector<Step> steps);
  ~DialogDriver();
  DialogDriver(const DialogDriver&) = delete;
  DialogDriver& operator=(const DialogDriver&) = delete;

  bool Done() const { return seen_.size() == steps_.size(); }
  const std::vector<Seen>& SeenDialogs() const { return seen_; }
  // Runs the main loop until every step was taken, or the time is up.
  bool WaitUntilDone(int timeout_ms = 20000);

 private:
  void Poll();

  std::vector<Step> steps_;
  std::vector<Seen> seen_;
  GtkWidget* answered_ = nullptr;  // the last dialog answered, while it exists
  unsigned timer_ = 0;
};

// Gives the keyboard to the top-level `window` and sends it `keys` as xdotool's `key` takes them.
bool SendKeysTo(GtkWidget* window, const std::string& keys);

}  // namespace quorvel::testing
