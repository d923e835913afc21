#pragma once

#include <set>

namespace quorvel {

// Which keys are down, to tell a key the user pressed from the presses a held key repeats. The
// toolkit's key events carry no repeat flag: a press of a key that is already down, with no release
// between, is a repeat. Keys are known by their hardware code, which Shift and the layout leave alone.
class HeldKeys {
 public:
  // A press of `key`; returns whether the user pressed it anew (false for a repeat).
  bool Pressed(unsigned key);
  void Released(unsigned key);
  // The view lost the keyboard: the releases go elsewhere, so every key counts as up again.
  void ForgetAll();

 private:
  std::set<unsigned> down_;
};

}  // namespace quorvel
