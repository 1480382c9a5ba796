// Working memory for print images: kept out of swap where the system allows,
// since it holds biometric data. Zero-filled when allocated.
#pragma once

#include <cstddef>

namespace vz::mosaic {

class LockedBuffer {
public:
    LockedBuffer() = default;
    ~LockedBuffer() { release(); }
    LockedBuffer(LockedBuffer&& other) noexcept;
    LockedBuffer& operator=(LockedBuffer&& other) noexcept;
    LockedBuffer(const LockedBuffer&) = delete;
    LockedBuffer& operator=(const LockedBuffer&) = delete;

    // Replaces any previous block; false (and empty) when the memory cannot be had.
    bool allocate(std::size_t bytes);
    void release();

    bool empty() const { return data_ == nullptr; }
    std::size_t size() const { return size_; }
    bool locked() const { return locked_; }
    unsigned char* bytes() const { return static_cast<unsigned char*>(data_); }
    template <class T>
    T* as() const { return static_cast<T*>(data_); }

private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;
    bool locked_ = false;
};

} // namespace vz::mosaic
