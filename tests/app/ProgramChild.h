// The program `ovrida` started by a test as a child process, with arguments and changes to the test's
// environment; what it writes to standard error is kept in a file.
#pragma once

#include "platform/foundation/Dispatch.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace programs {

// Pumps the main queue until the condition holds (a child process's state is looked at each round).
inline bool eventually(const std::function<bool()>& condition, double seconds) {
    return dispatch::runUntil(condition, seconds);
}

// What a child is started under besides its environment: a limit on its address space (as `ulimit -v`
// or a container sets), another user's ids.
struct Conditions {
    std::optional<rlim_t> addressSpace; // bytes
    std::optional<uid_t> user;          // with its group
    std::optional<gid_t> group;
};

struct Child {
    pid_t pid = -1;
    int status = -1;
    std::string errors; // what it wrote to standard error

    // An empty value in `changes` unsets that variable.
    Child(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& changes,
          const std::string& errorFile, const Conditions& conditions = {})
        : errorFile_(errorFile) {
        std::map<std::string, std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            size_t eq = entry.find('=');
            if (eq != std::string::npos)
                env[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        for (const auto& [key, value] : changes) {
            if (value.empty())
                env.erase(key);
            else
                env[key] = value;
        }
        std::vector<std::string> envStrings, argStrings{OVRIDA_PROGRAM};
        for (const auto& [key, value] : env)
            envStrings.push_back(key + "=" + value);
        argStrings.insert(argStrings.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv, envp;
        for (auto& a : argStrings)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : envStrings)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        if (conditions.addressSpace || conditions.user) {
            startUnder(conditions, argv, envp);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid, OVRIDA_PROGRAM, &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() {
        if (pid > 0 && status == -1) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    // The exit status once it has ended (-1: still running after the time, or ended by a signal).
    int wait(double seconds = 120) {
        if (pid <= 0)
            return -1;
        int raw = 0;
        bool ended = eventually([&] { return ::waitpid(pid, &raw, WNOHANG) == pid; }, seconds);
        std::ifstream in(errorFile_, std::ios::binary);
        errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!ended)
            return -1;
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -2;
        return status;
    }

  private:
    std::string errorFile_;

    // A fork that sets the conditions and starts the program: between the two, only calls that are safe
    // in the child of a process with threads.
    void startUnder(const Conditions& c, std::vector<char*>& argv, std::vector<char*>& envp) {
        pid = ::fork();
        if (pid != 0)
            return;
        const int errors = ::open(errorFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int nothing = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (errors < 0 || nothing < 0 || ::dup2(errors, 2) < 0 || ::dup2(nothing, 1) < 0)
            ::_exit(127);
        if (c.addressSpace) {
            const rlimit limit{*c.addressSpace, *c.addressSpace};
            if (::setrlimit(RLIMIT_AS, &limit) != 0)
                ::_exit(127);
        }
        if (c.user && (::setgroups(0, nullptr) != 0 || ::setgid(c.group.value_or(*c.user)) != 0 ||
                       ::setuid(*c.user) != 0))
            ::_exit(127);
        ::execve(OVRIDA_PROGRAM, argv.data(), envp.data());
        ::_exit(127);
    }
};

} // namespace programs
