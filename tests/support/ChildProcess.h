#pragma once
// A table of cases run by this test executable again, in a child process, so that a case that
// crashes the process (a stack overflow on a hostile answer, say) or hangs fails the table's
// test and not the whole suite.
//
// The cases are a parameterised test named DISABLED_... so that a normal run skips them; the
// parent runs them all in one child:
//
//     class PeerHostil : public Peer, public ::testing::WithParamInterface<size_t> {};
//     TEST_P(PeerHostil, DISABLED_Answer) { const Case &c = kCases[GetParam()]; ... }
//     INSTANTIATE_TEST_SUITE_P(Casos, PeerHostil, ::testing::Range<size_t>(0, std::size(kCases)));
//     TEST(PeerHostilTable, RunsInAChildProcess)
//     {
//         childtest::expectPasses("Casos/PeerHostil.DISABLED_Answer/*", std::size(kCases));
//     }

#include <gtest/gtest.h>

#include <QByteArray>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace childtest {

// A hostile answer's nesting: `open` that many times, `middle`, then `close` as many times.
inline QByteArray nested(
    int levels, const QByteArray &open, const QByteArray &middle, const QByteArray &close)
{
    return open.repeated(levels) + middle + close.repeated(levels);
}

// Runs the tests that `filter` names, alone, in a child process of this executable and expects
// all `count` of them to pass: a crash, a hang past `limitSeconds` or a failed expectation fails
// the caller's test with the child's output (which names the case that was running).
inline void expectPasses(const char *filter, size_t count, int limitSeconds = 300)
{
    char outputPath[] = "/tmp/vk-child-XXXXXX";
    const int out = mkstemp(outputPath);
    ASSERT_GE(out, 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out, STDERR_FILENO);
    char exe[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    std::string also = "--gtest_also_run_disabled_tests";
    std::string only = std::string("--gtest_filter=") + filter;
    char *argv[] = { exe, also.data(), only.data(), nullptr };
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, exe, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out);
    ASSERT_EQ(spawned, 0) << "could not start " << exe;

    int status = 0;
    bool finished = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
    while (!finished && std::chrono::steady_clock::now() < end) {
        finished = waitpid(pid, &status, WNOHANG) == pid;
        if (!finished) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!finished) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    std::ifstream file(outputPath);
    std::stringstream text;
    text << file.rdbuf();
    std::remove(outputPath);
    const std::string output = text.str();

    ASSERT_TRUE(finished) << "a case hung:\n" << output;
    ASSERT_TRUE(WIFEXITED(status)) << "a case crashed (signal " << WTERMSIG(status) << "):\n"
                                   << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    // A filter that matched nothing also exits with 0.
    const std::string passed
        = "[  PASSED  ] " + std::to_string(count) + (count == 1 ? " test." : " tests.");
    EXPECT_NE(output.find(passed), std::string::npos) << output;
}

} // namespace childtest
