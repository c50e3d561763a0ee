#pragma once
// A table of cases run by this test executable again, in a child process, so that a case that
// crashes the process (a stack overflow on a hostile answer, say) or hangs fails the table's
// test and not the whole suite; or a case that must fail, run so to see that it does.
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

// What a child process of this executable did: whether it finished before its limit (it is
// killed after it), how it ended (waitpid's status) and what it wrote.
struct ChildRun {
    bool finished = false;
    int status = 0;
    std::string output;
};

// Runs the tests that `filter` names, alone, in a child process of this executable, disabled ones
// included.
inline ChildRun runChild(const char *filter, int limitSeconds)
{
    ChildRun run;
    char outputPath[] = "/tmp/vk-child-XXXXXX";
    const int out = mkstemp(outputPath);
    if (out < 0) {
        run.output = "could not make the child's output file";
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out, STDERR_FILENO);
    char exe[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string also = "--gtest_also_run_disabled_tests";
    std::string only = std::string("--gtest_filter=") + filter;
    char *argv[] = { exe, also.data(), only.data(), nullptr };
    pid_t pid = 0;
    const int spawned = n > 0 ? posix_spawn(&pid, exe, &actions, nullptr, argv, environ) : -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out);
    if (spawned != 0) {
        std::remove(outputPath);
        run.output = std::string("could not start ") + exe;
        return run;
    }

    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
    while (!run.finished && std::chrono::steady_clock::now() < end) {
        run.finished = waitpid(pid, &run.status, WNOHANG) == pid;
        if (!run.finished) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!run.finished) {
        kill(pid, SIGKILL);
        waitpid(pid, &run.status, 0);
    }
    std::ifstream file(outputPath);
    std::stringstream text;
    text << file.rdbuf();
    std::remove(outputPath);
    run.output = text.str();
    return run;
}

// Whether the child ended by itself, as a process ends: it neither hung nor crashed.
inline ::testing::AssertionResult endedByItself(const ChildRun &run)
{
    if (!run.finished) return ::testing::AssertionFailure() << "it hung:\n" << run.output;
    if (!WIFEXITED(run.status))
        return ::testing::AssertionFailure()
            << "it crashed (signal " << WTERMSIG(run.status) << "):\n"
            << run.output;
    return ::testing::AssertionSuccess();
}

// Runs the tests that `filter` names, alone, in a child process of this executable and expects
// all `count` of them to pass: a crash, a hang past `limitSeconds` or a failed expectation fails
// the caller's test with the child's output (which names the case that was running).
inline void expectPasses(const char *filter, size_t count, int limitSeconds = 300)
{
    const ChildRun run = runChild(filter, limitSeconds);
    ASSERT_TRUE(endedByItself(run));
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
    // A filter that matched nothing also exits with 0.
    const std::string passed
        = "[  PASSED  ] " + std::to_string(count) + (count == 1 ? " test." : " tests.");
    EXPECT_NE(run.output.find(passed), std::string::npos) << run.output;
}

// Runs the one test that `filter` names in a child process of this executable and expects it to
// fail as a test fails, saying `text`: neither passing, nor crashing, nor hanging past
// `limitSeconds`.
inline void expectFails(const char *filter, const std::string &text, int limitSeconds = 300)
{
    const ChildRun run = runChild(filter, limitSeconds);
    ASSERT_TRUE(endedByItself(run));
    EXPECT_NE(WEXITSTATUS(run.status), 0) << run.output;
    EXPECT_NE(run.output.find("[  FAILED  ] 1 test,"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(text), std::string::npos) << run.output;
}

} // namespace childtest
