#include "net/login/web_reply.h"

#include "platform/text.h"

#include <json/reader.h>

#include <memory>

namespace vz::net {
namespace {

bool isUtf8(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t extra = 0;
        char32_t min = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0) { extra = 1; min = 0x80; }
        else if ((c & 0xF0) == 0xE0) { extra = 2; min = 0x800; }
        else if ((c & 0xF8) == 0xF0) { extra = 3; min = 0x10000; }
        else return false;
        if (i + extra >= s.size()) return false;
        char32_t value = c & (0x3F >> extra);
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            value = (value << 6) | (t & 0x3F);
        }
        if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

} // namespace

std::string replyTextAsUtf8(std::string_view reply)
{
    if (isUtf8(reply))
        return std::string(reply);
    return gbkToUtf8(reply);
}

std::optional<Json::Value> parseReplyObject(std::string_view reply)
{
    const std::string text = replyTextAsUtf8(reply);
    Json::CharReaderBuilder builder;
    builder["collectComments"] = true;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors) || !root.isObject())
        return std::nullopt;
    return root;
}

std::optional<std::string> textMember(const Json::Value& object, const char* key)
{
    if (!object.isObject())
        return std::nullopt;
    const Json::Value* v = object.find(key, key + std::char_traits<char>::length(key));
    if (!v || !v->isString())
        return std::nullopt;
    return v->asString();
}

std::optional<long long> integerMember(const Json::Value& object, const char* key)
{
    if (!object.isObject())
        return std::nullopt;
    const Json::Value* v = object.find(key, key + std::char_traits<char>::length(key));
    if (!v || v->isBool() || !v->isInt64())
        return std::nullopt;
    return static_cast<long long>(v->asInt64());
}

const Json::Value* objectMember(const Json::Value& object, const char* key)
{
    if (!object.isObject())
        return nullptr;
    const Json::Value* v = object.find(key, key + std::char_traits<char>::length(key));
    return v && v->isObject() ? v : nullptr;
}

bool replySucceeded(const Json::Value& object)
{
    const auto code = integerMember(object, "errCode");
    return code && *code == 0;
}

} // namespace vz::net
