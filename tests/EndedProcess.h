// The id of a process that has ended: a child that exits at once, reaped. Names that carry a process id
// (the app's hidden files) can then stand for what a killed process left behind.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

inline pid_t endedProcessId() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    if (child > 0)
        ::waitpid(child, nullptr, 0);
    return child;
}
