#include "platform/profile.h"

#include "platform/atomic_file.h"
#include "platform/text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <fstream>
#include <sstream>

namespace vz {
namespace {

enum LineKind { kOther = 0, kSection = 1, kKey = 2 };

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Lower-cases ASCII letters only, stepping over double-byte GBK characters,
// whose trail byte may look like an ASCII letter.
std::string foldGbk(std::string_view gbk) {
    std::string out(gbk);
    for (size_t i = 0; i < out.size(); ++i) {
        auto c = static_cast<unsigned char>(out[i]);
        if (isGbkLeadByte(c) && i + 1 < out.size()) {
            ++i;
        } else if (c >= 'A' && c <= 'Z') {
            out[i] = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// A name given through the API, as the file would hold it (folded); nullopt
// when it has no GBK form, in which case it can match nothing.
std::optional<std::string> foldedName(std::string_view utf8) {
    auto gbk = tryUtf8ToGbk(trim(utf8));
    if (!gbk)
        return std::nullopt;
    return foldGbk(*gbk);
}

std::string_view unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

void setError(std::string* error, std::string text) {
    if (error)
        *error = std::move(text);
}

std::mutex& writeMutex() {
    static std::mutex m;
    return m;
}

// Reads the whole file. Missing is not an error (empty text); unreadable is.
bool readFile(const std::filesystem::path& file, std::string& text, bool& exists, std::string* error) {
    text.clear();
    exists = false;
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return true;
        setError(error, "cannot read " + file.string() + ": " + std::strerror(errno));
        return false;
    }
    exists = true;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            setError(error, "cannot read " + file.string() + ": " + std::strerror(errno));
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

} // namespace

Profile Profile::parse(std::string_view text) {
    Profile p;
    size_t firstBreak = text.find('\n');
    p.eol_ = firstBreak != std::string_view::npos && firstBreak > 0 && text[firstBreak - 1] == '\r' ? "\r\n"
             : firstBreak != std::string_view::npos                                             ? "\n"
                                                                                                  : "\r\n";
    p.finalEol_ = text.empty() || text.back() == '\n';
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        std::string_view raw = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        pos = end == std::string_view::npos ? text.size() : end + 1;
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        Line line;
        line.raw = std::string(raw);
        std::string_view t = trim(raw);
        if (!t.empty() && t.front() == '[') {
            size_t close = t.find(']');
            line.kind = kSection;
            line.name = std::string(trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
        } else if (!t.empty() && t.front() != ';') {
            line.kind = kKey;
            line.name = std::string(trim(t.substr(0, t.find('='))));
            if (line.name.empty())
                line.kind = kOther;
        }
        if (line.kind != kOther)
            line.folded = foldGbk(line.name);
        p.lines_.push_back(std::move(line));
    }
    return p;
}

Profile Profile::load(const std::filesystem::path& file) {
    std::string text;
    bool exists = false;
    if (!readFile(file, text, exists, nullptr))
        return Profile();
    return parse(text);
}

namespace {

// Index of the first header of `folded` section, or npos.
template <class Lines>
size_t findSection(const Lines& lines, std::string_view folded) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].kind == kSection && lines[i].folded == folded)
            return i;
    return std::string::npos;
}

// One past the last line of the section whose header is at `header`.
template <class Lines>
size_t sectionEnd(const Lines& lines, size_t header) {
    size_t i = header + 1;
    while (i < lines.size() && lines[i].kind != kSection)
        ++i;
    return i;
}

template <class Lines>
size_t findKey(const Lines& lines, size_t header, std::string_view folded) {
    for (size_t i = header + 1, end = sectionEnd(lines, header); i < end; ++i)
        if (lines[i].kind == kKey && lines[i].folded == folded)
            return i;
    return std::string::npos;
}

} // namespace

std::string Profile::value(std::string_view section, std::string_view key, std::string_view def,
                           std::size_t capacity) const {
    auto fs = foldedName(section);
    auto fk = foldedName(key);
    if (fs && fk) {
        size_t header = findSection(lines_, *fs);
        if (header != std::string::npos) {
            size_t at = findKey(lines_, header, *fk);
            if (at != std::string::npos) {
                std::string_view raw = lines_[at].raw;
                size_t eq = raw.find('=');
                std::string_view v = eq == std::string_view::npos ? std::string_view() : unquote(trim(raw.substr(eq + 1)));
                return gbkToUtf8(cutGbk(v, capacity));
            }
        }
    }
    // The Windows call drops trailing blanks of the default as well.
    while (!def.empty() && (def.back() == ' ' || def.back() == '\t'))
        def.remove_suffix(1);
    return cutUtf8ForGbkCapacity(def, capacity);
}

int Profile::intValue(std::string_view section, std::string_view key, int def) const {
    if (!contains(section, key))
        return def;
    std::string v = value(section, key);
    std::string_view s = trim(v);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    unsigned long long n = 0;
    for (char c : s) {
        int d = c >= '0' && c <= '9' ? c - '0'
                : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
        if (d < 0)
            break;
        n = n * base + d;
        if (n > 0xFFFFFFFFull)
            n = 0xFFFFFFFFull;
    }
    // Like the Windows call, the number wraps into 32 bits.
    auto u = static_cast<std::uint32_t>(n);
    if (negative)
        u = 0u - u;
    return static_cast<int>(u);
}

bool Profile::contains(std::string_view section, std::string_view key) const {
    auto fs = foldedName(section);
    auto fk = foldedName(key);
    if (!fs || !fk)
        return false;
    size_t header = findSection(lines_, *fs);
    return header != std::string::npos && findKey(lines_, header, *fk) != std::string::npos;
}

bool Profile::hasSection(std::string_view section) const {
    auto fs = foldedName(section);
    return fs && findSection(lines_, *fs) != std::string::npos;
}

std::vector<std::string> Profile::sections() const {
    std::vector<std::string> out;
    std::vector<std::string> seen;
    for (const Line& l : lines_) {
        if (l.kind != kSection)
            continue;
        bool dup = false;
        for (const auto& s : seen)
            dup = dup || s == l.folded;
        if (dup)
            continue;
        seen.push_back(l.folded);
        out.push_back(gbkToUtf8(l.name));
    }
    return out;
}

std::vector<std::string> Profile::keys(std::string_view section) const {
    std::vector<std::string> out;
    auto fs = foldedName(section);
    if (!fs)
        return out;
    size_t header = findSection(lines_, *fs);
    if (header == std::string::npos)
        return out;
    std::vector<std::string> seen;
    for (size_t i = header + 1, end = sectionEnd(lines_, header); i < end; ++i) {
        if (lines_[i].kind != kKey)
            continue;
        bool dup = false;
        for (const auto& s : seen)
            dup = dup || s == lines_[i].folded;
        if (dup)
            continue;
        seen.push_back(lines_[i].folded);
        out.push_back(gbkToUtf8(lines_[i].name));
    }
    return out;
}

bool Profile::setValue(std::string_view section, std::string_view key, std::string_view value,
                       std::string* error) {
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value)) {
        setError(error, "a line break cannot be stored in an ini value or name");
        return false;
    }
    section = trim(section);
    key = trim(key);
    if (key.empty() || key.find('=') != std::string_view::npos || key.front() == '[' || key.front() == ';') {
        setError(error, "not a usable ini key: \"" + std::string(key) + "\"");
        return false;
    }
    if (section.find(']') != std::string_view::npos) {
        setError(error, "not a usable ini section: \"" + std::string(section) + "\"");
        return false;
    }
    auto gs = tryUtf8ToGbk(section);
    auto gk = tryUtf8ToGbk(key);
    auto gv = tryUtf8ToGbk(value);
    if (!gs || !gk || !gv) {
        setError(error, "text without a GBK form cannot be stored in an ini file");
        return false;
    }
    const std::string fs = foldGbk(*gs);
    const std::string fk = foldGbk(*gk);

    size_t header = findSection(lines_, fs);
    if (header == std::string::npos) {
        Line h;
        h.raw = "[" + *gs + "]";
        h.kind = kSection;
        h.name = *gs;
        h.folded = fs;
        lines_.push_back(std::move(h));
        header = lines_.size() - 1;
    }
    size_t at = findKey(lines_, header, fk);
    if (at != std::string::npos) {
        lines_[at].raw = lines_[at].name + "=" + *gv;
        return true;
    }
    // After the last line of the section that is not blank.
    size_t insert = sectionEnd(lines_, header);
    while (insert > header + 1 && trim(lines_[insert - 1].raw).empty())
        --insert;
    Line l;
    l.raw = *gk + "=" + *gv;
    l.kind = kKey;
    l.name = *gk;
    l.folded = fk;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert), std::move(l));
    return true;
}

