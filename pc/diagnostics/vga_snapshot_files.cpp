/*
 * Wraps a front end so that chosen frames leave a snapshot on disk as five files. The wrapper
 * starts watching the machine when a graphics mode begins, accepts the frames in its list and
 * writes a snapshot for each; a failure there ends the run. The writer itself only returns the
 * problem as text, so its caller decides what follows.
 */
#include "pc/diagnostics/vga_snapshot_files.h"
#include "pc/front_ends/frame_tap.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "pc/core/exit_sequence.h"
#include "pc/core/stop.h"
#include "pc/core/whole_file.h"
#include "pc/front_ends/capture.h"

namespace pc {

namespace {

// Frame 123 with the name "frame" and the suffix ".json" gives frame_000123.json. The whole text
// must fit in 63 characters: snprintf cuts what is beyond, and the suffix would go first.
std::string frame_name(const char* name, uint32_t frame, const char* suffix) {
    char text[64];
    std::snprintf(text, sizeof text, "%s_%06u%s", name, frame, suffix);
    return text;
}

// One file of a set, made whole in its temporary.
std::string make(WholeFile& file, const std::string& path, const std::string& bytes) {
    std::string problem;
    if (!file.open(path, problem)) return problem;
    if (!file.write(bytes.data(), bytes.size()))
        return "cannot write " + path + ": " + std::strerror(errno);
    return {};
}

class InspectFiles final : public FrameTap {
  public:
    InspectFiles(std::unique_ptr<FrontEnd> shown, std::string dir, std::vector<FrameRange> frames)
        : FrameTap(std::move(shown)), dir_(std::move(dir)) {
        selection_.capture_frames = std::move(frames);
    }

    void graphics_mode_started() override {
        // Watching from the first graphics mode, when frames start counting.
        if (!inspection_) inspection_ = host()->inspect();
        FrameTap::graphics_mode_started();
    }

  protected:
    bool takes(uint32_t number) const override {
        // The watch is null until the first graphics mode, so no frame is accepted before then and
        // write() can use the pointer unchecked.
        return inspection_ && selection_.captures(number);
    }
    void take(const Frame&) override { write(); }

  private:
    void write() const {
        std::string problem = write_snapshot_files(dir_, inspection_->snapshot());
        if (problem.empty()) return;
        stop_run("KORVEL_INSPECT: " + problem, lost_output_status);
    }

    std::string dir_;
    Settings selection_; // only its frame list
    std::unique_ptr<VgaWatch> inspection_;
};

} // namespace

std::string snapshot_json_name(uint32_t frame, const char* name) {
    return frame_name(name, frame, ".json");
}

std::string write_snapshot_files(const std::string& dir, const VgaSnapshot& s, const char* name) {
    // All five files are made before any is given its name, the JSON last:
    // a set whose JSON is there is whole, and one that cannot be written
    // leaves nothing.
    std::array<WholeFile, 5> files;
    std::array<std::string, 5> paths;
    const uint32_t width = s.plane_row_bytes, height = s.plane_rows();
    // Each plane is copied over the one before in this single buffer, so width times height must
    // be at least Vga::plane_size; bytes past the plane stay zero in all four pictures.
    std::vector<uint8_t> picture(size_t(width) * height, 0);
    std::string bytes;
    for (int p = 0; p < 4; ++p) {
        std::memcpy(picture.data(), s.plane(p), Vga::plane_size);
        const std::string suffix = "_plane" + std::to_string(p) + ".png";
        paths[size_t(p)] = dir + "/" + frame_name(name, s.frame, suffix.c_str());
        std::string problem =
            indexed_png_bytes(bytes, width, height, picture.data(), s.dac, std::nullopt);
        if (!problem.empty()) return "cannot write " + paths[size_t(p)] + ": " + problem;
        problem = make(files[size_t(p)], paths[size_t(p)], bytes);
        if (!problem.empty()) return problem;
    }
    // The JSON takes the last slot because the loop below names the files in index order.
    paths[4] = dir + "/" + snapshot_json_name(s.frame, name);
    if (std::string problem = make(files[4], paths[4], snapshot_json(s)); !problem.empty())
        return problem;
    for (size_t i = 0; i < files.size(); ++i) {
        std::string problem = files[i].place();
        if (problem.empty()) continue;
        // If the file at index 2 fails, planes 0 and 1 already have their names and are removed;
        // the later files have not been given theirs.
        for (size_t j = 0; j < i; ++j) ::unlink(paths[j].c_str());
        return problem;
    }
    return {};
}

std::unique_ptr<FrontEnd> with_inspection(std::unique_ptr<FrontEnd> shown, const Settings& s) {
    if (!s.inspect_dir) return shown;
    // The directory and the frame list are copied, so the settings need not outlive the wrapper.
    return std::make_unique<InspectFiles>(std::move(shown), *s.inspect_dir, s.capture_frames);
}

} // namespace pc
