#include "app/core/version_check.h"

#include "app/core/update_build_settings.h"
#include "platform/atomic_file.h"
#include "platform/profile.h"

#include <json/json.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace vz::app {

namespace {

constexpr std::size_t kIgnoreVersionCapacity = 8;

bool isInteger(const Json::Value& v)
{
    return (v.type() == Json::intValue || v.type() == Json::uintValue) && v.isInt();
}

// An integer member; absent reads as 0; another type refuses the reply.
bool readInt(const Json::Value& object, const char* key, int& out)
{
    const Json::Value& v = object[key];
    if (v.isNull()) {
        out = 0;
        return true;
    }
    if (!isInteger(v))
        return false;
    out = v.asInt();
    return true;
}

bool readText(const Json::Value& object, const char* key, std::string& out)
{
    const Json::Value& v = object[key];
    if (v.isNull()) {
        out.clear();
        return true;
    }
    if (!v.isString())
        return false;
    out = v.asString();
    return true;
}

} // namespace

VersionCheckConfig builtInVersionCheckConfig(const fs::path& workFolder)
{
    VersionCheckConfig c;
    c.fallbackHost = kBuiltInFallbackHost;
    c.trustAnchorPem = kBuiltInTrustAnchorPem;
    c.workFolder = workFolder;
    return c;
}

std::optional<OfferedVersion> parseVersionInfo(const std::string& reply)
{
    std::string text = reply;
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    Json::CharReaderBuilder builder;
    builder["collectComments"] = true;
    Json::Value root;
    std::string errors;
    std::istringstream in(text);
    if (!Json::parseFromStream(builder, in, &root, &errors) || !root.isObject())
        return std::nullopt;
    OfferedVersion offered;
    const Json::Value& client = root["client"];
    if (client.isNull())
        return offered;
    if (!client.isObject())
        return std::nullopt;
    if (!readInt(client, "major", offered.major) || !readInt(client, "minor", offered.minor) ||
        !readText(client, "file", offered.file) || !readText(client, "message", offered.message))
        return std::nullopt;
    return offered;
}

std::string versionText(int major, int minor)
{
    return std::to_string(major) + "." + std::to_string(minor);
}

bool shouldOfferVersion(int major, int minor, const std::string& ignored)
{
    if (versionText(major, minor) == ignored)
        return false;
    return major > kVersionMajor || (major == kVersionMajor && minor > kVersionMinor);
}

std::optional<std::string> installerFileName(const std::string& serverName)
{
    const std::size_t cut = serverName.find_last_of("/\\");
    const std::string name = cut == std::string::npos ? serverName : serverName.substr(cut + 1);
    if (name.empty() || name[0] == '.' || name.size() > 200)
        return std::nullopt;
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '_' || c == '-';
        if (!plain)
            return std::nullopt;
    }
    return name;
}

VersionCheck::VersionCheck(AppSettings& settings, VersionCheckConfig config)
    : settings_(settings), checkServer_("https://" + settings.checkHost), config_(std::move(config))
{
}

VersionCheck::~VersionCheck()
{
    stop();
    wait();
}

void VersionCheck::start(Offer offer)
{
    if (thread_.joinable())
        return;
    stop_ = false;
    thread_ = std::thread([this, offer = std::move(offer)] {
        probeMainServer();
        if (auto info = check(); info && !stop_)
            offer(*info);
    });
}

void VersionCheck::stop()
{
    stop_ = true;
}

void VersionCheck::wait()
{
    if (thread_.joinable())
        thread_.join();
}

FetchLimits VersionCheck::limits(std::uint64_t maxBytes) const
{
    FetchLimits l;
    l.maxBytes = maxBytes;
    l.connectTimeoutMs = config_.connectTimeoutMs;
    l.stallSeconds = config_.stallSeconds;
    l.extraCaFile = config_.extraCaFile;
    l.stop = &stop_;
    return l;
}

bool VersionCheck::probeMainServer()
{
    const auto [host, port] = settings_.mainServer();
    for (const char* scheme : {"http", "https"}) {
        std::string body;
        const std::string url = std::string(scheme) + "://" + host + ":" + port;
        if (fetchToString(url, "/index.html", body, limits(config_.maxInfoBytes)).ok && !body.empty())
            return true;
        if (stop_)
            return false;
    }
    if (!config_.fallbackHost.empty())
        settings_.setMainServer(config_.fallbackHost, kFallbackMainPort);
    return false;
}

std::optional<NewVersionInfo> VersionCheck::check()
{
    std::string reply;
    if (!fetchToString(checkServer_, kVersionInfoPath, reply, limits(config_.maxInfoBytes)).ok)
        return std::nullopt;
    const auto offered = parseVersionInfo(reply);
    if (!offered)
        return std::nullopt;
    const std::string ignored =
        profileString(settings_.settingsFile, kParamSection, kIgnoreVersionKey, "", kIgnoreVersionCapacity);
    if (!shouldOfferVersion(offered->major, offered->minor, ignored))
        return std::nullopt;
    const auto name = installerFileName(offered->file);
    if (!name)
        return std::nullopt;

    NewVersionInfo info;
    info.major = offered->major;
    info.minor = offered->minor;
    info.releaseNote = offered->message;
    // Without a trust anchor nothing could ever be installed: nothing is fetched.
    if (!config_.trustAnchorPem.empty())
        info.downloadError = downloadInstaller(*name, info);
    return info;
}

// Empty on success. The installer and its signature land in a fresh folder of
// their own inside the private work folder.
std::string VersionCheck::downloadInstaller(const std::string& name, NewVersionInfo& info)
{
    std::string pattern = (config_.workFolder / "update-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return "cannot create a folder in " + config_.workFolder.string();
    const fs::path folder = pattern;

    auto fetchFile = [&](const std::string& remote, const fs::path& local, std::uint64_t cap) -> std::string {
        AtomicFile out(local, 0600);
        if (!out.ok())
            return out.error();
        const FetchResult r = fetchToSink(
            checkServer_, kInstallerFolder + remote,
            [&out](const char* data, std::size_t n) { return out.write(std::string_view(data, n)); }, limits(cap));
        if (!r.ok)
            return r.error;
        return out.commit() ? std::string() : out.error();
    };
    std::string error = fetchFile(name, folder / name, config_.maxInstallerBytes);
    if (error.empty())
        error = fetchFile(name + ".sig", folder / (name + ".sig"), config_.maxSignatureBytes);
    if (!error.empty()) {
        std::error_code ec;
        fs::remove_all(folder, ec);
        return error;
    }
    info.installerPath = folder / name;
    info.signaturePath = folder / (name + ".sig");
    return {};
}

} // namespace vz::app
