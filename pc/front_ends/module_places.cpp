#include "pc/front_ends/module_places.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <link.h>
#include <sys/auxv.h>

// From an installed program's folder to the installed modules', computed
// from the install directories when the build is configured: relative, so
// that a moved tree still finds its own module, or absolute where an install
// directory was given as one.
#ifndef KORVEL_MODULE_FROM_BINDIR
#define KORVEL_MODULE_FROM_BINDIR "../lib/korvel"
#endif
#ifndef KORVEL_MODULE_FROM_PROGRAM_DIR
#define KORVEL_MODULE_FROM_PROGRAM_DIR "../../lib/korvel"
#endif
#ifndef KORVEL_MODULE_FROM_LIBDIR
#define KORVEL_MODULE_FROM_LIBDIR "korvel"
#endif

namespace pc {

namespace {

std::string real_path(const char* path) {
    char resolved[PATH_MAX];
    return realpath(path, resolved) ? std::string(resolved) : std::string();
}

std::string folder_of(const std::string& file) {
    return file.substr(0, file.rfind('/'));
}

// The real folder of the shared library this code is in, or empty when it
// is in the program itself (a static korvel).
std::string real_library_dir() {
    static const char here = 0;
    Dl_info code{}, program{};
    const auto* program_headers = reinterpret_cast<const void*>(getauxval(AT_PHDR));
    if (!dladdr(&here, &code) || !code.dli_fname || !dladdr(program_headers, &program) ||
        code.dli_fbase == program.dli_fbase)
        return {};
    std::string file = real_path(code.dli_fname);
    return file.empty() ? file : folder_of(file);
}

// Reads `count` records of T at `offset` of the file; false if it is shorter.
template <class T> bool read_at(std::ifstream& in, uint64_t offset, T* out, size_t count) {
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(sizeof(T) * count));
    return in.good();
}

// The run path the ELF file was linked with (DT_RUNPATH, else DT_RPATH), as
// written, or empty. Read from the file, where the string table's address
// is the linker's and not moved by the loader.
std::string run_path_of(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    ElfW(Ehdr) header;
    if (!read_at(in, 0, &header, 1) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) ||
        header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0)
        return {};
    std::vector<ElfW(Phdr)> segments(header.e_phnum);
    if (!read_at(in, header.e_phoff, segments.data(), segments.size())) return {};
    auto dynamic = std::find_if(segments.begin(), segments.end(),
                                [](const ElfW(Phdr) & s) { return s.p_type == PT_DYNAMIC; });
    if (dynamic == segments.end()) return {};
    std::vector<ElfW(Dyn)> entries(dynamic->p_filesz / sizeof(ElfW(Dyn)));
    if (!read_at(in, dynamic->p_offset, entries.data(), entries.size())) return {};
    uint64_t strings = 0, run_path = 0, old_run_path = 0, strings_size = 0;
    bool has_run_path = false, has_old_run_path = false;
    for (const ElfW(Dyn) & e : entries) {
        if (e.d_tag == DT_NULL) break;
        if (e.d_tag == DT_STRTAB) strings = e.d_un.d_ptr;
        if (e.d_tag == DT_STRSZ) strings_size = e.d_un.d_val;
        if (e.d_tag == DT_RUNPATH) run_path = e.d_un.d_val, has_run_path = true;
        if (e.d_tag == DT_RPATH) old_run_path = e.d_un.d_val, has_old_run_path = true;
    }
    if (!has_run_path && !has_old_run_path) return {};
    const uint64_t offset = has_run_path ? run_path : old_run_path;
    if (offset >= strings_size) return {};
    // The string table's address, as the file's offset of the segment that
    // loads it.
    for (const ElfW(Phdr) & s : segments) {
        if (s.p_type != PT_LOAD || strings < s.p_vaddr || strings >= s.p_vaddr + s.p_filesz)
            continue;
        const uint64_t length = std::min<uint64_t>(strings_size - offset, 65536);
        std::string text(length, '\0');
        if (!read_at(in, s.p_offset + (strings - s.p_vaddr) + offset, text.data(), length))
            return {};
        return text.substr(0, text.find('\0'));
    }
    return {};
}

// The folders of a run path, with $ORIGIN as the loader reads it: the real
// folder of the program. Empty entries (the current directory, to the
// loader) are left out: a module is never taken from wherever the program
// happens to be started.
std::vector<std::string> run_path_folders(const std::string& run_path, const std::string& origin) {
    std::vector<std::string> folders;
    size_t start = 0;
    while (start <= run_path.size()) {
        size_t end = run_path.find(':', start);
        if (end == std::string::npos) end = run_path.size();
        std::string folder = run_path.substr(start, end - start);
        for (const char* token : {"${ORIGIN}", "$ORIGIN"})
            for (size_t at = 0; (at = folder.find(token, at)) != std::string::npos;
                 at += origin.size())
                folder.replace(at, std::strlen(token), origin);
        if (!folder.empty()) folders.push_back(folder);
        start = end + 1;
    }
    return folders;
}

// `to` from `from`, or `to` itself when it is absolute; lexically tidied,
// which is sound for a `from` that realpath gave.
std::string place(const std::string& from, const char* to, const char* file) {
    const std::filesystem::path p = *to == '/' ? std::string(to) : from + "/" + to;
    return (p.lexically_normal() / file).string();
}

} // namespace

ModulePlaces module_places(const char* file, const char* setting) {
    ModulePlaces places;
    if (const char* v = std::getenv(setting); v && *v) {
        places.files = {v};
        places.named = true;
        return places;
    }
    std::vector<std::string>& files = places.files;
    const std::string program = real_path("/proc/self/exe");
    if (!program.empty()) {
        const std::string dir = folder_of(program);
        files.push_back(place(dir, ".", file));
        files.push_back(place(dir, KORVEL_MODULE_FROM_BINDIR, file));
        files.push_back(place(dir, KORVEL_MODULE_FROM_PROGRAM_DIR, file));
    }
    if (const std::string library = real_library_dir(); !library.empty())
        files.push_back(place(library, KORVEL_MODULE_FROM_LIBDIR, file));
    if (!program.empty())
        for (const std::string& folder : run_path_folders(run_path_of(program), folder_of(program)))
            files.push_back(folder + "/" + file);
    std::vector<std::string> unique;
    for (const std::string& f : files)
        if (std::find(unique.begin(), unique.end(), f) == unique.end()) unique.push_back(f);
    files = std::move(unique);
    return places;
}

} // namespace pc
