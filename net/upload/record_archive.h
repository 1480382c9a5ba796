// The record's work-folder copy as one zip archive, made in a fresh private
// folder of its own (never inside the folder being zipped) and removed with it.
#pragma once

#include "platform/scoped_folder.h"

#include <atomic>
#include <memory>
#include <string>

namespace vz::net {

// The capture dialogs' scratch images, which are no part of a record.
bool isStrayWorkFile(const std::string& name);

// "<id> <name>.zip" with both texts cleaned so they cannot leave the folder or
// break a form field: separators and control characters dropped; a name that is
// empty, "." or ".." after that is left out.
std::string recordArchiveName(const std::string& id, const std::string& name);

class RecordArchive {
public:
    RecordArchive() = default;
    ~RecordArchive() { remove(); }
    RecordArchive(const RecordArchive&) = delete;
    RecordArchive& operator=(const RecordArchive&) = delete;

    // Zips every regular file of `folder` except the stray work files. False with
    // a reason text (nothing left behind) when any step fails or `cancel` is set.
    bool make(const std::string& folder, const std::string& archiveName, std::string& reason,
              const std::atomic<int>* cancel = nullptr);
    const std::string& path() const { return path_; }
    // Deletes the archive and its private folder.
    void remove();

private:
    std::unique_ptr<ScopedFolder> folder_;
    std::string path_;
};

} // namespace vz::net
