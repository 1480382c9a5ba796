// The web service's JSON replies, read defensively: a reply is one JSON object,
// and a member counts only when it has the type the caller expects.
#pragma once

#include <json/value.h>

#include <optional>
#include <string>
#include <string_view>

namespace vz::net {

// The reply as UTF-8: kept when it is valid UTF-8, else read as GBK.
std::string replyTextAsUtf8(std::string_view reply);

// The reply (either encoding) parsed as one JSON object; nullopt for a reply
// that is no JSON, or whose root is an array or a bare value.
std::optional<Json::Value> parseReplyObject(std::string_view reply);

std::optional<std::string> textMember(const Json::Value& object, const char* key);
std::optional<long long> integerMember(const Json::Value& object, const char* key);
// Null when the member is missing or no object.
const Json::Value* objectMember(const Json::Value& object, const char* key);

// "errCode" is an integer and 0.
bool replySucceeded(const Json::Value& object);

} // namespace vz::net
