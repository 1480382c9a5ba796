#include "mosaic/rollmix/engine_binding.h"

#include "mosaic/rollmix/rollext.h"
#include "platform/clock.h"

#include <dlfcn.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <vector>

namespace vz::rollmix {

namespace fs = std::filesystem;

namespace {

bool sameNameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string ownFileName(const void* anchor)
{
    Dl_info info{};
    if (!dladdr(anchor, &info) || !info.dli_fname)
        return {};
    return fs::path(info.dli_fname).filename().string();
}

} // namespace

bool EngineBinding::bind(const void* anchor)
{
    unbind();
    // A copy of rollmix installed under the engine's name must not load itself.
    if (sameNameIgnoringCase(ownFileName(anchor), kEngineFileName))
        return false;
    vz::Module engine = vz::Module::openBeside(anchor, kEngineFileName);
    if (!engine)
        return false;
    const auto* stamp = static_cast<const std::uint32_t*>(engine.symbol(kEngineStampSymbol));
    if (!stamp || !engineStampFresh(*stamp, vz::tickCount()))
        return false;

    static const char* const names[] = {MOSAIC_TABLE_NAMES};
    MosaicTable table{};
    void** entries = reinterpret_cast<void**>(&table);
    for (int i = 0; i < MOSAIC_TABLE_ENTRIES; ++i) {
        entries[i] = engine.symbol(names[i]);
        if (!entries[i])
            return false; // the engine is closed with `engine`
    }
    table.module = engine.handle();
    module_ = std::move(engine);
    table_ = table;
    return true;
}

void EngineBinding::unbind()
{
    module_.close();
    table_ = MosaicTable{};
}

fs::path findEngineFile(const void* anchor)
{
    std::vector<fs::path> folders;
    const fs::path own = vz::folderOfAddress(anchor);
    if (!own.empty())
        folders.push_back(own);
    if (const char* list = std::getenv("LD_LIBRARY_PATH")) {
        std::string_view rest(list);
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            const std::string_view entry = rest.substr(0, colon);
            if (!entry.empty() && entry.front() == '/')
                folders.emplace_back(std::string(entry));
            if (colon == std::string_view::npos)
                break;
            rest.remove_prefix(colon + 1);
        }
    }
    for (const char* system : {"/usr/local/lib", "/usr/lib/x86_64-linux-gnu", "/lib/x86_64-linux-gnu",
                               "/usr/lib", "/lib"})
        folders.emplace_back(system);
    for (const fs::path& folder : folders) {
        std::error_code ec;
        const fs::path candidate = folder / kEngineFileName;
        if (fs::is_regular_file(candidate, ec))
            return candidate;
    }
    return {};
}

} // namespace vz::rollmix
