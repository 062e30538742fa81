// Free-form logging, as the system log of the app: warnings and errors go to standard error; lines that
// only say what the app did (an import's progress, a file written, a file handed over) go there only
// when OVRIDA_TRACE is set. Tests capture both with LogCapture to check that a wording was written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace foundation {

// Writes one line (a trailing newline is added). Safe from any thread.
void log(std::string_view line);
// A line of what went as it should: captured, and written to standard error only when the environment
// sets OVRIDA_TRACE to anything but empty (read at the first line traced). Safe from any thread.
void trace(std::string_view line);

// While alive, every line logged or traced is also recorded here (written to standard error as ever).
// Captures nest; each sees the lines logged during its lifetime.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    bool contains(std::string_view fragment) const;

  private:
    friend void log(std::string_view line);
    friend void trace(std::string_view line);
    static void write(std::string_view line, bool toStandardError);
    std::vector<std::string> lines_;
};

} // namespace foundation
