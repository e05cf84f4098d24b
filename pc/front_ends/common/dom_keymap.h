// Keys of a web page's keyboard events, by their place on the keyboard (the
// event's `code`, whatever the layout), to the keys of the virtual PC's
// keyboard.
#pragma once
#include <optional>
#include <span>
#include <string_view>

#include "pc/devices/keyboard.h"

namespace pc {

// The key at that place, or nothing for keys a PC keyboard of the time did
// not have (media keys, the keys of other countries' keyboards and the like).
std::optional<Key> key_for_dom_code(std::string_view code);

// One key of the map: the page's name for the place, and the PC's key there.
struct DomKey {
    std::string_view code;
    Key key;
};
// The whole map, for the page's module of the machine's codes, written from
// it at build time (web/host_tools/page_codes.cpp).
std::span<const DomKey> dom_keys();

} // namespace pc
