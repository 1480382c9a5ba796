#include "app/core/startup_password.h"

#include "platform/paths.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QString>

#include <cstdio>
#include <fstream>
#include <vector>

namespace vz::app {
namespace {

constexpr int kIterations = 200000;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;
constexpr const char* kScheme = "pbkdf2-sha256";

std::string hex(const unsigned char* p, std::size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(digits[p[i] >> 4]);
        out.push_back(digits[p[i] & 15]);
    }
    return out;
}

std::optional<std::vector<unsigned char>> unhex(const std::string& text)
{
    if (text.size() % 2)
        return std::nullopt;
    std::vector<unsigned char> out;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int v = 0;
        for (char c : text.substr(i, 2)) {
            v <<= 4;
            if (c >= '0' && c <= '9') v |= c - '0';
            else if (c >= 'a' && c <= 'f') v |= c - 'a' + 10;
            else return std::nullopt;
        }
        out.push_back(static_cast<unsigned char>(v));
    }
    return out;
}

bool derive(const std::string& password, const std::vector<unsigned char>& salt, int iterations,
            unsigned char* out, std::size_t outLength)
{
    return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                             static_cast<int>(salt.size()), iterations, EVP_sha256(),
                             static_cast<int>(outLength), out) == 1;
}

std::vector<std::string> split(const std::string& text, char sep)
{
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == sep) parts.emplace_back();
        else parts.back().push_back(c);
    }
    return parts;
}

struct ParsedRecord {
    int iterations = 0;
    std::vector<unsigned char> salt, hash;
};

std::optional<ParsedRecord> parseRecord(const std::string& record)
{
    const auto parts = split(record, '$');
    if (parts.size() != 4 || parts[0] != kScheme)
        return std::nullopt;
    const int iterations = std::atoi(parts[1].c_str());
    auto salt = unhex(parts[2]);
    auto hash = unhex(parts[3]);
    if (iterations < 1 || !salt || salt->empty() || !hash || hash->size() != kHashBytes)
        return std::nullopt;
    return ParsedRecord{iterations, std::move(*salt), std::move(*hash)};
}

int characters(const std::string& utf8) { return static_cast<int>(QString::fromStdString(utf8).size()); }

} // namespace

std::optional<std::filesystem::path> passwordFile()
{
    const auto folder = twainFolder();
    if (!folder)
        return std::nullopt;
    return *folder / "windowwp.ds";
}

std::string makePasswordRecord(const std::string& password)
{
    if (password.empty())
        return {};
    std::vector<unsigned char> salt(kSaltBytes);
    unsigned char hash[kHashBytes];
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1 ||
        !derive(password, salt, kIterations, hash, sizeof hash))
        return {};
    return std::string(kScheme) + "$" + std::to_string(kIterations) + "$" +
           hex(salt.data(), salt.size()) + "$" + hex(hash, sizeof hash);
}

bool verifyPassword(const std::string& record, const std::string& password)
{
    if (record.empty())
        return password.empty();
    const auto parsed = parseRecord(record);
    if (!parsed)
        return false;
    unsigned char hash[kHashBytes];
    if (!derive(password, parsed->salt, parsed->iterations, hash, sizeof hash))
        return false;
    return CRYPTO_memcmp(hash, parsed->hash.data(), kHashBytes) == 0;
}

StoredPassword readStoredPassword(const std::filesystem::path& file)
{
    using S = StoredPassword::State;
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (status.type() == std::filesystem::file_type::not_found)
        return {S::None, {}};
    std::ifstream in(file, std::ios::binary);
    std::string first, second;
    if (ec || !std::filesystem::is_regular_file(status) || !in || !std::getline(in, first) ||
        !std::getline(in, second))
        return {S::Unreadable, {}};
    if (!second.empty() && second.back() == '\r')
        second.pop_back();
    if (second.empty())
        return {S::None, {}};
    if (!parseRecord(second))
        return {S::Unreadable, {}};
    return {S::Set, second};
}

std::string unreadablePasswordMessage(const std::filesystem::path& file)
{
    return "启动密码文件无法读取，程序不能启动:\n" + file.string() +
           "\n\n要重设启动密码，请删除这个文件后重新启动程序，再在“设置密码”中设置新密码。";
}

std::string readPasswordRecord(const std::filesystem::path& file)
{
    const StoredPassword stored = readStoredPassword(file);
    // Not empty, and no record of ours: every check against it fails.
    return stored.state == StoredPassword::State::Unreadable ? std::string("unreadable") : stored.record;
}

bool writePasswordRecord(const std::filesystem::path& file, const std::string& record)
{
    const std::filesystem::path partial = file.string() + ".part";
    std::FILE* out = std::fopen(partial.c_str(), "wb");
    if (!out)
        return false;
    const std::string text = "0\r\n" + record + "\r\n";
    bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    ok = std::fclose(out) == 0 && ok;
    std::error_code ec;
    if (ok)
        std::filesystem::rename(partial, file, ec);
    if (!ok || ec) {
        std::filesystem::remove(partial, ec);
        return false;
    }
    return true;
}

PasswordChange checkPasswordChange(const std::string& oldPassword, const std::string& newPassword,
                                   const std::string& confirmation, const std::string& storedRecord)
{
    using O = PasswordChange::Outcome;
    if (newPassword != confirmation)
        return {O::Mismatch, {}};
    if (!newPassword.empty() && characters(newPassword) < 6)
        return {O::TooShort, {}};
    if (!newPassword.empty() && newPassword == oldPassword)
        return {O::SameAsOld, {}};
    if (!verifyPassword(storedRecord, oldPassword))
        return {O::WrongOld, {}};
    if (newPassword.empty())
        return {O::Cleared, {}};
    return {O::Set, makePasswordRecord(newPassword)};
}

} // namespace vz::app
