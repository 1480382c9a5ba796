// Where things live: the program folder, the private work folder, the
// per-user config folder, and file names looked up without regard to case.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vz {

// Folder of the running executable (/proc/self/exe); every data path is built on it.
std::filesystem::path programFolder();
// Tests point the program folder elsewhere; an empty path restores the real one.
void setProgramFolderForTesting(const std::filesystem::path& folder);

// $XDG_RUNTIME_DIR/vidazo, else /tmp/vidazo-<uid>; mode 0700, created when
// missing. nullopt (with `error`) when it is a link, not a folder, owned by
// someone else, or cannot be created. The path ends without a separator.
std::optional<std::filesystem::path> workFolder(std::string* error = nullptr);

// $XDG_CONFIG_HOME/vidazo (an absolute $XDG_CONFIG_HOME only), else
// $HOME/.config/vidazo; mode 0700, created when missing.
std::optional<std::filesystem::path> configFolder(std::string* error = nullptr);

// $XDG_DATA_HOME/vidazo (an absolute $XDG_DATA_HOME only), else
// $HOME/.local/share/vidazo; mode 0700, created when missing.
std::optional<std::filesystem::path> dataFolder(std::string* error = nullptr);

// configFolder()/twain_32, mode 0700, created when missing.
std::optional<std::filesystem::path> twainFolder(std::string* error = nullptr);

// The entry of `folder` whose name equals `name` (exact spelling first, then
// without regard to the case of ASCII letters); nullopt when none.
std::optional<std::filesystem::path> findCaseInsensitive(const std::filesystem::path& folder,
                                                         std::string_view name);
// Resolves every component of a relative path under `base` the same way. A
// component that does not exist keeps its spelling (so the result can be created).
std::filesystem::path resolveCaseInsensitive(const std::filesystem::path& base,
                                             const std::filesystem::path& relative);

// A Windows-style path text ("help\\.\\a.txt", "dir\\..\\x") as a normalised
// path: backslashes become '/', "." and "x\\.." are folded, repeated separators
// collapse. A trailing separator is dropped.
std::filesystem::path fromWindowsPath(std::string_view text);

// `text` (Windows style) under `base` when it is relative; an absolute path stays.
std::filesystem::path underFolder(const std::filesystem::path& base, std::string_view text);

} // namespace vz
