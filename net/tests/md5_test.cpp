#include "net/md5/md5.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct DigestCase {
    std::string input;
    const char* hex;
};

TEST(NetMd5, Rfc1321Suite) {
    const DigestCase cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) EXPECT_EQ(Md5Hex(c.input), c.hex) << '"' << c.input << '"';
}

// Feeding the same bytes in uneven pieces must not change the digest, across the
// 56- and 64-byte padding boundaries.
TEST(NetMd5, PiecewiseUpdateMatchesWhole) {
    std::string data;
    for (int i = 0; i < 300; ++i) data.push_back(char(i * 37 + 11));
    for (std::size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 300u}) {
        std::string part = data.substr(0, length);
        MD5 pieces;
        for (std::size_t at = 0, step = 1; at < part.size(); at += step, step = step * 2 + 1)
            pieces.update(part.data() + at, std::min(step, part.size() - at));
        pieces.finalize();
        EXPECT_EQ(pieces.hex_digest(), Md5Hex(part)) << length;
    }
}

TEST(NetMd5, MisuseIsRefusedAndKeepsDigest) {
    MD5 md5;
    EXPECT_EQ(md5.hex_digest(), "");
    EXPECT_TRUE(md5.raw_digest().empty());
    md5.update("abc");
    md5.finalize();
    md5.update("more");
    md5.finalize();
    EXPECT_EQ(md5.hex_digest(), "900150983cd24fb0d6963f7d28e17f72");
    ASSERT_EQ(md5.raw_digest().size(), 16u);
    EXPECT_EQ(md5.raw_digest()[0], 0x90);
    md5.init();
    md5.finalize();
    EXPECT_EQ(md5.hex_digest(), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(NetHmacMd5, Rfc2104AndLongKeyVectors) {
    struct Case {
        std::string key, data;
        const char* hex;
    } const cases[] = {
        {std::string(16, '\x0b'), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
        {"Jefe", "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738"},
        {std::string(16, '\xaa'), std::string(50, '\xdd'), "56be34521d144c88dbb8c733f0e8b3f6"},
        // A key longer than one block is hashed first.
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
    };
    for (const auto& c : cases) {
        auto mac = HmacMd5(c.key, c.data);
        EXPECT_EQ(HexLower(mac.data(), mac.size()), c.hex) << c.data;
    }
}

}  // namespace