bool Profile::removeKey(std::string_view section, std::string_view key) {
    auto fs = foldedName(section);
    auto fk = foldedName(key);
    if (!fs || !fk)
        return true;
    size_t header = findSection(lines_, *fs);
    if (header == std::string::npos)
        return true;
    size_t at;
    while ((at = findKey(lines_, header, *fk)) != std::string::npos)
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
}

bool Profile::removeSection(std::string_view section) {
    auto fs = foldedName(section);
    if (!fs)
        return true;
    size_t header;
    while ((header = findSection(lines_, *fs)) != std::string::npos)
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(header),
                     lines_.begin() + static_cast<std::ptrdiff_t>(sectionEnd(lines_, header)));
    return true;
}

std::string Profile::text() const {
    std::string out;
    for (size_t i = 0; i < lines_.size(); ++i) {
        out += lines_[i].raw;
        if (i + 1 < lines_.size() || finalEol_)
            out += eol_;
    }
    return out;
}

bool Profile::save(const std::filesystem::path& target, std::string* error) const {
    std::error_code ec;
    std::filesystem::path file = target;
    // Writing through a link replaces what it points to, not the link.
    if (std::filesystem::is_symlink(target, ec)) {
        file = std::filesystem::weakly_canonical(target, ec);
        if (ec) {
            setError(error, "cannot resolve " + target.string() + ": " + ec.message());
            return false;
        }
    }
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temp = file;
    temp += ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        setError(error, "cannot write " + file.string() + ": " + std::strerror(errno));
        return false;
    }
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0)
        (void)::fchmod(fd, st.st_mode & 07777);
    const std::string data = text();
    bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
    int err = errno;
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temp.c_str(), file.c_str()) != 0) {
        err = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        setError(error, "cannot write " + file.string() + ": " + std::strerror(err));
        return false;
    }
    (void)flushToDisk(file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path());
    return true;
}

