/*
 * Writes the inspector's view of chosen frames to disk, as one JSON file and four plane pictures
 * per frame. with_inspection wraps the front end in a tap, which starts an Inspection at the first
 * graphics mode and writes a snapshot when a selected frame is taken. Errors travel up as text
 * until the tap stops the run with them.
 */
#include "pc/front_ends/vga_snapshot_files.h"
#include "pc/front_ends/frame_tap.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pc/core/stop.h"
#include "pc/front_ends/capture.h"
#include "pc/machine/machine.h"

namespace pc {

namespace {

std::string frame_name(uint32_t frame, const char* suffix) {
    char name[48];
    // The longest name made here, ten digits with a plane suffix, needs 28 bytes; a longer suffix
    // must still fit in 48, or snprintf cuts it.
    std::snprintf(name, sizeof name, "frame_%06u%s", frame, suffix);
    return name;
}

std::string move_into_place(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return {};
    // The message is built before the remove below, which may change errno.
    std::string problem = "cannot rename " + from + " to " + to + ": " + std::strerror(errno);
    std::remove(from.c_str());
    return problem;
}

std::string write_text(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return "cannot create " + path + ": " + std::strerror(errno);
    bool written =
        std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
    int saved = errno;
    bool closed = std::fclose(file) == 0;
    if (!written || !closed) return "cannot write " + path + ": " + std::strerror(saved);
    return {};
}

class InspectFiles final : public FrameTap {
  public:
    InspectFiles(std::unique_ptr<FrontEnd> shown, std::string dir, std::vector<FrameRange> frames)
        : FrameTap(std::move(shown)), dir_(std::move(dir)) {
        selection_.capture_frames = std::move(frames);
    }

    // A later graphics mode keeps the same Inspection, so the watch runs on across mode changes.
    void graphics_mode_started(Machine& m) override {
        // Watching from the first graphics mode, when frames start counting.
        if (!inspection_) inspection_ = std::make_unique<Inspection>(m);
        FrameTap::graphics_mode_started(m);
    }

  protected:
    bool takes(uint32_t number) const override {
        // The null check guards write(), which uses inspection_ unchecked.
        return inspection_ && selection_.captures(number);
    }
    // The frame itself is ignored: the files come from the Inspection's snapshot.
    void take(Machine& m, const Frame&) override { write(m); }

  private:
    void write(Machine& m) const {
        std::string problem = write_snapshot_files(dir_, inspection_->snapshot());
        if (problem.empty()) return;
        m.audit_at_exit = false;
        stop_with_setting_error("KORVEL_INSPECT: " + problem);
    }

    std::string dir_;
    Settings selection_; // only its frame list
    std::unique_ptr<Inspection> inspection_;
};

} // namespace

std::string write_snapshot_files(const std::string& dir, const VgaSnapshot& s) {
    const std::string json = dir + "/" + frame_name(s.frame, ".json");
    // The temporary lies in the same directory, so the rename stays within one file system.
    const std::string json_temporary = dir + "/." + frame_name(s.frame, ".json.part");
    std::string problem = write_text(json_temporary, snapshot_json(s));
    if (problem.empty()) problem = move_into_place(json_temporary, json);
    if (!problem.empty()) return problem;

    const uint32_t width = s.plane_row_bytes, height = s.plane_rows();
    // One buffer serves all four planes. Width times height must be at least Vga::plane_size, or
    // the copy overruns it; bytes beyond the plane stay 0.
    std::vector<uint8_t> picture(size_t(width) * height, 0);
    for (int p = 0; p < 4; ++p) {
        std::memcpy(picture.data(), s.plane(p), Vga::plane_size);
        const std::string suffix = "_plane" + std::to_string(p) + ".png";
        const std::string png = dir + "/" + frame_name(s.frame, suffix.c_str());
        problem = write_indexed_png(png, width, height, picture.data(), s.dac, std::nullopt);
        if (!problem.empty()) return problem;
    }
    return {};
}

std::unique_ptr<FrontEnd> with_inspection(std::unique_ptr<FrontEnd> shown, const Settings& s) {
    if (!s.inspect_dir) return shown;
    require_writable_dir("KORVEL_INSPECT", *s.inspect_dir);
    // The directory and frame list are copied, so the settings need not outlive the wrapper.
    return std::make_unique<InspectFiles>(std::move(shown), *s.inspect_dir, s.capture_frames);
}

} // namespace pc
