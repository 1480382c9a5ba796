#include "app/core/web_texts.h"

#include <QString>

#include <cstdio>

namespace vz::app {

std::string escapeForForm(std::string_view utf8)
{
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    std::string out;
    char buf[16];
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if ((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')) {
            out += static_cast<char>(u);
            continue;
        }
        if (u >= 256)
            std::snprintf(buf, sizeof buf, "%%u%x", static_cast<unsigned>(u));
        else
            std::snprintf(buf, sizeof buf, "%%%02x", static_cast<unsigned>(u));
        out += buf;
    }
    return out;
}

bool isDigits(std::string_view text, std::size_t length)
{
    if (text.size() != length)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

std::string reportViewToken(std::string_view reportNumber, std::string_view phone)
{
    const std::string plain = std::string(reportNumber) + "/" + std::string(phone);
    std::string out;
    char buf[4];
    for (char c : plain) {
        // Two digits always: a single digit with a blank would break the address.
        std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned>(static_cast<unsigned char>(c) ^ kReportTokenByte));
        out += buf;
    }
    return out;
}

std::string singleLineText(std::string_view utf8)
{
    std::string out;
    for (char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            continue;
        out += c;
    }
    return out;
}

} // namespace vz::app
