// User defaults over one JSON file, written through a temporary file and a rename.
#include "UserDefaults.h"

#include "platform/foundation/HomeFolder.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace foundation {
namespace {

// Empty when the user has no home to keep them in: never a shared folder, where another user could read
// them or put their own in their place.
std::string xdgPath() {
    std::filesystem::path base;
    // A set but empty XDG_CONFIG_HOME counts as unset, and the home folder's .config is used.
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x)
        base = x;
    else if (const std::string home = homeFolder(); !home.empty())
        base = std::filesystem::path(home) / ".config";
    else
        return {};
    return (base / "ovrida" / "defaults.json").string();
}

// standardMutex guards standardOverride and, inside standard(), the list of instances and
// currentPath.
std::mutex standardMutex;
std::string standardOverride;

} // namespace

// A new instance is made only when the wanted path differs from the last one made. Going back to
// an earlier path makes yet another instance instead of reusing the old one. The vector is on the
// heap and never freed, so references stay good through static destruction.
UserDefaults& UserDefaults::standard() {
    std::lock_guard lock(standardMutex);
    // Earlier instances stay alive, and in reach, for the life of the process: callers may hold
    // references to them.
    static auto* instances = new std::vector<std::unique_ptr<UserDefaults>>();
    static std::string currentPath;
    const std::string wanted = standardOverride.empty() ? xdgPath() : standardOverride;
    if (instances->empty() || currentPath != wanted) {
        instances->push_back(std::make_unique<UserDefaults>(wanted));
        currentPath = wanted;
    }
    return *instances->back();
}

void UserDefaults::setStandardPath(std::string path) {
    std::lock_guard lock(standardMutex);
    standardOverride = std::move(path);
}

UserDefaults::UserDefaults(std::string path) : path_(std::move(path)) {}

// Every caller shown holds mutex_. A missing path or file reads as an empty dictionary without a
// log. A file that is not a JSON dictionary is logged and also reads as empty, so the next store
// replaces it.
Value::Dictionary UserDefaults::load() const {
    if (path_.empty())
        return {};
    std::ifstream in(path_, std::ios::binary);
    if (!in)
        return {};
    std::stringstream buffer;
    buffer << in.rdbuf();
    auto v = fromJson(buffer.str());
    if (!v || v->kind() != Value::Kind::Dictionary) {
        log("User defaults at " + path_ + " are unreadable; starting afresh.");
        return {};
    }
    return v->dictionary();
}

// The dictionary goes to path + ".tmp" and is then renamed over the real file, so a reader finds
// the old file or the new one, never a partial write.
void UserDefaults::store(const Value::Dictionary& all) {
    if (path_.empty()) {
        log("User defaults are not kept: there is no home folder for them");
        return;
    }
    std::error_code ec;
    std::filesystem::path p(path_);
    // A failure to create the folder is not reported by itself; it shows as the write below
    // failing.
    std::filesystem::create_directories(p.parent_path(), ec);
    auto tmp = p;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << toJson(Value(all));
        if (!out) {
            log("Could not write user defaults to " + tmp.string());
            return;
        }
    }
    std::filesystem::rename(tmp, p, ec);
    if (ec)
        log("Could not write user defaults to " + path_ + ": " + ec.message());
}

std::optional<Value> UserDefaults::object(const std::string& key) const {
    std::lock_guard lock(mutex_);
    // Each read loads the whole file anew, so keys stored by another process are seen.
    auto all = load();
    auto it = all.find(key);
    if (it == all.end())
        return std::nullopt;
    return it->second;
}

std::int64_t UserDefaults::integer(const std::string& key) const {
    auto v = object(key);
    // A number of any kind is truncated by toInt64; a Bool is not a number here and reads 0.
    return v && v->isNumber() ? v->toInt64() : 0;
}

void UserDefaults::set(const std::string& key, Value value) {
    std::lock_guard lock(mutex_);
    auto all = load();
    all[key] = std::move(value);
    store(all);
}

void UserDefaults::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto all = load();
    // When the key was absent, nothing is written.
    if (all.erase(key))
        store(all);
}

} // namespace foundation
