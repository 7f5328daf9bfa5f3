// The terminal look-up run as a process, as a script runs it.
#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "tests/support/tempdir.h"
#include "tests/support/timescale.h"

// Starts the look-up program as a child process with its standard streams tied to temporary files,
// waits for it with a time limit, and returns its exit status and what it wrote. Files are used
// instead of pipes, so the child cannot block on a full pipe while the parent merely waits. The
// shorter RunLookup fills in RunOptions and calls the full one; ParseJson then reads the captured
// output.
struct RunResult {
    int status = -1; // exit status; -1 killed or timed out
    std::string out;
    std::string err;
};

struct RunOptions {
    std::string cwd;
    // Zero sets no limit.
    rlim_t memoryBytes = 0; // bounds the address space
    std::string input;      // standard input
    // The settings file ($SENDALO_INI); by default a missing one, so that
    // nothing of the user's is read. Empty: unset.
    std::string settings = "/nonexistent/sendalo.ini";
    std::vector<std::pair<std::string, std::string>> env;
    std::string program = LOOKUP_PROGRAM;
};

inline RunResult RunLookup(const std::vector<std::string>& args, const RunOptions& options)
{
    TempDir io;
    const std::string outPath = io.File("out"), errPath = io.File("err"), inPath = io.Write("in", options.input);
    const pid_t pid = fork();
    if (pid == 0) {
        // From here to execv this is the child. A failed step leaves with 127 through _exit, which
        // skips the exit handlers and stream buffers copied from the test process.
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0)
            _exit(127);
        const rlimit memory{options.memoryBytes, options.memoryBytes};
        if (options.memoryBytes && setrlimit(RLIMIT_AS, &memory) != 0)
            _exit(127);
        if (options.settings.empty())
            unsetenv("SENDALO_INI");
        else
            setenv("SENDALO_INI", options.settings.c_str(), 1);
        for (const auto& [name, value] : options.env)
            setenv(name.c_str(), value.c_str(), 1);
        const int in = open(inPath.c_str(), O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv{const_cast<char*>(options.program.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(options.program.c_str(), argv.data());
        _exit(127);
    }
    RunResult result;
    int wstatus = 0;
    const auto deadline = std::chrono::steady_clock::now() + Scaled(std::chrono::seconds(10));
    for (;;) {
        const pid_t r = waitpid(pid, &wstatus, WNOHANG);
        if (r == pid)
            break;
        // A child that runs too long is killed and then waited for, so that no zombie stays. The
        // result goes back with status -1 and empty output.
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &wstatus, 0);
            ADD_FAILURE() << "the look-up hung";
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A child ended by a signal does not pass this test and keeps -1.
    if (WIFEXITED(wstatus))
        result.status = WEXITSTATUS(wstatus);
    result.out = ReadFileBytes(outPath);
    result.err = ReadFileBytes(errPath);
    return result;
}

inline RunResult RunLookup(const std::vector<std::string>& args, const std::string& cwd = {}, rlim_t memoryBytes = 0)
{
    RunOptions options;
    options.cwd = cwd;
    options.memoryBytes = memoryBytes;
    return RunLookup(args, options);
}

inline QJsonObject ParseJson(const std::string& text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    // These checks do not stop the test: bad JSON is recorded as a failure and an empty object is
    // returned.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    EXPECT_TRUE(doc.isObject()) << text;
    return doc.object();
}

inline QString Q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}
