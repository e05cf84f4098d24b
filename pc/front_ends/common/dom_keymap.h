// Keys of a web page's keyboard events, by their place on the keyboard (the
// event's `code`, whatever the layout), to the keys of the virtual PC's
// keyboard.
#pragma once
#include <optional>
#include <string_view>

#include "pc/devices/keyboard.h"

namespace pc {

// The key at that place, or nothing for keys a PC keyboard of the time did
// not have (media keys, the keys of other countries' keyboards and the like).
std::optional<Key> key_for_dom_code(std::string_view code);

} // namespace pc
