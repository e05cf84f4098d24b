// The main of every test executable: GoogleTest's, with a fresh start after
// each test (a machine of its own, the library forgotten, the environment as
// it was), so that a whole executable run directly, or any one test of it,
// passes as each test does in a process of its own under ctest.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>

#include "tests/support/fresh_machine.h"

extern char** environ;

namespace {

std::map<std::string, std::string> environment() {
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq) vars[std::string(*e, size_t(eq - *e))] = eq + 1;
    }
    return vars;
}

class FreshStart : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        before_ = environment();
        char* here = getcwd(nullptr, 0);
        folder_ = here ? here : "";
        std::free(here);
    }
    void OnTestEnd(const testing::TestInfo&) override {
        test::end_machine();
        // A test that went into a folder of its own leaves it.
        if (!folder_.empty() && chdir(folder_.c_str()) != 0) std::perror(folder_.c_str());
        // A setting a test gave its machine through the environment must not
        // reach the next test's.
        for (const auto& [name, value] : environment())
            if (!before_.count(name)) unsetenv(name.c_str());
        for (const auto& [name, value] : before_) setenv(name.c_str(), value.c_str(), 1);
    }
    std::map<std::string, std::string> before_;
    std::string folder_;
};

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FreshStart);
    return RUN_ALL_TESTS();
}
