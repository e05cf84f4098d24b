// memory_floor
//
// The floor the memory figures are set against in the same run: a program
// on the same C++ runtime as the demos (its libraries mapped as a demo maps
// them) that writes and reads as much memory as the adapter has, 256 KiB,
// and ends. What it keeps resident no program of the machine can go below.
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

int main() {
    std::vector<uint8_t> video_memory(256 * 1024);
    std::iota(video_memory.begin(), video_memory.end(), uint8_t(0));
    const unsigned sum = std::accumulate(video_memory.begin(), video_memory.end(), 0u);
    // Used, so that neither the memory nor the runtime's output is left out.
    const std::string line = "memory_floor: " + std::to_string(sum & 1) + "\n";
    std::fputs(line.c_str(), sum == 1 ? stdout : stderr);
    return 0;
}
