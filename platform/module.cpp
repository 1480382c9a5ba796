#include "platform/module.h"

#include <dlfcn.h>
#include <link.h>
#include <system_error>

namespace vz {
namespace fs = std::filesystem;

Module::~Module() { close(); }

Module::Module(Module&& other) noexcept : handle_(other.handle_), error_(std::move(other.error_)) {
    other.handle_ = nullptr;
}

Module& Module::operator=(Module&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = other.handle_;
        error_ = std::move(other.error_);
        other.handle_ = nullptr;
    }
    return *this;
}

Module Module::open(const std::string& pathOrName) {
    Module m;
    if (pathOrName.empty()) {
        m.error_ = "no library name given";
        return m;
    }
    if (pathOrName.find('/') != std::string::npos && pathOrName.front() != '/') {
        m.error_ = "refusing to load a library by a relative path: " + pathOrName;
        return m;
    }
    dlerror();
    m.handle_ = ::dlopen(pathOrName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m.handle_) {
        const char* e = dlerror();
        m.error_ = e ? e : "cannot load " + pathOrName;
    }
    return m;
}

Module Module::openBeside(const void* anchor, const std::string& fileName) {
    if (fileName.empty() || fileName.find('/') != std::string::npos) {
        Module m;
        m.error_ = "not a plain library file name: " + fileName;
        return m;
    }
    std::string firstError;
    const fs::path folder = folderOfAddress(anchor);
    if (!folder.empty()) {
        std::error_code ec;
        const fs::path candidate = folder / fileName;
        if (fs::exists(candidate, ec)) {
            Module m = open(candidate.string());
            if (m)
                return m;
            firstError = m.error_;
        }
    }
    Module m = open(fileName);
    if (!m && !firstError.empty())
        m.error_ = firstError + "; " + m.error_;
    return m;
}

void* Module::symbol(const char* name) const {
    if (!handle_) {
        error_ = "library not loaded";
        return nullptr;
    }
    dlerror();
    void* p = ::dlsym(handle_, name);
    if (!p) {
        const char* e = dlerror();
        error_ = e ? e : std::string("symbol not found: ") + name;
    } else {
        error_.clear();
    }
    return p;
}

fs::path Module::path() const {
    if (!handle_)
        return {};
    link_map* map = nullptr;
    if (::dlinfo(handle_, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name || !*map->l_name)
        return {};
    std::error_code ec;
    fs::path p = fs::weakly_canonical(map->l_name, ec);
    return ec ? fs::path(map->l_name) : p;
}

void Module::close() {
    if (handle_) {
        ::dlclose(handle_);
        handle_ = nullptr;
    }
}

fs::path folderOfAddress(const void* address) {
    Dl_info info{};
    if (!address || ::dladdr(address, &info) == 0 || !info.dli_fname)
        return {};
    std::error_code ec;
    fs::path file = info.dli_fname;
    // The executable itself is named as it was started, which may be relative.
    if (!file.is_absolute()) {
        file = fs::read_symlink("/proc/self/exe", ec);
        if (ec)
            return {};
    }
    fs::path canonical = fs::weakly_canonical(file, ec);
    return (ec ? file : canonical).parent_path();
}

void* loadedDependency(const void* anchor, const std::string& fileName) {
    if (fileName.empty() || fileName.find('/') != std::string::npos)
        return nullptr;
    const fs::path folder = folderOfAddress(anchor);
    if (!folder.empty())
        if (void* handle = ::dlopen((folder / fileName).c_str(), RTLD_NOW | RTLD_NOLOAD))
            return handle;
    return ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_NOLOAD);
}

} // namespace vz
