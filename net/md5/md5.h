// MD5 message digest (RFC 1321) with HMAC-MD5 (RFC 2104) on top.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Streaming digest. Misuse (update after finalize, digest before it) writes a
// message to the error stream and leaves the state as it was.
class MD5 {
public:
    MD5();
    MD5(const void* data, std::size_t length);  // init + update + finalize

    void init();
    void update(const void* data, std::size_t length);
    void update(std::string_view text) { update(text.data(), text.size()); }
    void finalize();

    bool finalized() const { return finalized_; }
    // 16 bytes, or empty when not finalized.
    std::vector<std::uint8_t> raw_digest() const;
    // 32 lower-case hex digits, or empty when not finalized.
    std::string hex_digest() const;

private:
    void transform(const std::uint8_t block[64]);

    std::uint32_t state_[4];
    std::uint64_t bitCount_;
    std::uint8_t buffer_[64];
    std::array<std::uint8_t, 16> digest_{};
    bool finalized_ = false;
};

// MD5 of the text's bytes as 32 lower-case hex digits.
std::string Md5Hex(std::string_view text);

// Raw 16-byte digest of the bytes.
std::array<std::uint8_t, 16> Md5Raw(std::string_view bytes);

// HMAC-MD5 with 64-byte blocks; a key longer than a block is hashed first.
std::array<std::uint8_t, 16> HmacMd5(std::string_view key, std::string_view message);

// Lower-case hex of any bytes.
std::string HexLower(const std::uint8_t* bytes, std::size_t length);
