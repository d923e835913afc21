// A held key's repeats are not the user's presses: a press of a key already down, with no release
// between, is a repeat.
#include "browser/input/held_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel {
namespace {

// One key event and, for a press, whether it is a fresh one.
struct KeyEvent {
  // A lost focus is an event of its own because it ends the hold of all keys at once, so its key
  // stays 0 and is not read.
  enum Kind { kPress, kRelease, kFocusLost } kind;
  unsigned key = 0;
  bool fresh = false;  // kPress
};

// The expected answer travels with the press, so a sequence and its results stay in step.
KeyEvent Press(unsigned key, bool fresh) { return {KeyEvent::kPress, key, fresh}; }
KeyEvent Release(unsigned key) { return {KeyEvent::kRelease, key}; }
KeyEvent FocusLost() { return {KeyEvent::kFocusLost}; }

// The codes only have to differ from one another here.
constexpr unsigned kDown = 116, kShift = 50, kKeyA = 38;

// Holding has to be tracked per key. With kShift and then kKeyA down, a second kShift press is
// still a repeat, which remembering only the latest key would miss.
TEST(HeldKeys, OnlyAPressAfterItsReleaseIsFresh) {
  const struct {
    std::string what;
    std::vector<KeyEvent> events;
  } cases[] = {
      {"a tap", {Press(kDown, true), Release(kDown)}},
      {"a held key: the first press only",
       {Press(kDown, true), Press(kDown, false), Press(kDown, false), Press(kDown, false), Release(kDown)}},
      {"taps one after another, each fresh",
       {Press(kDown, true), Release(kDown), Press(kDown, true), Release(kDown), Press(kDown, true)}},
      {"another key pressed while one is held is fresh, and the held one goes on repeating",
       {Press(kShift, true), Press(kKeyA, true), Press(kKeyA, false), Press(kShift, false), Release(kKeyA),
        Press(kKeyA, true)}},
      {"a release of another key does not end the repeats",
       {Press(kDown, true), Press(kKeyA, true), Release(kKeyA), Press(kDown, false)}},
      {"a release that went elsewhere: focus lost, the next press is fresh",
       {Press(kDown, true), FocusLost(), Press(kDown, true), Press(kDown, false)}},
      {"a release without a press first changes nothing", {Release(kDown), Press(kDown, true)}},
  };
  for (const auto& c : cases) {
    // A new tracker for each case, or a key left down at the end of one would make the next case's
    // first press a repeat.
    HeldKeys keys;
    for (std::size_t i = 0; i < c.events.size(); ++i) {
      const KeyEvent& event = c.events[i];
      switch (event.kind) {
        case KeyEvent::kPress:
          // Pressed both answers and records the key as down, so it must run exactly once for each
          // press event.
          EXPECT_EQ(keys.Pressed(event.key), event.fresh) << c.what << ", event " << i + 1;
          break;
        case KeyEvent::kRelease:
          keys.Released(event.key);
          break;
        case KeyEvent::kFocusLost:
          keys.ForgetAll();
          break;
      }
    }
  }
}

}  // namespace
}  // namespace quorvel
