#include "net/mail/base64.h"

#include "platform/base64.h"

std::string Base64Encode(std::string_view bytes) { return vz::base64Encode(bytes); }

// A server's challenge line may carry more after its Base64 text.
std::string Base64Decode(std::string_view text) { return vz::base64DecodeLeading(text); }
