#include "app/core/record_store.h"

#include "app/core/person_file.h"
#include "app/core/record_files.h"
#include "platform/profile.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace vz::app {

void RecordStore::resolveRecordRoot()
{
    AppSettings& s = settings_;
    const Profile ini = Profile::load(s.settingsFile);
    s.recordRoot = ini.value(kConfigSection, "档案目录", "", kPathCapacity);
    s.recordPrefix = ini.value(kConfigSection, "档案前缀", "默认", kPathCapacity);

    std::error_code ec;
    const fs::path fallback = s.defaultRecordRoot().lexically_normal();
    fs::create_directories(fallback.parent_path(), ec);
    if (s.recordRoot.empty()) {
        makePrivateFolder(fallback);
        makePrivateFolder(fallback / s.recordPrefix);
        s.recordRoot = fallback.string();
    }
    // A chosen root that is gone (an unplugged drive) gives way to the default one.
    if (!fs::is_directory(fs::path(s.recordRoot), ec)) {
        s.recordRoot = fallback.string();
        if (!fs::is_directory(fallback, ec)) {
            makePrivateFolder(fallback);
            writeProfileString(s.settingsFile, kConfigSection, "档案目录", s.recordRoot);
        }
    }
    const fs::path prefix = prefixFolder();
    if (!fs::is_directory(prefix, ec)) {
        makePrivateFolder(prefix);
        writeProfileString(s.settingsFile, kConfigSection, "档案前缀", s.recordPrefix);
    }
}

fs::path RecordStore::prefixFolder() const
{
    return fs::path(settings_.recordRoot) / settings_.recordPrefix;
}

fs::path RecordStore::recordFolder(const std::string& prefix, const std::string& folder) const
{
    return fs::path(settings_.recordRoot) / prefix / folder;
}

std::vector<RecordEntry> RecordStore::scan(const Day& today, int& nextSerial) const
{
    std::vector<RecordEntry> entries;
    const fs::path base = prefixFolder();
    std::error_code ec;
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        if (!it->is_directory(entryError))
            continue;
        RecordEntry entry;
        entry.folder = it->path().filename().string();
        entry.number = recordNumberOf(entry.folder);
        entry.prefix = settings_.recordPrefix;
        entry.uploaded = fs::exists(it->path() / kUploadedMarker, entryError);
        if (const auto serial = serialOnDay(entry.folder, today))
            nextSerial = std::max(nextSerial, *serial + 1);
        const fs::path personFile = it->path() / kPersonFileName;
        if (fs::exists(personFile, entryError))
            entry.name = readPersonName(personFile);
        entries.push_back(std::move(entry));
    }
    // The folders are named by date and serial: the highest name is the newest.
    std::sort(entries.begin(), entries.end(),
              [](const RecordEntry& a, const RecordEntry& b) { return a.folder > b.folder; });
    return entries;
}

std::optional<std::string> RecordStore::createFolder(const Day& today, int serial,
                                                     fs::path* path) const
{
    const std::string name = recordNumber(today, serial);
    const fs::path folder = prefixFolder() / name;
    if (path)
        *path = folder;
    // An existing folder is not a new record: creation must really make it.
    if (!makePrivateFolder(folder))
        return std::nullopt;
    return name;
}

} // namespace vz::app
