#include "platform/paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace vz {
namespace fs = std::filesystem;
namespace {

std::mutex& folderMutex() {
    static std::mutex m;
    return m;
}

fs::path& programFolderOverride() {
    static fs::path p;
    return p;
}

void setError(std::string* error, std::string text) {
    if (error)
        *error = std::move(text);
}

const char* envValue(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

// A folder only this user can use: created 0700 when missing; an existing one
// must be a real folder (not a link) owned by this user. Its mode is tightened.
std::optional<fs::path> privateFolder(const fs::path& folder, std::string* error) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        setError(error, "cannot create " + folder.string() + ": " + std::strerror(errno));
        return std::nullopt;
    }
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        setError(error, "cannot examine " + folder.string() + ": " + std::strerror(errno));
        return std::nullopt;
    }
    if (S_ISLNK(st.st_mode)) {
        setError(error, folder.string() + " is a link; refusing to use it");
        return std::nullopt;
    }
    if (!S_ISDIR(st.st_mode)) {
        setError(error, folder.string() + " is not a folder");
        return std::nullopt;
    }
    if (st.st_uid != ::geteuid()) {
        setError(error, folder.string() + " belongs to another user; refusing to use it");
        return std::nullopt;
    }
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        setError(error, "cannot make " + folder.string() + " private: " + std::strerror(errno));
        return std::nullopt;
    }
    return folder;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

fs::path programFolder() {
    {
        std::lock_guard<std::mutex> g(folderMutex());
        if (!programFolderOverride().empty())
            return programFolderOverride();
    }
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    return exe.parent_path();
}

void setProgramFolderForTesting(const fs::path& folder) {
    std::lock_guard<std::mutex> g(folderMutex());
    programFolderOverride() = folder;
}

std::optional<fs::path> workFolder(std::string* error) {
    fs::path base;
    if (const char* runtime = envValue("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/')
        base = fs::path(runtime) / "vidazo";
    else
        base = fs::path("/tmp") / ("vidazo-" + std::to_string(::geteuid()));
    return privateFolder(base.lexically_normal(), error);
}

namespace {

// `variable` when it is absolute, else $HOME/`fallback`; created with its parents.
std::optional<fs::path> userBaseFolder(const char* variable, const char* fallback, std::string* error) {
    fs::path base;
    if (const char* value = envValue(variable); value && value[0] == '/') {
        base = value;
    } else if (const char* home = envValue("HOME")) {
        base = fs::path(home) / fallback;
    } else {
        setError(error, std::string("neither ") + variable + " nor HOME is set");
        return std::nullopt;
    }
    std::error_code ec;
    fs::create_directories(base, ec);
    if (ec) {
        setError(error, "cannot create " + base.string() + ": " + ec.message());
        return std::nullopt;
    }
    return privateFolder((base / "vidazo").lexically_normal(), error);
}

} // namespace

std::optional<fs::path> configFolder(std::string* error) {
    return userBaseFolder("XDG_CONFIG_HOME", ".config", error);
}

std::optional<fs::path> dataFolder(std::string* error) {
    return userBaseFolder("XDG_DATA_HOME", ".local/share", error);
}

std::optional<fs::path> twainFolder(std::string* error) {
    auto config = configFolder(error);
    if (!config)
        return std::nullopt;
    return privateFolder(*config / "twain_32", error);
}

std::optional<fs::path> findCaseInsensitive(const fs::path& folder, std::string_view name) {
    if (name.empty())
        return std::nullopt;
    std::error_code ec;
    fs::path exact = folder / std::string(name);
    if (fs::symlink_status(exact, ec).type() != fs::file_type::not_found && !ec)
        return exact;
    // Several spellings may exist; the first in name order is taken so the
    // choice does not depend on directory order.
    std::optional<fs::path> best;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (equalsIgnoringAsciiCase(entry, name) && (!best || entry < best->filename().string()))
            best = it->path();
    }
    return best;
}

fs::path resolveCaseInsensitive(const fs::path& base, const fs::path& relative) {
    fs::path current = base;
    for (const fs::path& part : relative.lexically_normal()) {
        std::string name = part.string();
        if (name.empty() || name == ".")
            continue;
        if (name == "..") {
            current = current.parent_path();
            continue;
        }
        auto found = findCaseInsensitive(current, name);
        current = found ? *found : current / name;
    }
    return current;
}

fs::path fromWindowsPath(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c == '\\')
            c = '/';
    fs::path p = fs::path(s).lexically_normal();
    std::string out = p.string();
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    if (out == ".")
        return {};
    return out;
}

fs::path underFolder(const fs::path& base, std::string_view text) {
    fs::path p = fromWindowsPath(text);
    if (p.is_absolute())
        return p;
    return (base / p).lexically_normal();
}

} // namespace vz
