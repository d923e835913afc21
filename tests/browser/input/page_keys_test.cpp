/*
 * Checks which browser command, if any, a key or mouse button stands for. CommandForKey is asked
 * about the same key at two stages, before the page gets it and after the page has left it unused,
 * and the tables pin down the answer at both. The small helpers build a KeyPress from a symbol and
 * its modifiers, and PrintTo makes a failed comparison show the command's name.
 */
#include "browser/input/page_keys.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace quorvel {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// PageCommand itself; inside the unnamed namespace below it would not be found. The names are
// indexed by the enum's value and must keep its order, with an entry for each command, or a
// failure prints the wrong name or reads past the table.
void PrintTo(PageCommand command, std::ostream* out) {
  static const char* const kNames[] = {"None",   "Back",    "Forward",   "Reload", "Stop",
                                       "ZoomIn", "ZoomOut", "ZoomReset", "Find"};
  *out << kNames[static_cast<int>(command)];
}

namespace {

using C = PageCommand;
namespace k = keysym;

// The flags after the symbol are Ctrl, Alt and Shift, in that order; the cases with two modifiers
// that have no helper spell them out the same way.
KeyPress Plain(std::uint32_t symbol) { return {symbol, false, false, false}; }
KeyPress Ctrl(std::uint32_t symbol) { return {symbol, true, false, false}; }
// The symbol is passed as the keyboard gives it with Shift down, so callers name kUpperR or kPlus,
// not the unshifted symbol.
KeyPress CtrlShift(std::uint32_t symbol) { return {symbol, true, false, true}; }
KeyPress Alt(std::uint32_t symbol) { return {symbol, false, true, false}; }
KeyPress Shift(std::uint32_t symbol) { return {symbol, false, false, true}; }

// At most one of the two commands is set in each case. A key that acted at both stages could run
// its command twice for one press, as Alt+Left would by going back two pages.
struct KeyCase {
  const char* what;
  KeyPress key;
  PageCommand before_page;   // taken from the page
  PageCommand left_by_page;  // when the page has not used the key
};

// Modifiers must match, not merely be present: Alt+Left goes back, but adding Ctrl or Shift gives
// None at both stages. Letters come in both cases because Caps Lock changes the symbol without
// setting the Shift flag, so Ctrl with kUpperR still reloads.
TEST(CommandForKey, BrowserKeysAndTheStageTheyAreTakenAt) {
  const std::vector<KeyCase> cases = {
      // Back and forward with Alt and the arrows: taken before the page, where a text field would
      // move its caret with them.
      {"Alt+Left", Alt(k::kLeft), C::Back, C::None},
      {"Alt+keypad Left", Alt(k::kKeypadLeft), C::Back, C::None},
      {"Alt+Right", Alt(k::kRight), C::Forward, C::None},
      {"Alt+keypad Right", Alt(k::kKeypadRight), C::Forward, C::None},
      {"browser Back key", Plain(k::kBrowserBack), C::Back, C::None},
      {"browser Forward key", Plain(k::kBrowserForward), C::Forward, C::None},
      {"Left alone scrolls or moves the caret", Plain(k::kLeft), C::None, C::None},
      {"Ctrl+Left moves by words", Ctrl(k::kLeft), C::None, C::None},
      {"Ctrl+Alt+Left switches desktops", {k::kLeft, true, true, false}, C::None, C::None},
      {"Shift+Alt+Left selects", {k::kLeft, false, true, true}, C::None, C::None},
      {"Ctrl+Alt+Right switches desktops", {k::kRight, true, true, false}, C::None, C::None},
      {"Shift+Alt+Right selects", {k::kRight, false, true, true}, C::None, C::None},
      {"Ctrl+Alt+keypad Left", {k::kKeypadLeft, true, true, false}, C::None, C::None},
      {"Shift+Alt+keypad Right", {k::kKeypadRight, false, true, true}, C::None, C::None},
      // Backspace: only a Backspace the page left unhandled (outside a text field) goes back.
      {"Backspace", Plain(k::kBackSpace), C::None, C::Back},
      {"Shift+Backspace", Shift(k::kBackSpace), C::None, C::Forward},
      {"Ctrl+Backspace deletes a word", Ctrl(k::kBackSpace), C::None, C::None},
      {"Alt+Backspace", Alt(k::kBackSpace), C::None, C::None},
      // Reload and stop.
      {"F5", Plain(k::kF5), C::None, C::Reload},
      {"Ctrl+F5", Ctrl(k::kF5), C::None, C::Reload},
      {"Alt+F5", Alt(k::kF5), C::None, C::None},
      {"Ctrl+R", Ctrl(k::kLowerR), C::None, C::Reload},
      {"Ctrl+R with Caps Lock", Ctrl(k::kUpperR), C::None, C::Reload},
      {"Ctrl+Shift+R", CtrlShift(k::kUpperR), C::None, C::Reload},
      {"R alone is typing", Plain(k::kLowerR), C::None, C::None},
      {"browser Reload key", Plain(k::kBrowserReload), C::None, C::Reload},
      {"Escape", Plain(k::kEscape), C::None, C::Stop},
      {"browser Stop key", Plain(k::kBrowserStop), C::None, C::Stop},
      {"Ctrl+Escape", Ctrl(k::kEscape), C::None, C::None},
      // Zoom: Ctrl and plus, equals (plus without Shift), keypad plus; minus; zero.
      {"Ctrl+plus", CtrlShift(k::kPlus), C::None, C::ZoomIn},
      {"Ctrl+equals", Ctrl(k::kEqual), C::None, C::ZoomIn},
      {"Ctrl+keypad plus", Ctrl(k::kKeypadAdd), C::None, C::ZoomIn},
      {"Ctrl+minus", Ctrl(k::kMinus), C::None, C::ZoomOut},
      {"Ctrl+underscore", CtrlShift(k::kUnderscore), C::None, C::ZoomOut},
      {"Ctrl+keypad minus", Ctrl(k::kKeypadSubtract), C::None, C::ZoomOut},
      {"Ctrl+0", Ctrl(k::kDigit0), C::None, C::ZoomReset},
      {"Ctrl+keypad 0", Ctrl(k::kKeypad0), C::None, C::ZoomReset},
      {"plus alone is typing", Plain(k::kPlus), C::None, C::None},
      {"keypad plus alone is typing", Plain(k::kKeypadAdd), C::None, C::None},
      {"Ctrl+Alt+plus is another key", {k::kPlus, true, true, false}, C::None, C::None},
      // Find.
      {"Ctrl+F", Ctrl(k::kLowerF), C::None, C::Find},
      {"Ctrl+F with Caps Lock", Ctrl(k::kUpperF), C::None, C::Find},
      {"F alone is typing", Plain(k::kLowerF), C::None, C::None},
      {"Alt+F", Alt(k::kLowerF), C::None, C::None},
      // Keys a browser leaves to the page.
      {"Ctrl+C", Ctrl(0x63), C::None, C::None},
      {"Enter", Plain(0xff0d), C::None, C::None},
      {"F6", Plain(0xffc3), C::None, C::None},
  };
  // Both stages are checked for each key, so a command taken too early fails as surely as one that
  // is missing.
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CommandForKey(c.key, KeyStage::BeforePage), c.before_page);
    EXPECT_EQ(CommandForKey(c.key, KeyStage::LeftByPage), c.left_by_page);
  }
}

// The neighbours 7 and 10 are listed to show that the range stops at 8 and 9.
TEST(CommandForButton, SideButtonsGoBackAndForward) {
  const std::vector<std::pair<unsigned, PageCommand>> cases = {
      {1, C::None}, {2, C::None}, {3, C::None}, {4, C::None},    {5, C::None},
      {6, C::None}, {7, C::None}, {8, C::Back}, {9, C::Forward}, {10, C::None},
  };
  for (const auto& [button, command] : cases) EXPECT_EQ(CommandForButton(button), command) << button;
}

}  // namespace
}  // namespace quorvel
