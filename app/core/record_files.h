// File operations on record folders and the work folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace vz::app {

// The byte every ".bmp" of a record folder is combined with.
inline constexpr std::uint8_t kScrambleByte = 0x5A;

// True for a name whose extension, from its last dot, is ".bmp" in any case.
bool isBmpName(const std::filesystem::path& name);

// Copies `source` to `target`, every byte combined with kScrambleByte, so the same
// call scrambles and unscrambles. A missing source writes nothing. The target is
// replaced only once the copy is complete and on disk. False when nothing was
// written, the old target then being whole and `error` naming the cause.
bool scrambleCopyFile(const std::filesystem::path& source, const std::filesystem::path& target,
                      std::string* error = nullptr);

// The same without scrambling, private to this user like the rest of a record.
bool copyFileAtomically(const std::filesystem::path& source, const std::filesystem::path& target,
                        std::string* error = nullptr);

// Creates a folder that holds people's records: only this user may enter it.
// False when it could not be created (an existing folder included).
bool makePrivateFolder(const std::filesystem::path& folder);

// Removes a folder with everything under it. A symbolic link found inside is
// removed itself; what it points to is never touched. Failures are silent.
void deleteFolderTree(const std::filesystem::path& folder);

// Deletes every file directly in `folder`; sub-folders stay.
void clearFolderFiles(const std::filesystem::path& folder);

// A record folder 0700 and the files directly in it 0600, whoever wrote them and
// under whatever umask. Links and what other users own are left alone.
void keepRecordPrivate(const std::filesystem::path& recordFolder);

// Empties the work folder and fills it from the record folder: ".bmp" files
// unscrambled, every other file as it is. False when a file could not be copied
// (the others still are), `error` naming the first.
bool copyRecordToWorkFolder(const std::filesystem::path& recordFolder,
                            const std::filesystem::path& workFolder, std::string* error = nullptr);

} // namespace vz::app
