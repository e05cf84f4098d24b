// The reference (docs/reference.md) as tests read it, to check that what it
// says is what the code does.
#pragma once
#include <fstream>
#include <sstream>
#include <string>

namespace test {

// The reference with every run of white space made one space, so that a
// sentence reads the same wherever its lines were broken.
inline std::string reference_text() {
    std::ifstream in(KORVEL_SOURCE_DIR "/docs/reference.md");
    std::ostringstream text;
    text << in.rdbuf();
    std::string flat;
    for (char c : text.str()) {
        const bool space = c == ' ' || c == '\n' || c == '\t';
        if (!space)
            flat += c;
        else if (!flat.empty() && flat.back() != ' ')
            flat += ' ';
    }
    return flat;
}

} // namespace test
