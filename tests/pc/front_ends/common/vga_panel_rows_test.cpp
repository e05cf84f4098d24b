// The window's inspector panel shows the rows of vga_panel_rows: checked
// against KORVEL_INSPECT's dump of the same frame of the same run, value for
// value (the registers, the pages, the moment, the port writes), and the
// marks of what changed and of a break's write against what the program did.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>

#include "harness/child_process.h"
#include "pc/diagnostics/vga_watch.h"
#include "pc/front_ends/common/vga_panel_rows.h"
#include "platform/vga.h"
#include "tests/support/file_contents.h"
#include "tests/support/frame_watch.h"
#include "tests/support/machine.h"
#include "tests/support/real_mode.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unchained_mode.h"

namespace {

using namespace pc::vga;

// The panel's rows as "section|name|value|changed" lines.
std::string rows_text(const std::vector<pc::InspectorSection>& view) {
    std::string text;
    for (const pc::InspectorSection& s : view)
        for (const pc::InspectorRow& r : s.rows)
            text += s.title + "|" + r.name + "|" + r.value + "|" + (r.changed ? "1" : "0") + "\n";
    return text;
}

// A program in 320 x 240 that shows page 1 for a frame, then page 0, with a
// few register writes in the frame before the one inspected. Prints that
// frame's number and then the panel's rows for it, from an inspection of its
// own, at the same retrace as KORVEL_INSPECT's.
void flip_and_show_rows() {
    test::set_unchained_320x240();
    test::put_unchained_pixel(0, 6, 3, 5);
    test::wait_for_retrace();
    test::set_start_address(uint16_t(test::unchained_page_bytes));
    pc::VgaWatch panel_source(test::machine());
    test::wait_for_retrace();
    // What the panel showed before: page 1, at the frame before.
    const pc::VgaSnapshot before = panel_source.snapshot();
    for (uint8_t planes : {0x01, 0x0F, 0x05})
        test::write_indexed(port::seq_index, seq::map_mask, planes);
    test::set_start_address(0);
    const uint32_t inspected = test::machine().frame_number() + 1;
    std::string rows;
    {
        test::FrameWatch watch(test::machine(), [&](const pc::Machine& m) {
            if (m.frame_number() == inspected)
                rows = rows_text(pc::vga_panel_rows(panel_source.snapshot(), &before, nullptr));
        });
        test::wait_for_retrace();
        test::wait_for_retrace();
    }
    std::printf("%u\n%s", inspected, rows.c_str());
    test::set_bios_mode(0x03);
}

struct Row {
    std::string value;
    bool changed = false;
};

TEST(VgaPanel, ShowsWhatTheDumpOfTheSameFrameHolds) {
    test::TempDir dir;
    auto run =
        harness::run_in_child([] { flip_and_show_rows(); },
                              {{"KORVEL_INSPECT", dir.path()}, {"KORVEL_CAPTURE_FRAMES", "1-50"}});
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream out(run.out);
    uint32_t frame = 0;
    out >> frame;
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06u.json", frame);
    const std::string json = test::read_text(dir.file(name));
    ASSERT_FALSE(json.empty()) << name;

    std::map<std::string, Row> rows;
    std::vector<std::string> log_rows;
    std::string line;
    std::getline(out, line);
    while (std::getline(out, line)) {
        std::vector<std::string> f;
        std::stringstream ls(line);
        for (std::string part; std::getline(ls, part, '|');) f.push_back(part);
        ASSERT_EQ(f.size(), 4u) << line;
        // Registers by their own name, the rest by section and name.
        rows[f[1].find('.') != std::string::npos ? f[1] : f[0] + "/" + f[1]] = {f[2], f[3] == "1"};
        if (f[0] == "Port writes of the last frame" && f[1].rfind("line ", 0) == 0)
            log_rows.push_back(f[1] + "|" + f[2]);
    }

    // Every register of every file, by the dump's names and values.
    const std::regex file("\"(sequencer|graphics|crtc|attribute)\":\\{\"registers\":\\{([^}]*)\\}");
    const std::map<std::string, std::string> prefix{
        {"sequencer", "seq."}, {"graphics", "gc."}, {"crtc", "crtc."}, {"attribute", "attr."}};
    size_t registers = 0;
    for (auto it = std::sregex_iterator(json.begin(), json.end(), file);
         it != std::sregex_iterator(); ++it) {
        const std::string members = (*it)[2];
        const std::regex member("\"([a-z_0-9]+)\":([0-9]+)");
        for (auto m = std::sregex_iterator(members.begin(), members.end(), member);
             m != std::sregex_iterator(); ++m) {
            const std::string row = prefix.at((*it)[1]) + std::string((*m)[1]);
            ASSERT_TRUE(rows.count(row)) << row << " is not shown";
            char hex[8];
            std::snprintf(hex, sizeof hex, "%02X", unsigned(std::stoul((*m)[2])));
            EXPECT_EQ(rows[row].value.substr(0, 2), hex) << row;
            ++registers;
        }
    }
    EXPECT_EQ(registers,
              size_t(seq::count) + size_t(gc::count) + size_t(crtc::count) + size_t(attr::count));

    auto dump = [&](const std::string& key) {
        std::smatch m;
        EXPECT_TRUE(std::regex_search(json, m, std::regex("\"" + key + "\":([0-9a-z]+)"))) << key;
        return m[1].str();
    };
    EXPECT_EQ(rows["Moment/frame"].value, dump("frame"));
    EXPECT_EQ(rows["Moment/beam line"].value, dump("beam_line"));
    EXPECT_EQ(rows["Pages/page bytes"].value, dump("page_bytes"));
    EXPECT_EQ(rows["Pages/displayed"].value, dump("displayed"));
    EXPECT_EQ(rows["Pages/drawn"].value, dump("drawn"));
    // Page 0 shown, page 1 before it: in 320 x 240 pages are 19200 bytes.
    EXPECT_EQ(rows["Pages/displayed"].value, "0");
    EXPECT_EQ(rows["Pages/drawn"].value, "1");
    EXPECT_EQ(rows["Pages/page bytes"].value, "19200");

    // The writes of the frame before, in order, with their ports and values;
    // each came right after the wait for the retrace, which starts at scan
    // line 490 of the 527-line frame.
    const std::regex logged("\\{\"time_ps\":[0-9]+,\"port\":([0-9]+),[^{}]*\"value\":([0-9]+)\\}");
    std::vector<std::string> dumped;
    for (auto it = std::sregex_iterator(json.begin(), json.end(), logged);
         it != std::sregex_iterator(); ++it) {
        char text[32];
        std::snprintf(text, sizeof text, "%04X|%02X", unsigned(std::stoul((*it)[1])),
                      unsigned(std::stoul((*it)[2])));
        dumped.push_back(text);
    }
    ASSERT_EQ(log_rows.size(), dumped.size());
    ASSERT_FALSE(dumped.empty());
    for (size_t i = 0; i < dumped.size(); ++i) {
        const std::string& r = log_rows[i];
        EXPECT_EQ(r.substr(0, 9), "line 490 ") << r;
        const std::string value = r.substr(r.find('|') + 1);
        EXPECT_EQ(value.substr(0, 4) + "|" + value.substr(value.size() - 2), dumped[i]) << r;
    }

    // Marked: what the frame changed (the start address, the Map Mask's last
    // value 05 against 0F a frame before), not what it left.
    EXPECT_TRUE(rows["crtc.start_address_high"].changed);
    EXPECT_TRUE(rows["Pages/latched start"].changed);
    EXPECT_FALSE(rows["crtc.offset"].changed);
    EXPECT_FALSE(rows["seq.memory_mode"].changed);
}

TEST(VgaPanel, MarksTheWriteABreakStoppedAtWithItsFrameAndLine) {
    pc::VgaSnapshot s;
    pc::BreakHit hit;
    hit.condition = "crtc.start_address_high";
    hit.write = "crtc.start_address_high=4B";
    hit.frame = 1;
    hit.line = 490;
    std::string text = rows_text(pc::vga_panel_rows(s, nullptr, &hit));
    EXPECT_NE(text.find("Moment|held at|crtc.start_address_high=4B (crtc.start_address_high), "
                        "frame 1, scan line 490|1\n"),
              std::string::npos)
        << text;
    // The register it wrote, and no other.
    EXPECT_TRUE(std::regex_search(
        text, std::regex("\nCRT controller\\|crtc\\.start_address_high\\|00[^|\n]*\\|1\n")))
        << text;
    EXPECT_TRUE(std::regex_search(
        text, std::regex("\nCRT controller\\|crtc\\.start_address_low\\|00[^|\n]*\\|0\n")))
        << text;
    size_t marked = 0;
    for (size_t at = text.find("|1\n"); at != std::string::npos; at = text.find("|1\n", at + 1))
        ++marked;
    EXPECT_EQ(marked, 2u) << "the moment's line and the register";
}

} // namespace
