// --version on every program: one line naming it and the release, then the
// license, on standard output, exit 0, and no display needed for the window
// programs.
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Program {
    const char* name;
    const char* path;
};

std::vector<Program> Programs()
{
    std::vector<Program> programs = {{"sendaki", SENDAKI_PROGRAM}, {"sendalo-lookup", LOOKUP_PROGRAM}};
#ifdef SENDALO_PROGRAM
    programs.push_back({"sendaki-window", WINDOW_PROGRAM});
    programs.push_back({"sendalo", SENDALO_PROGRAM});
#endif
    return programs;
}

TEST(Programs, VersionNamesProgramAndReleaseWithoutADisplay)
{
    for (const Program& program : Programs()) {
        const std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '") +
                                    program.path + "' --version 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        const int status = ::pclose(pipe);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << program.name << ": " << out;
        EXPECT_EQ(out.substr(0, out.find('\n') + 1), std::string(program.name) + " " SENDA_VERSION "\n")
            << out;
        EXPECT_NE(out.find("MIT License"), std::string::npos) << program.name;
    }
}

} // namespace
