// One running app per documents folder: the first process listens on a local socket named after the
// folder, and a later one started on the same folder hands its files over through it and ends.
// The socket lies in a folder only the user can enter ($XDG_RUNTIME_DIR, else a folder of mode 0700 of
// the user's own in the temporary folder), beside a lock file that the listening process holds for as
// long as it runs; each side checks that the other is a process of the same user.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace host {

class SingleInstance {
  public:
    // The socket's name for the folder (its canonical path, the user): two folders never share one.
    static std::string socketName(const std::string& documentsFolder);
    // Where the socket for the folder lies; empty, with the reason in `error`, when there is no folder
    // that only this user can reach (the app then runs on its own). The folder is made when missing.
    static std::string socketPath(const std::string& documentsFolder, std::string& error);
    // The lock file beside the socket, held by the listening process.
    static std::string lockPath(const std::string& socket) { return socket + ".lock"; }

    // Listens for the folder, when no process does yet: the instance, whose files arrive through
    // onFiles. When one listens already, the files (made absolute) are handed to it and the answer is
    // null with `handedOver` set; `error` says why when neither could be done (the caller then runs
    // on its own): no private folder for the socket, a listener of another user, or one that does not
    // answer within a few seconds.
    static std::unique_ptr<SingleInstance> claim(const std::string& documentsFolder,
                                                 const std::vector<std::string>& files, bool& handedOver,
                                                 std::string& error);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Called on the main queue with the files of each later start, in their order (empty when it
    // named none: the window is only to come to the front).
    void onFiles(std::function<void(const std::vector<std::string>&)> receive);

  private:
    SingleInstance(int listening, int wake, int lock, std::string path);
    void serve();
    void answer(int connection);

    int listening_ = -1;
    int wake_[2] = {-1, -1};
    int lock_ = -1;
    std::string path_;
    std::shared_ptr<std::function<void(const std::vector<std::string>&)>> receive_;
    std::thread thread_;
};

} // namespace host
