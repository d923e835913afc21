/*
 * Turns a key press or a mouse button into a browser command through fixed switches, keeping
 * nothing between calls. CommandForKey picks one of two tables by the stage; they share no key, so
 * a view must ask at both stages to offer all the commands. What a table does not name, or names
 * with other modifiers, comes back as None.
 */
#include "browser/input/page_keys.h"

namespace quorvel {
namespace {

PageCommand BeforePageCommand(const KeyPress& key) {
  switch (key.symbol) {
    case keysym::kBrowserBack:
      return PageCommand::Back;
    case keysym::kBrowserForward:
      return PageCommand::Forward;
    case keysym::kLeft:
    case keysym::kKeypadLeft:
      // Alt has to be held alone: Ctrl+Alt+Left and Alt+Shift+Left are None here and go on to the
      // page.
      return key.alt && !key.ctrl && !key.shift ? PageCommand::Back : PageCommand::None;
    case keysym::kRight:
    case keysym::kKeypadRight:
      return key.alt && !key.ctrl && !key.shift ? PageCommand::Forward : PageCommand::None;
    default:
      return PageCommand::None;
  }
}

// Shortcuts with Ctrl: Shift does not matter (Ctrl+plus is Shift and equals on most layouts), Alt
// makes another key (AltGr layouts report Ctrl+Alt).
PageCommand CtrlCommand(std::uint32_t symbol) {
  switch (symbol) {
    case keysym::kPlus:
    case keysym::kEqual:
    case keysym::kKeypadAdd:
      return PageCommand::ZoomIn;
    case keysym::kMinus:
    case keysym::kUnderscore:
    case keysym::kKeypadSubtract:
      return PageCommand::ZoomOut;
    case keysym::kDigit0:
    case keysym::kKeypad0:
      return PageCommand::ZoomReset;
    // Shift or Caps Lock changes the symbol, so both cases are listed.
    case keysym::kLowerF:
    case keysym::kUpperF:
      return PageCommand::Find;
    case keysym::kLowerR:
    case keysym::kUpperR:
    case keysym::kF5:
      return PageCommand::Reload;
    default:
      return PageCommand::None;
  }
}

PageCommand LeftByPageCommand(const KeyPress& key) {
  // Ctrl is tested first, so the plain keys below never see it: Ctrl+F5 reloads through
  // CtrlCommand, while Ctrl+Backspace is None and does not go back.
  if (key.ctrl) return key.alt ? PageCommand::None : CtrlCommand(key.symbol);
  if (key.alt) return PageCommand::None;
  switch (key.symbol) {
    case keysym::kBackSpace:
      return key.shift ? PageCommand::Forward : PageCommand::Back;
    case keysym::kF5:
    case keysym::kBrowserReload:
      return PageCommand::Reload;
    case keysym::kEscape:
    case keysym::kBrowserStop:
      return key.shift ? PageCommand::None : PageCommand::Stop;
    default:
      return PageCommand::None;
  }
}

}  // namespace

PageCommand CommandForKey(const KeyPress& key, KeyStage stage) {
  return stage == KeyStage::BeforePage ? BeforePageCommand(key) : LeftByPageCommand(key);
}

PageCommand CommandForButton(unsigned button) {
  switch (button) {
    case 8:
      return PageCommand::Back;
    case 9:
      return PageCommand::Forward;
    default:
      return PageCommand::None;
  }
}

}  // namespace quorvel
