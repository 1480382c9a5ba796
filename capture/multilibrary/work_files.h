// Files of the private work folder that another step reads: made under unpredictable
// temporary names and renamed into place.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace vz::capture {

// A new empty file (mode 0600) with an unpredictable name in `folder`; empty when none can be made.
std::filesystem::path makeTemporaryFile(const std::filesystem::path& folder);

// Writes `bytes` to a temporary file beside `file` and renames it onto `file`. False (and
// `file` as it was) when anything fails.
bool replaceFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);

} // namespace vz::capture
