#include "platform/scoped_folder.h"

#include <cstdlib>
#include <string>
#include <system_error>

namespace vz {

ScopedFolder::ScopedFolder(const std::filesystem::path& parent, const std::string& prefix)
{
    // mkdtemp makes the folder 0700 whatever the umask.
    std::string pattern = (parent / (prefix + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()))
        path_ = pattern;
}

ScopedFolder::~ScopedFolder()
{
    std::error_code ec;
    if (!path_.empty())
        std::filesystem::remove_all(path_, ec);
}

} // namespace vz
