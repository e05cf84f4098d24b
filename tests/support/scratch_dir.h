// A directory of its own for one test's files, removed again at its end.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace test {

// Named after the running test and the process id, so parallel processes running the same test get
// separate directories. Keep one alive at a time in a test: a second would take the same path and
// empty it.
class ScratchDir {
public:
    ScratchDir() {
        // Null when no test is running, hence the fallback name below.
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("korvel_") + (info ? info->name() : "test") + "_" +
                           std::to_string(getpid());
        // Parameterised test names contain slashes, which would otherwise become nested
        // directories.
        for (char& c : name)
            if (c == '/') c = '_';
        path_ = std::filesystem::path(testing::TempDir()) / name;
        // Clears whatever an earlier run with the same name and process id left behind.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        // The overload taking an error code reports failure through it, so a failed removal does
        // not throw out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string path() const { return path_.string(); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    // Writes bytes into the directory and returns the file's path.
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::string p = file(name);
        std::ofstream out(p, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        EXPECT_TRUE(out.good()) << p;
        return p;
    }

private:
    std::filesystem::path path_;
};

} // namespace test
