// Loading shared libraries: each one in its own namespace (RTLD_LOCAL), every
// symbol bound at load (RTLD_NOW), so libraries exporting the same names can
// sit in one process and a call never lands in the wrong one.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vz {

class Module {
public:
    Module() = default;
    ~Module();
    Module(Module&& other) noexcept;
    Module& operator=(Module&& other) noexcept;
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // An absolute path, or a plain file name found by the default library search.
    // A relative path with a folder in it is refused: nothing is ever loaded
    // from the current directory.
    static Module open(const std::string& pathOrName);
    // "From its own folder first, then by plain name": `fileName` in the folder
    // of the library holding `anchor` (an address inside the calling library),
    // then the default search by file name.
    static Module openBeside(const void* anchor, const std::string& fileName);

    bool isOpen() const { return handle_ != nullptr; }
    explicit operator bool() const { return isOpen(); }
    void* symbol(const char* name) const;
    template <class F>
    F function(const char* name) const { return reinterpret_cast<F>(symbol(name)); }
    // Why the last open or symbol lookup failed; empty after a success.
    const std::string& error() const { return error_; }
    // The file the library was loaded from (empty when not open).
    std::filesystem::path path() const;
    void* handle() const { return handle_; }
    void close();

private:
    void* handle_ = nullptr;
    mutable std::string error_;
};

// The folder of the executable or library that holds `address` (empty when unknown).
std::filesystem::path folderOfAddress(const void* address);

// A new reference to `fileName` when it is already loaded, looked for the way
// openBeside() would find it: the copy in the folder of the library holding `anchor`
// first, then by plain name. Never loads anything; null when not loaded. The caller
// releases it with dlclose.
void* loadedDependency(const void* anchor, const std::string& fileName);

} // namespace vz
