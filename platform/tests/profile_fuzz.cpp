// Fuzz target for the ini reader: any bytes as a GBK ini file, every section and key
// read back, and one edit written and parsed again.
#include "platform/profile.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    vz::Profile profile = vz::Profile::parse(text);
    std::string firstSection, firstKey;
    // Names with bytes that are no GBK come back in another spelling, which may not
    // find them again: only the reads themselves are checked.
    for (const std::string& section : profile.sections()) {
        (void)profile.hasSection(section);
        if (firstSection.empty()) firstSection = section;
        for (const std::string& key : profile.keys(section)) {
            (void)profile.contains(section, key);
            if (firstKey.empty() && section == firstSection) firstKey = key;
            const std::string value = profile.value(section, key, "none", 16);
            if (value.size() > 15 * 3) std::abort();  // at most 15 GBK bytes, each at most 3 in UTF-8
            (void)profile.value(section, key);
            (void)profile.intValue(section, key, -7);
        }
    }
    (void)vz::Profile::parse(profile.text()).text();

    if (!firstSection.empty()) {
        const std::string key = firstKey.empty() ? "Key" : firstKey;
        if (profile.setValue(firstSection, key, "值 1") && profile.value(firstSection, key) != "值 1") std::abort();
        profile.removeKey(firstSection, "Other");
        vz::Profile reread = vz::Profile::parse(profile.text());
        (void)reread.value(firstSection, key);
        profile.removeSection(firstSection);
        (void)profile.text();
    }
    return 0;
}
