// Times whole processes side by side: for each word, each command runs once,
// in alternating order, and the wall time from spawn to exit is kept. Prints
// medians, 90th percentiles, exit statuses and the ratio of the medians.
// (Peak memory comes from /usr/bin/time -v: wait4's figure also counts the
// spawner's own pages, shared until the exec.)
//
//   proc_bench WORDS.txt RUNS NAME_A "CMD A {}" NAME_B "CMD B {}"
//
// "{}" in a command stands for the word; the command is split at spaces
// (no shell runs), its output goes to /dev/null.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct Sample {
    double ms;
    int status;
};

std::vector<std::string> Split(const std::string& command, const std::string& word)
{
    std::vector<std::string> parts;
    std::istringstream in(command);
    std::string part;
    while (in >> part) {
        if (part == "{}")
            part = word;
        parts.push_back(part);
    }
    return parts;
}

Sample Run(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::perror(argv[0]);
        std::exit(2);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const auto t1 = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    return {std::chrono::duration<double, std::milli>(t1 - t0).count(), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

double Quantile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * v.size()))];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 7) {
        std::fprintf(stderr, "usage: proc_bench WORDS.txt RUNS NAME_A \"CMD A {}\" NAME_B \"CMD B {}\"\n");
        return 2;
    }
    std::vector<std::string> words;
    std::ifstream in(argv[1]);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            words.push_back(line);
    const int runs = std::atoi(argv[2]);
    if (words.empty() || runs <= 0) {
        std::fprintf(stderr, "no words or no runs\n");
        return 2;
    }
    const std::string names[2] = {argv[3], argv[5]};
    const std::string commands[2] = {argv[4], argv[6]};
    std::vector<double> ms[2];
    int statusCounts[2][4] = {};
    for (int i = 0; i < runs; ++i) {
        const std::string& word = words[i % words.size()];
        for (int k = 0; k < 2; ++k) {
            const int which = (i % 2) ? 1 - k : k; // alternate who goes first
            const Sample s = Run(Split(commands[which], word));
            ms[which].push_back(s.ms);
            ++statusCounts[which][s.status >= 0 && s.status < 3 ? s.status : 3];
        }
    }
    double median[2];
    for (int k = 0; k < 2; ++k) {
        median[k] = Quantile(ms[k], 0.5);
        std::printf("%-16s median %.3f ms, p90 %.3f ms, exit 0/1/2/other: %d/%d/%d/%d\n",
                    names[k].c_str(), median[k], Quantile(ms[k], 0.9), statusCounts[k][0],
                    statusCounts[k][1], statusCounts[k][2], statusCounts[k][3]);
    }
    std::printf("ratio of medians %s / %s: %.2f (%s is %s)\n", names[0].c_str(), names[1].c_str(),
                median[0] / median[1], names[0].c_str(), median[0] < median[1] ? "faster" : "not faster");
    return 0;
}