std::string profileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                          std::string_view def, std::size_t capacity) {
    return Profile::load(file).value(section, key, def, capacity);
}

int profileInt(const std::filesystem::path& file, std::string_view section, std::string_view key, int def) {
    return Profile::load(file).intValue(section, key, def);
}

namespace {

template <class Change>
bool modifyFile(const std::filesystem::path& file, std::string* error, Change change) {
    std::lock_guard<std::mutex> guard(writeMutex());
    std::string text;
    bool exists = false;
    if (!readFile(file, text, exists, error))
        return false;
    Profile p = Profile::parse(text);
    const std::string before = p.text();
    if (!change(p))
        return false;
    if (exists && p.text() == before)
        return true;
    return p.save(file, error);
}

} // namespace

bool writeProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                        std::string_view value, std::string* error) {
    return modifyFile(file, error, [&](Profile& p) { return p.setValue(section, key, value, error); });
}

bool deleteProfileKey(const std::filesystem::path& file, std::string_view section, std::string_view key,
                      std::string* error) {
    if (!std::filesystem::exists(file))
        return true;
    return modifyFile(file, error, [&](Profile& p) { return p.removeKey(section, key); });
}

bool deleteProfileSection(const std::filesystem::path& file, std::string_view section, std::string* error) {
    if (!std::filesystem::exists(file))
        return true;
    return modifyFile(file, error, [&](Profile& p) { return p.removeSection(section); });
}

std::vector<std::string> profileSections(const std::filesystem::path& file) {
    return Profile::load(file).sections();
}

std::vector<std::string> profileKeys(const std::filesystem::path& file, std::string_view section) {
    return Profile::load(file).keys(section);
}

} // namespace vz
