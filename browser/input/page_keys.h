#pragma once

#include <cstdint>

namespace quorvel {

// What a key, a mouse button or the wheel asks of a browser view.
enum class PageCommand { None, Back, Forward, Reload, Stop, ZoomIn, ZoomOut, ZoomReset, Find };

// Key symbols as the X server names them (keysymdef.h); the view reports keys by these numbers.
namespace keysym {
constexpr std::uint32_t kBackSpace = 0xff08;
constexpr std::uint32_t kEscape = 0xff1b;
constexpr std::uint32_t kLeft = 0xff51;
constexpr std::uint32_t kRight = 0xff53;
constexpr std::uint32_t kKeypadLeft = 0xff96;
constexpr std::uint32_t kKeypadRight = 0xff98;
constexpr std::uint32_t kKeypadAdd = 0xffab;
constexpr std::uint32_t kKeypadSubtract = 0xffad;
constexpr std::uint32_t kKeypad0 = 0xffb0;
constexpr std::uint32_t kF5 = 0xffc2;
constexpr std::uint32_t kPlus = 0x2b;
constexpr std::uint32_t kMinus = 0x2d;
constexpr std::uint32_t kDigit0 = 0x30;
constexpr std::uint32_t kEqual = 0x3d;
constexpr std::uint32_t kUnderscore = 0x5f;
constexpr std::uint32_t kUpperF = 0x46;
constexpr std::uint32_t kUpperR = 0x52;
constexpr std::uint32_t kLowerF = 0x66;
constexpr std::uint32_t kLowerR = 0x72;
// The browser keys of multimedia keyboards.
constexpr std::uint32_t kBrowserBack = 0x1008ff26;
constexpr std::uint32_t kBrowserForward = 0x1008ff27;
constexpr std::uint32_t kBrowserStop = 0x1008ff28;
constexpr std::uint32_t kBrowserReload = 0x1008ff73;
}  // namespace keysym

// A key press as the view receives it: the key's symbol and the modifiers held.
struct KeyPress {
  std::uint32_t symbol = 0;
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
};

// When the view looks at a key. The engine gives every key to the page first and hands back the
// keys the page left unhandled, so a text field keeps its Backspace and a page may take a shortcut
// for itself. Going back and forward with Alt and the arrows is the browser's own and is taken before
// the page sees it: a text field would use the arrow.
enum class KeyStage { BeforePage, LeftByPage };

// The command a key asks for at that stage; None lets the key go on as usual.
PageCommand CommandForKey(const KeyPress& key, KeyStage stage);

// The command a mouse button asks for, taken before the page sees the press: the side buttons of a
// mouse (8 and 9) go back and forward.
PageCommand CommandForButton(unsigned button);

}  // namespace quorvel
