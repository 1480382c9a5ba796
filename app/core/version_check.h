// The version check of the start: probe the main server, read the version file
// of the check server, decide whether the offered version is to be asked about,
// and fetch its installer with its signature into a private folder. No window:
// the offer goes to a callback, which the main window turns into a queued call.
#pragma once

#include "app/core/app_settings.h"
#include "app/core/update_fetch.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace vz::app {

inline constexpr const char* kIgnoreVersionKey = "ignore version";
inline constexpr const char* kVersionInfoPath = "/UpgrdateInfo/Collection/infos.json";
inline constexpr const char* kInstallerFolder = "/UpgrdateInfo/Collection/";
inline constexpr const char* kFallbackMainPort = "8090";

// What the main window is told when a newer version is offered.
struct NewVersionInfo {
    int major = 0;
    int minor = 0;
    std::filesystem::path installerPath;   // set once the installer and its signature arrived
    std::filesystem::path signaturePath;
    std::string releaseNote;               // UTF-8
    std::string downloadError;             // why there is no installer; empty otherwise
};

// The member "client" of the version file.
struct OfferedVersion {
    int major = 0;
    int minor = 0;
    std::string file;
    std::string message;
};

struct VersionCheckConfig {
    std::string fallbackHost;       // empty: the configured main server is never replaced
    std::string trustAnchorPem;     // empty: nothing is downloaded, updates cannot be installed
    std::filesystem::path workFolder;
    std::string extraCaFile;        // one more certificate authority for TLS (tests)
    std::uint64_t maxInfoBytes = 64 * 1024;
    std::uint64_t maxInstallerBytes = 512ull * 1024 * 1024;
    std::uint64_t maxSignatureBytes = 64 * 1024;
    long connectTimeoutMs = 20000;
    long stallSeconds = 60;
};

// The program's build settings: fallback host and trust anchor as configured.
VersionCheckConfig builtInVersionCheckConfig(const std::filesystem::path& workFolder);

// nullopt when the reply is no JSON object, "client" is no object, or a member has
// another type than the version file gives it. Missing numbers read as 0, a
// missing message as empty; a leading UTF-8 byte order mark is skipped.
std::optional<OfferedVersion> parseVersionInfo(const std::string& reply);

// Asked about only when newer than the own version and not the ignored one
// (`ignored` as the settings file holds it, compared as text).
bool shouldOfferVersion(int major, int minor, const std::string& ignored);
std::string versionText(int major, int minor);

// The installer's local name: the last component of the server's name when it is
// a plain file name of letters, digits, '.', '_' and '-' (not starting with '.');
// nullopt otherwise.
std::optional<std::string> installerFileName(const std::string& serverName);

class VersionCheck {
public:
    using Offer = std::function<void(const NewVersionInfo&)>;

    VersionCheck(AppSettings& settings, VersionCheckConfig config);
    ~VersionCheck();  // stops and joins
    VersionCheck(const VersionCheck&) = delete;
    VersionCheck& operator=(const VersionCheck&) = delete;

    // Runs the check once on its own thread; `offer` is called on that thread.
    void start(Offer offer);
    void stop();
    void wait();

    // The steps, each on the calling thread.
    // True when the main server answered index.html over http or https; otherwise
    // the fallback replaces it in memory, when one is configured.
    bool probeMainServer();
    // The offer to ask about, nullopt when there is none.
    std::optional<NewVersionInfo> check();

private:
    FetchLimits limits(std::uint64_t maxBytes) const;
    std::string downloadInstaller(const std::string& name, NewVersionInfo& info);

    AppSettings& settings_;
    // Taken on the constructing thread: the settings command may rewrite it meanwhile.
    const std::string checkServer_;
    VersionCheckConfig config_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace vz::app
