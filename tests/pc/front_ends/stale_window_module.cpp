// A window module of another build, as an older install leaves one behind:
// its build is not the machine's, and its entry must never run.
#include <string>

extern "C" [[gnu::visibility("default")]] const char* const korvel_window_abi = "0.9.0 GNU 1.0";

extern "C" [[gnu::visibility("default")]] void*
korvel_window_open(const char*, const void*, const void*, std::string* error) {
    *error = "the entry of a module of another build ran";
    return nullptr;
}
