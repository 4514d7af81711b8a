// A body run in a forked child process, its standard error read back: for
// what ends a process (exit paths, signals) without ending the test.
#pragma once

#include <functional>
#include <string>

struct ChildEnd {
    int status = 0;   // as waitpid has it
    std::string err;  // the child's standard error
};

// Runs `body` in a child process and waits for its end; a body that returns
// ends the child with status 99 after saying so. A failed pipe or fork is a
// test failure and an empty end.
ChildEnd RunInChild(const std::function<void()>& body);
