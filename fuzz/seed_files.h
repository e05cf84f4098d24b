// Writing a fuzz target's seed corpus: each seed a file in the directory
// the seed program is given.
#pragma once
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace fuzz {

using Bytes = std::vector<uint8_t>;

// The first `length` bytes of a seed (all of it when it is shorter): a file
// cut short.
inline Bytes cut(Bytes b, size_t length) {
    b.resize(length < b.size() ? length : b.size());
    return b;
}

// 0 when every seed is written; otherwise 1, after a line naming the file.
inline int write_seeds(const char* program, const char* dir,
                       const std::vector<std::pair<std::string, Bytes>>& seeds) {
    for (const auto& [name, bytes] : seeds) {
        const std::string path = std::string(dir) + "/" + name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        const bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        if (!f || std::fclose(f) != 0 || !ok) {
            std::fprintf(stderr, "%s: cannot write %s: %s\n", program, path.c_str(),
                         std::strerror(errno));
            return 1;
        }
    }
    return 0;
}

} // namespace fuzz
