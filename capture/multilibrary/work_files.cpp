#include "capture/multilibrary/work_files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <system_error>

namespace vz::capture {

std::filesystem::path makeTemporaryFile(const std::filesystem::path& folder)
{
    if (folder.empty())
        return {};
    std::string pattern = (folder / ".capture-XXXXXX.bmp").string();
    const int fd = ::mkstemps(pattern.data(), 4);
    if (fd < 0)
        return {};
    ::close(fd);
    return pattern;
}

bool replaceFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes)
{
    const std::filesystem::path temp = makeTemporaryFile(file.parent_path());
    if (temp.empty())
        return false;
    std::error_code ec;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    bool ok = fd >= 0;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            ok = false;
        else
            done += static_cast<std::size_t>(n);
    }
    if (fd >= 0)
        ok = ::close(fd) == 0 && ok;
    if (ok) {
        std::filesystem::rename(temp, file, ec);
        ok = !ec;
    }
    if (!ok)
        std::filesystem::remove(temp, ec);
    return ok;
}

} // namespace vz::capture
