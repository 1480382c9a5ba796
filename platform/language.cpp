#include "platform/language.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace vz {

bool languageIsChinesePrc(const char* lcAll, const char* lcMessages, const char* lang) {
    for (const char* v : {lcAll, lcMessages, lang})
        if (v && *v)
            return std::strncmp(v, "zh_CN", 5) == 0;
    return false;
}

bool systemLanguageIsChinesePrc() {
    return languageIsChinesePrc(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

} // namespace vz
