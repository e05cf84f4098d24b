// The KORVEL_ names of the environment: those of the machine's settings and
// those the project's own tools and test harnesses set for themselves. A
// KORVEL_ name that is neither is a mistake (a typing error, an old name),
// which the machine reports rather than run without the setting meant.
#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace pc {

inline constexpr std::string_view setting_prefix = "KORVEL_";

// Whether `name` is a setting of the machine or a tool's variable.
bool is_known_setting_name(std::string_view name);

// The machine's setting closest to `name` by edits of single characters.
std::string nearest_setting_name(std::string_view name);

// The edits of single characters that make `a` into `b`: how near a
// mistyped name is to a known one (settings, the registers of KORVEL_BREAK).
size_t name_distance(std::string_view a, std::string_view b);

// Every setting the machine reads, for the page's module of the machine's
// names, written from it at build time (web/host_tools/page_codes.cpp).
std::span<const char* const> machine_setting_names();

} // namespace pc
