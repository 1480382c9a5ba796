#include "platform/secret_store.h"

#include "platform/paths.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace vz {
namespace {

constexpr char kMagic[4] = {'V', 'Z', 'P', '1'};
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
constexpr const char* kKeyFileName = "protect.key";

using Key = std::array<std::uint8_t, kKeySize>;

void setError(std::string* error, std::string text) {
    if (error)
        *error = std::move(text);
}

bool readKeyFile(const std::filesystem::path& file, Key& key, std::string* error) {
    int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        setError(error, "cannot read the protection key " + file.string() + ": " + std::strerror(errno));
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)) {
        setError(error, "the protection key " + file.string() + " is not a private file of this user");
        ok = false;
    } else if (ok && st.st_size != static_cast<off_t>(kKeySize)) {
        setError(error, "the protection key " + file.string() + " is damaged");
        ok = false;
    }
    if (ok && ::read(fd, key.data(), kKeySize) != static_cast<ssize_t>(kKeySize)) {
        setError(error, "cannot read the protection key " + file.string());
        ok = false;
    }
    ::close(fd);
    return ok;
}

// A new random key, written beside its final name and linked into place so
// that two processes starting at once end up with the same key.
bool createKeyFile(const std::filesystem::path& file, std::string* error) {
    Key key;
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) {
        setError(error, "no random source for the protection key");
        return false;
    }
    std::filesystem::path temp = file;
    temp += ".new." + std::to_string(::getpid());
    ::unlink(temp.c_str());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        setError(error, "cannot create the protection key: " + std::string(std::strerror(errno)));
        return false;
    }
    bool ok = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    OPENSSL_cleanse(key.data(), key.size());
    if (ok && ::link(temp.c_str(), file.c_str()) != 0 && errno != EEXIST)
        ok = false;
    int err = errno;
    ::unlink(temp.c_str());
    if (!ok)
        setError(error, "cannot create the protection key: " + std::string(std::strerror(err)));
    return ok;
}

// The key of the current user, read each time it is needed: a key file that
// was opened up or replaced is noticed at once.
bool userKey(Key& key, std::string* error) {
    auto folder = configFolder(error);
    if (!folder)
        return false;
    const std::filesystem::path file = *folder / kKeyFileName;
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 && errno == ENOENT && !createKeyFile(file, error))
        return false;
    return readKeyFile(file, key, error);
}

struct CipherDeleter {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter>;

std::string associatedData(std::string_view context) {
    return std::string(kMagic, sizeof kMagic) + std::string(context);
}

} // namespace

std::optional<std::vector<std::uint8_t>> protectData(std::string_view plain, std::string_view context,
                                                     std::string* error) {
    Key key;
    if (!userKey(key, error))
        return std::nullopt;
    std::vector<std::uint8_t> out(sizeof kMagic + kNonceSize + plain.size() + kTagSize);
    std::memcpy(out.data(), kMagic, sizeof kMagic);
    std::uint8_t* nonce = out.data() + sizeof kMagic;
    std::uint8_t* body = nonce + kNonceSize;
    const std::string aad = associatedData(context);
    Cipher ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    bool ok = ctx && RAND_bytes(nonce, kNonceSize) == 1 &&
              EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1 &&
              EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(aad.data()),
                                static_cast<int>(aad.size())) == 1 &&
              EVP_EncryptUpdate(ctx.get(), body, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                                static_cast<int>(plain.size())) == 1 &&
              EVP_EncryptFinal_ex(ctx.get(), body + len, &len) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, body + plain.size()) == 1;
    OPENSSL_cleanse(key.data(), key.size());
    if (!ok) {
        setError(error, "cannot protect the data");
        return std::nullopt;
    }
    return out;
}

std::optional<std::string> unprotectData(const std::vector<std::uint8_t>& sealed, std::string_view context,
                                         std::string* error) {
    if (sealed.size() < sizeof kMagic + kNonceSize + kTagSize || std::memcmp(sealed.data(), kMagic, sizeof kMagic) != 0) {
        setError(error, "not protected data");
        return std::nullopt;
    }
    Key key;
    if (!userKey(key, error))
        return std::nullopt;
    const std::uint8_t* nonce = sealed.data() + sizeof kMagic;
    const std::uint8_t* body = nonce + kNonceSize;
    const std::size_t bodySize = sealed.size() - sizeof kMagic - kNonceSize - kTagSize;
    std::vector<std::uint8_t> tag(body + bodySize, body + bodySize + kTagSize);
    std::string plain(bodySize, '\0');
    const std::string aad = associatedData(context);
    Cipher ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1 &&
              EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(aad.data()),
                                static_cast<int>(aad.size())) == 1 &&
              EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len, body,
                                static_cast<int>(bodySize)) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1 &&
              EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + len, &len) == 1;
    OPENSSL_cleanse(key.data(), key.size());
    if (!ok) {
        OPENSSL_cleanse(plain.data(), plain.size());
        setError(error, "the protected data was altered or belongs to another user");
        return std::nullopt;
    }
    return plain;
}

std::optional<std::string> protectToBase64(std::string_view plain, std::string_view context, std::string* error) {
    auto sealed = protectData(plain, context, error);
    if (!sealed)
        return std::nullopt;
    return base64Encode(*sealed);
}

std::optional<std::string> unprotectFromBase64(std::string_view base64, std::string_view context,
                                               std::string* error) {
    auto sealed = base64Decode(base64);
    if (!sealed) {
        setError(error, "not Base64 text");
        return std::nullopt;
    }
    return unprotectData(*sealed, context, error);
}

} // namespace vz
