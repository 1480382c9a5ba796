#include "platform/text.h"

#include <cerrno>
#include <iconv.h>

namespace vz {
namespace {

// One open conversion per thread and direction; iconv_open is not free and
// ini reads convert many small texts.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts as much as it can; returns false at the first sequence it cannot
    // convert, leaving `in` on it. Incomplete input at the end counts as such a sequence.
    bool run(std::string_view& in, std::string& out) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            return in.empty();
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char buffer[1024];
        while (!in.empty()) {
            char* src = const_cast<char*>(in.data());
            size_t srcLeft = in.size();
            char* dst = buffer;
            size_t dstLeft = sizeof buffer;
            size_t rc = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            int err = errno;
            out.append(buffer, dst - buffer);
            in.remove_prefix(in.size() - srcLeft);
            if (rc != static_cast<size_t>(-1))
                continue;
            if (err == E2BIG)
                continue;
            return false;  // EILSEQ or EINVAL
        }
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
        out.append(buffer, dst - buffer);
        return true;
    }

private:
    iconv_t cd_;
};

Converter& toUtf8() {
    thread_local Converter c("UTF-8", "CP936");
    return c;
}

Converter& toGbk() {
    thread_local Converter c("CP936", "UTF-8");
    return c;
}

// Length of the UTF-8 sequence starting `s`, or 0 when it is not a valid one.
size_t utf8SequenceLength(std::string_view s) {
    const auto c = static_cast<unsigned char>(s[0]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || n > s.size())
        return 0;
    for (size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            return 0;
    return n;
}

} // namespace

std::string gbkToUtf8(std::string_view gbk) {
    std::string out;
    out.reserve(gbk.size() * 3 / 2);
    while (!toUtf8().run(gbk, out)) {
        out += "\xEF\xBF\xBD";
        gbk.remove_prefix(1);
    }
    return out;
}

std::string utf8ToGbk(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    while (!toGbk().run(utf8, out)) {
        out += '?';
        size_t n = utf8SequenceLength(utf8);
        utf8.remove_prefix(n == 0 ? 1 : n);
    }
    return out;
}

std::optional<std::string> tryGbkToUtf8(std::string_view gbk) {
    std::string out;
    if (!toUtf8().run(gbk, out))
        return std::nullopt;
    return out;
}

std::optional<std::string> tryUtf8ToGbk(std::string_view utf8) {
    std::string out;
    if (!toGbk().run(utf8, out))
        return std::nullopt;
    return out;
}

std::string cutGbk(std::string_view gbk, std::size_t capacity) {
    if (capacity == 0)
        return {};
    const size_t limit = capacity - 1;
    size_t i = 0;
    while (i < gbk.size()) {
        size_t n = isGbkLeadByte(static_cast<unsigned char>(gbk[i])) && i + 1 < gbk.size() ? 2 : 1;
        if (i + n > limit)
            break;
        i += n;
    }
    return std::string(gbk.substr(0, i));
}

std::string cutUtf8ForGbkCapacity(std::string_view utf8, std::size_t capacity) {
    if (capacity == 0)
        return {};
    const size_t limit = capacity - 1;
    size_t used = 0;
    size_t i = 0;
    while (i < utf8.size()) {
        size_t n = utf8SequenceLength(utf8.substr(i));
        if (n == 0)
            n = 1;
        size_t width = 1;
        if (n > 1) {
            auto one = tryUtf8ToGbk(utf8.substr(i, n));
            width = one ? one->size() : 1;
        }
        if (used + width > limit)
            break;
        used += width;
        i += n;
    }
    return std::string(utf8.substr(0, i));
}

std::size_t gbkLength(std::string_view utf8) { return utf8ToGbk(utf8).size(); }

} // namespace vz
