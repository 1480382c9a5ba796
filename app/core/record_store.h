// Where the records live and how the list of them is read, created and renamed.
// No window: the main window's controller drives it.
#pragma once

#include "app/core/app_settings.h"
#include "app/core/record_naming.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vz::app {

inline constexpr const char* kUploadedMarker = "up.ed";

struct RecordEntry {
    std::string number;   // the record number, the folder name's first twelve characters
    std::string name;     // the person's name from the person file
    std::string folder;   // the folder name
    std::string prefix;   // the sub-folder of the record root that holds it
    bool uploaded = false;
};

class RecordStore {
public:
    explicit RecordStore(AppSettings& settings) : settings_(settings) {}

    // Reads the record root and prefix from the settings file and settles on folders
    // that exist: an empty or missing root means the default record root (created
    // private). Writes a key back only for a folder it had to create.
    void resolveRecordRoot();

    // The folder that holds the records: record root / prefix.
    std::filesystem::path prefixFolder() const;
    std::filesystem::path recordFolder(const std::string& prefix, const std::string& folder) const;

    // Every record folder under the prefix folder, newest first (by folder name).
    // `nextSerial` is raised past the highest serial of `today`.
    std::vector<RecordEntry> scan(const Day& today, int& nextSerial) const;

    // Creates the folder of a new record, private to this user; nullopt when the
    // folder cannot be made.
    std::optional<std::string> createFolder(const Day& today, int serial,
                                            std::filesystem::path* path = nullptr) const;

    AppSettings& settings() const { return settings_; }

private:
    AppSettings& settings_;
};

} // namespace vz::app
