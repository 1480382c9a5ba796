// GBK text: the code page of every stored ini file, the person file and the
// texts our peers expect. In memory the suite keeps UTF-8.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vz {

// GBK (iconv "CP936", which maps 0x80 to the euro sign like Windows) to UTF-8.
// A byte sequence that is not GBK becomes U+FFFD, one per bad byte.
std::string gbkToUtf8(std::string_view gbk);

// UTF-8 to GBK. A character GBK cannot hold, and a byte that is not UTF-8,
// become '?' (what the Windows conversion puts in their place).
std::string utf8ToGbk(std::string_view utf8);

// Strict forms: nullopt as soon as one character does not convert.
std::optional<std::string> tryGbkToUtf8(std::string_view gbk);
std::optional<std::string> tryUtf8ToGbk(std::string_view utf8);

// True for a byte that opens a double-byte GBK character (0x81..0xFE).
constexpr bool isGbkLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Cuts GBK text the way the Windows calls fill a buffer of `capacity` bytes:
// at most capacity - 1 bytes stay, and a double-byte character that would be
// split is dropped whole. Capacity 0 gives an empty string.
std::string cutGbk(std::string_view gbk, std::size_t capacity);

// Cuts UTF-8 text so that its GBK form fits a buffer of `capacity` bytes
// (at most capacity - 1 GBK bytes), never splitting a character.
std::string cutUtf8ForGbkCapacity(std::string_view utf8, std::size_t capacity);

// Number of bytes the GBK form of `utf8` takes (an unmappable character counts 1).
std::size_t gbkLength(std::string_view utf8);

} // namespace vz
