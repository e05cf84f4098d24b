// The bit fields of the VGA's registers by name, for a person reading the
// register files (the inspectors, and the port trace's lines): which bits of
// a register mean what.
#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace pc::vga {

struct RegisterField {
    const char* name;
    uint8_t mask; // its bits in the register; a field of bits apart reads as they stand
};

enum class RegisterFile { misc_output, sequencer, graphics, crtc, attribute };

// The fields of register `index` of `file` (the miscellaneous output has one
// register, index 0), from bit 0 up; empty for an index the file does not
// have.
std::span<const RegisterField> register_fields(RegisterFile file, unsigned index);

// Every file's fields as one JSON object: { "misc_output": [[{"name", "mask"}, ...]],
// "sequencer": [...one list per index...], "graphics", "crtc", "attribute" }.
std::string register_fields_json();

} // namespace pc::vga
