// Host keys, by their place on the keyboard (SDL scan codes, whatever the
// layout), to the keys of the virtual PC's keyboard.
#pragma once
#include <SDL_scancode.h>
#include <optional>

#include "pc/devices/keyboard.h"

namespace pc {

// The key at that place, or nothing for keys a PC keyboard of the time did
// not have (media keys and the like).
std::optional<Key> key_for(SDL_Scancode code);

} // namespace pc
