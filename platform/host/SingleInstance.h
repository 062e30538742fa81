// One running app per documents folder: the first process listens on a local socket named after the
// folder, and a later one started on the same folder hands its files over through it and ends.
// The socket lives in the abstract namespace, so nothing is left on disk when a process dies; only
// processes of the same user are heard.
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

    // Listens for the folder, when no process does yet: the instance, whose files arrive through
    // onFiles. When one listens already, the files (made absolute) are handed to it and the answer is
    // null with `handedOver` set; `error` says why when neither could be done (the caller then runs
    // on its own).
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
    SingleInstance(int listening, int wake);
    void serve();
    void answer(int connection);

    int listening_ = -1;
    int wake_[2] = {-1, -1};
    std::shared_ptr<std::function<void(const std::vector<std::string>&)>> receive_;
    std::thread thread_;
};

} // namespace host
