// A relay copied into a private folder beside one fake target, as a host installs it,
// and the host's side of the library message sink.
#pragma once

#include "adapters/lsrelay/tests/fake_target.h"
#include "platform/module.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace relaytest {

namespace fs = std::filesystem;

// A fresh folder under the temporary folder, removed with everything in it.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& tag);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const fs::path& path() const { return path_; }
    // Copies `file` into the folder under `name` (its own name when empty).
    fs::path add(const fs::path& file, const std::string& name = {}) const;

private:
    fs::path path_;
};

// The relay and the fake target, each copied into one scratch folder, the relay loaded.
// The destructor unloads both and checks that the fake went with the relay.
class RelayBesideFake {
public:
    RelayBesideFake(const fs::path& relay, const fs::path& fake);
    ~RelayBesideFake();

    vz::Module& relay() { return relay_; }
    void* entry(const char* name) const { return relay_.symbol(name); }
    // The fake the relay bound (null when it is not loaded).
    FakeScript* script() const { return script_; }
    const fs::path& fakeCopy() const { return fakeCopy_; }

private:
    ScratchFolder folder_;
    fs::path fakeCopy_;
    vz::Module relay_;
    FakeScript* script_ = nullptr;
};

// Whether the library at `file` is loaded in this process.
bool isLoaded(const fs::path& file);
// The script of the fake loaded from `file`, or null.
FakeScript* loadedFakeScript(const fs::path& file);

// What libraries handed to the host's VzLibraryMessage, oldest first.
struct HostMessage {
    std::string text;
    std::string caption;
    int icon;
};
std::vector<HostMessage>& hostMessages();

// The names a library defines in its dynamic symbol table.
std::set<std::string> exportedNames(const fs::path& library);

// Runs the probe program in a child process whose LD_LIBRARY_PATH is `libraryPath`:
// it loads `relay`, calls `query` (an int function without arguments) through it and
// prints what it found of `targetFile` ("loaded <path> result <r> calls <n>"), or
// "refused <reason>" when the relay did not load.
std::string probeInChild(const fs::path& relay, const std::string& targetFile, const std::string& query,
                         const std::string& libraryPath);

} // namespace relaytest
