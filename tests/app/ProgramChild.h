// The program `ovrida` started by a test as a child process, with arguments and changes to the test's
// environment; what it writes to standard error is kept in a file.
#pragma once

#include "platform/foundation/Dispatch.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace programs {

// Pumps the main queue until the condition holds (a child process's state is looked at each round).
inline bool eventually(const std::function<bool()>& condition, double seconds) {
    return dispatch::runUntil(condition, seconds);
}

struct Child {
    pid_t pid = -1;
    int status = -1;
    std::string errors; // what it wrote to standard error

    // An empty value in `changes` unsets that variable.
    Child(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& changes,
          const std::string& errorFile)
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
};

} // namespace programs
