#include "app/core/text_escapes.h"

#include <QString>

#include <vector>

namespace vz::app {
namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::string decodeUnicodeEscapes(std::string_view text)
{
    if (text.size() <= 5)
        return {};
    std::vector<char16_t> units;
    for (std::size_t i = 0; i + 6 <= text.size();) {
        if (text[i] != '\\' || text[i + 1] != 'u') {
            ++i;
            continue;
        }
        int unit = 0;
        bool hex = true;
        for (std::size_t k = 2; k < 6 && hex; ++k) {
            const int v = hexValue(text[i + k]);
            hex = v >= 0;
            unit = unit * 16 + v;
        }
        if (!hex) {
            ++i;
            continue;
        }
        units.push_back(static_cast<char16_t>(unit));
        i += 6;
    }
    return QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size())).toStdString();
}

} // namespace vz::app
