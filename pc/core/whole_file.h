// A file that appears under its name only whole. It is written as a
// temporary file in the directory it goes to and then given its name, so
// that no reader, and nothing a killed or failed run leaves, is ever a
// cut-off file under that name.
//
// The temporary has no name at all where the filesystem allows (O_TMPFILE):
// a run killed while writing it leaves nothing, and there is nothing for the
// next run to clean up. Elsewhere it is ".NAME.korvel.part" beside the file:
// hidden, recognisably the machine's, and made anew by the next run that
// writes NAME.
#pragma once
#include <cstddef>
#include <string>

namespace pc {

class WholeFile {
  public:
    WholeFile() = default;
    ~WholeFile() { discard(); }
    WholeFile(WholeFile&& other) noexcept { *this = std::move(other); }
    WholeFile& operator=(WholeFile&& other) noexcept;
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // Makes the temporary of `path`. False, with why in `error` ("cannot
    // create PATH: reason"), when the directory cannot take it.
    bool open(const std::string& path, std::string& error);
    bool is_open() const { return fd_ >= 0; }
    // The temporary's descriptor, to write to (and, once it is in place,
    // the file's).
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }

    // Writes all of `size` bytes at the end, through short writes. False,
    // with errno set, when they cannot all be written.
    bool write(const void* data, size_t size);
    // Gives the temporary its name, replacing whatever file has it. Empty, or
    // why not ("cannot write PATH: reason"), and the temporary is then gone.
    // The descriptor stays open on the file.
    std::string place();
    bool placed() const { return placed_; }
    // Closes the descriptor; a temporary not yet placed goes with it.
    void discard();

    // Tests: the named temporary even where an unnamed one could be made.
    static inline bool named_temporaries = false;

  private:
    std::string path_;
    std::string temporary_; // the named temporary; empty when unnamed
    int fd_ = -1;
    bool placed_ = false;
};

// The hidden name a temporary of `path` has where it cannot go unnamed:
// ".NAME.korvel.part" beside it.
std::string named_temporary_of(const std::string& path);

} // namespace pc
