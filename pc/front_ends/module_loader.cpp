#include "pc/front_ends/module_loader.h"

#include <cstring>
#include <dlfcn.h>
#include <map>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "pc/core/printable.h"
#include "pc/core/stop.h"
#include "pc/front_ends/module_places.h"

namespace pc {

namespace {

// A path or a loader's message, as a report shows text from outside: it may
// hold anything a file name can.
std::string shown(std::string_view text) {
    return printable(text, shown_value_length);
}

std::string listed(const std::vector<std::string>& files) {
    std::string list;
    for (const std::string& f : files) list += (list.empty() ? "" : ", ") + shown(f);
    return list;
}

struct Found {
    void* entry = nullptr;
    std::string failure;
};

// A module that is there but cannot be loaded, or is of another build, is
// passed over for the next, and said if none fits. Never unloaded: the
// window's SDL has its exit handler in it, and the encoders' threads may
// still be winding down as the process ends.
Found look_for(const ModuleKind& kind) {
    const ModulePlaces places = module_places(kind.file, kind.setting);
    const std::string module_name = std::string("the ") + kind.what + " module ";
    std::string why;
    for (const std::string& path : places.files) {
        if (access(path.c_str(), F_OK) != 0) continue;
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            // The loader names the file itself when the file is at fault,
            // not when a library it needs is missing.
            const std::string loader = dlerror();
            if (why.empty())
                why =
                    module_name + (loader.rfind(path, 0) == 0
                                       ? shown(loader)
                                       : shown(path) + " cannot be loaded (" + shown(loader) + ")");
            continue;
        }
        const auto* abi = static_cast<const char* const*>(dlsym(module, kind.abi_symbol));
        void* entry = nullptr;
        if (abi && std::strcmp(*abi, kind.abi) == 0) entry = dlsym(module, kind.entry_symbol);
        if (entry) return {entry, {}};
        if (why.empty())
            why = module_name + shown(path) +
                  (abi ? " is of another build (" + shown(*abi) + ", not " + kind.abi + ")"
                       : std::string(" is of no build of korvel's"));
        dlclose(module);
    }
    if (why.empty())
        why = places.named ? quoted_setting(kind.setting, places.files[0]) + ": no such file"
                           : std::string("no ") + kind.what + " module at " + listed(places.files) +
                                 "; " + kind.setting + " names another file";
    return {nullptr, why};
}

} // namespace

void* module_entry(const ModuleKind& kind, std::string& error) {
    // Looked for on the program's thread, or the encoder's start: the
    // machine is single-threaded where it loads.
    static std::map<std::string, Found> found;
    auto at = found.find(kind.file);
    if (at == found.end()) at = found.emplace(kind.file, look_for(kind)).first;
    if (!at->second.entry) error = at->second.failure;
    return at->second.entry;
}

} // namespace pc
