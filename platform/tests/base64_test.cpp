#include "platform/base64.h"

#include <gtest/gtest.h>

namespace vz {
namespace {

TEST(PlatformBase64, EncodesAndDecodesTheStandardVectors) {
    const std::vector<std::pair<std::string, std::string>> vectors = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {std::string("\xFF\xFE\x00", 3), "//4A"},
        {std::string("\0\xFF\xFE", 3), "AP/+"},
    };
    for (const auto& [plain, encoded] : vectors) {
        const std::vector<std::uint8_t> bytes(plain.begin(), plain.end());
        EXPECT_EQ(base64Encode(bytes), encoded);
        EXPECT_EQ(base64Encode(std::string_view(plain)), encoded);
        EXPECT_EQ(base64Decode(encoded), bytes) << encoded;
        EXPECT_EQ(base64DecodeLeading(encoded), plain) << encoded;
    }
}

TEST(PlatformBase64, WholeTextDecodingSkipsWhiteSpaceAndRefusesAnythingElse) {
    EXPECT_EQ(base64Decode("Zm9v\r\nYmFy"), (std::vector<std::uint8_t>{'f', 'o', 'o', 'b', 'a', 'r'}));
    for (const char* bad : {"Zm9", "Zm=v", "Zm9v!", "Zg===", "Z"})
        EXPECT_EQ(base64Decode(bad), std::nullopt) << bad;
    EXPECT_EQ(base64Decode(std::string_view("Zm9v\0", 5)), std::nullopt);
}

TEST(PlatformBase64, LeadingDecodingStopsAtTheFirstCharacterOutsideTheAlphabet) {
    EXPECT_EQ(base64DecodeLeading("Zm9v\r\nYmFy"), "foo");
    EXPECT_EQ(base64DecodeLeading("Zg==Zm8="), "f");
    EXPECT_EQ(base64DecodeLeading("Zm9"), "fo"); // the unfinished byte is dropped
    EXPECT_EQ(base64DecodeLeading("!Zm9v"), "");
}

} // namespace
} // namespace vz
