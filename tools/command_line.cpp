/*
 * Sorts a tool's words into options and operands, and turns results into exit statuses. Words are
 * taken in order, so the first --help, --version or unknown option settles the run before the body
 * is called.
 */
#include "tools/command_line.h"

#include <cstdio>
#include <cstring>

#include "tools/output_file.h"

#ifndef KORVEL_VERSION
#define KORVEL_VERSION "1.1.0"
#endif

namespace command_line {

int run(const Tool& tool, int argc, char** argv,
        const std::function<int(const std::vector<std::string>& operands)>& body) {
    std::vector<std::string> operands;
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // An empty word counts as an operand, so the body has to deal with it; a lone "-" is
        // refused.
        if (options_ended || word.empty() || word[0] != '-') {
            operands.push_back(word);
        } else if (word == "--") {
            options_ended = true;
        } else if (word == "--help") {
            std::printf("%s\n%s", tool.usage.c_str(), tool.help.c_str());
            // Output is buffered, so a failed write may show only at the flush.
            return std::fflush(stdout) == 0 ? 0 : 1;
        } else if (word == "--version") {
            std::printf("korvel-%s %s\n", tool.name.c_str(), KORVEL_VERSION);
            return std::fflush(stdout) == 0 ? 0 : 1;
        } else {
            return refuse(tool);
        }
    }
    return body(operands);
}

int refuse(const Tool& tool) {
    std::fprintf(stderr, "%s\n", tool.usage.c_str());
    return 2;
}

int write_output(const Tool& tool, const std::string& path, const void* data, size_t size) {
    const int error = output_file::write(path, data, size);
    if (error == 0) return 0;
    std::fprintf(stderr, "%s: cannot write %s: %s\n", tool.name.c_str(), path.c_str(),
                 std::strerror(error));
    return 1;
}

} // namespace command_line
