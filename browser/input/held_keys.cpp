/*
 * Tells new presses from repeats by whether inserting the key changes the set.
 */
#include "browser/input/held_keys.h"

namespace quorvel {

bool HeldKeys::Pressed(unsigned key) { return down_.insert(key).second; }

void HeldKeys::Released(unsigned key) { down_.erase(key); }

void HeldKeys::ForgetAll() { down_.clear(); }

}  // namespace quorvel
