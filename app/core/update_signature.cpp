#include "app/core/update_signature.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <memory>

namespace vz::app {

namespace {

template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using Store = std::unique_ptr<X509_STORE, Deleter<X509_STORE, X509_STORE_free>>;
using Cms = std::unique_ptr<CMS_ContentInfo, Deleter<CMS_ContentInfo, CMS_ContentInfo_free>>;

bool fail(std::string* error, const std::string& text)
{
    if (error) {
        *error = text;
        if (const unsigned long e = ERR_peek_last_error()) {
            char buffer[256];
            ERR_error_string_n(e, buffer, sizeof buffer);
            *error += std::string(": ") + buffer;
        }
    }
    ERR_clear_error();
    return false;
}

} // namespace

bool verifyDetachedSignature(const std::filesystem::path& file, const std::filesystem::path& signature,
                             const std::string& anchorPem, std::string* error)
{
    if (anchorPem.empty())
        return fail(error, "no trust anchor is built in");
    Store store(X509_STORE_new());
    Bio anchors(BIO_new_mem_buf(anchorPem.data(), static_cast<int>(anchorPem.size())));
    if (!store || !anchors)
        return fail(error, "out of memory");
    int loaded = 0;
    while (X509* cert = PEM_read_bio_X509(anchors.get(), nullptr, nullptr, nullptr)) {
        if (X509_STORE_add_cert(store.get(), cert) == 1)
            ++loaded;
        X509_free(cert);
    }
    ERR_clear_error();
    if (loaded == 0)
        return fail(error, "the trust anchor holds no certificate");
    // The signer is a code-signing certificate, not a mail one.
    X509_STORE_set_purpose(store.get(), X509_PURPOSE_ANY);

    Bio signatureIn(BIO_new_file(signature.c_str(), "rb"));
    if (!signatureIn)
        return fail(error, "cannot read the signature");
    Cms cms(d2i_CMS_bio(signatureIn.get(), nullptr));
    if (!cms)
        return fail(error, "the signature is not a CMS signature");
    Bio content(BIO_new_file(file.c_str(), "rb"));
    if (!content)
        return fail(error, "cannot read the installer");
    if (CMS_verify(cms.get(), nullptr, store.get(), content.get(), nullptr, CMS_BINARY) != 1)
        return fail(error, "the signature does not verify");
    return true;
}

} // namespace vz::app
