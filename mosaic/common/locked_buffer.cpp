#include "mosaic/common/locked_buffer.h"

#include <sys/mman.h>

#include <utility>

namespace vz::mosaic {

LockedBuffer::LockedBuffer(LockedBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)), locked_(std::exchange(other.locked_, false))
{
}

LockedBuffer& LockedBuffer::operator=(LockedBuffer&& other) noexcept
{
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
        locked_ = std::exchange(other.locked_, false);
    }
    return *this;
}

bool LockedBuffer::allocate(std::size_t bytes)
{
    release();
    std::size_t mapped = bytes == 0 ? 1 : bytes;
    void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return false;
    data_ = p;
    size_ = bytes;
    mapped_ = mapped;
    // Locking is a wish, not a need: an unprivileged process may be over its limit.
    locked_ = mlock(p, mapped) == 0;
    return true;
}

void LockedBuffer::release()
{
    if (!data_)
        return;
    if (locked_)
        munlock(data_, mapped_);
    munmap(data_, mapped_);
    data_ = nullptr;
    size_ = 0;
    mapped_ = 0;
    locked_ = false;
}

} // namespace vz::mosaic
