// The system default language, as the locale environment states it.
#pragma once

namespace vz {

// LC_ALL, LC_MESSAGES, LANG in that order; the first one set and not empty
// decides: true when it starts with "zh_CN".
bool systemLanguageIsChinesePrc();

// The same decision on given values (nullptr = not set).
bool languageIsChinesePrc(const char* lcAll, const char* lcMessages, const char* lang);

} // namespace vz
