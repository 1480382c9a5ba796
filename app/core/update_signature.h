// The check that stands in for the platform's code signature: a detached CMS
// signature (DER) over the installer's bytes, made by a certificate that chains
// to the trust anchor built into the program.
#pragma once

#include <filesystem>
#include <string>

namespace vz::app {

// True when `signature` signs exactly the bytes of `file` and its signer chains
// to one of the certificates of `anchorPem`. An empty anchor verifies nothing.
bool verifyDetachedSignature(const std::filesystem::path& file, const std::filesystem::path& signature,
                             const std::string& anchorPem, std::string* error = nullptr);

} // namespace vz::app
