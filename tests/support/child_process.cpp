/*
 * Forks, runs the body in the child with standard error sent into a pipe, and collects text and
 * exit status in the parent.
 */
#include "support/child_process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

ChildEnd RunInChild(const std::function<void()>& body) {
    int fds[2];
    if (pipe(fds) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    // Nothing buffered may be written twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        ADD_FAILURE() << "no fork";
        close(fds[0]);
        close(fds[1]);
        return {};
    }
    if (child == 0) {
        close(fds[0]);
        dup2(fds[1], STDERR_FILENO);
        body();
        std::fputs("the body returned\n", stderr);
        // _exit skips the exit handlers and stream flushing inherited from the test process.
        _exit(99);
    }
    // While the parent held this end open, the read loop would never see the end of the pipe.
    close(fds[1]);
    ChildEnd ended;
    char buffer[512];
    ssize_t n = 0;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) ended.err.append(buffer, n);
    close(fds[0]);
    // Waiting comes after the reading: a child blocked on a full pipe could not exit.
    waitpid(child, &ended.status, 0);
    return ended;
}
