// Test helpers: a private temporary folder, and HOME / XDG_* pointed into it
// so that no test touches the real home (TempHome); a child process whose file
// writes fail as on a full disk. Header only.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vz::test {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vzplatform-XXXXXX").string();
        // Without it every path would lead to the root folder.
        if (!::mkdtemp(pattern.data()))
            std::abort();
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        // Tests narrow the folder's own permissions to provoke write failures.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Sets environment variables for its lifetime (nullopt unsets) and restores them.
class ScopedEnv {
public:
    void set(const std::string& name, std::optional<std::string> value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    ~ScopedEnv() {
        for (auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// A temporary home: HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR all inside it.
class TempHome {
public:
    TempHome() {
        std::filesystem::create_directories(folder_ / "config");
        std::filesystem::create_directories(folder_ / "runtime");
        env_.set("HOME", folder_.path().string());
        env_.set("XDG_CONFIG_HOME", (folder_ / "config").string());
        env_.set("XDG_RUNTIME_DIR", (folder_ / "runtime").string());
    }
    const std::filesystem::path& path() const { return folder_.path(); }
    ScopedEnv& env() { return env_; }

private:
    TempFolder folder_;
    ScopedEnv env_;
};

inline std::string readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The names of the entries of `folder`, sorted.
inline std::vector<std::string> entryNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs `body` in a child process whose writes fail past `bytes` of a file, as on
// a disk that fills; true when the child ran it and it returned true.
inline bool runWithFileSizeLimit(std::size_t bytes, const std::function<bool()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, bytes};
        ::_exit(::setrlimit(RLIMIT_FSIZE, &limit) == 0 && body() ? 0 : 1);
    }
    int status = -1;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace vz::test
