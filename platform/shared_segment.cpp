#include "platform/shared_segment.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vz {

struct SharedSegment::Header {
    std::atomic<std::uint32_t> ready;  // set by the creator once the mutex exists
    std::uint32_t reserved;
    std::uint64_t dataSize;
    pthread_mutex_t mutex;
};

namespace {

constexpr std::uint32_t kReady = 0x565a5347;  // set last, so a half-made segment is never used
constexpr std::size_t kDataOffset = 128;  // room for the header, and data aligned for any type
static_assert(kDataOffset >= 64);

void setError(std::string* error, std::string text) {
    if (error)
        *error = std::move(text);
}

// Per user: another user's segment of the same name is a different one.
std::string systemName(std::string_view name) {
    std::string out = "/vidazo." + std::to_string(::geteuid()) + ".";
    for (char c : name)
        out += c == '/' ? '_' : c;
    return out;
}

bool initMutex(pthread_mutex_t* mutex) {
    pthread_mutexattr_t attr;
    if (pthread_mutexattr_init(&attr) != 0)
        return false;
    // Recursive like the named mutex it stands for; robust so that a process
    // dying while it holds the lock does not block every other one forever.
    bool ok = pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED) == 0 &&
              pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST) == 0 &&
              pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) == 0 &&
              pthread_mutex_init(mutex, &attr) == 0;
    pthread_mutexattr_destroy(&attr);
    return ok;
}

} // namespace

std::unique_ptr<SharedSegment> SharedSegment::open(std::string_view name, std::size_t size, std::string* error) {
    static_assert(sizeof(Header) <= kDataOffset);
    const std::string shm = systemName(name);
    if (shm.size() > 250) {
        setError(error, "shared segment name too long");
        return nullptr;
    }
    std::unique_ptr<SharedSegment> seg(new SharedSegment());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        int fd = ::shm_open(shm.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            const std::size_t total = kDataOffset + size;
            if (::ftruncate(fd, static_cast<off_t>(total)) != 0) {
                setError(error, std::string("cannot size shared segment: ") + std::strerror(errno));
                ::close(fd);
                ::shm_unlink(shm.c_str());
                return nullptr;
            }
            void* p = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            ::close(fd);
            if (p == MAP_FAILED) {
                setError(error, std::string("cannot map shared segment: ") + std::strerror(errno));
                ::shm_unlink(shm.c_str());
                return nullptr;
            }
            auto* h = static_cast<Header*>(p);
            h->dataSize = size;
            if (!initMutex(&h->mutex)) {
                setError(error, "cannot create the shared segment's mutex");
                ::munmap(p, total);
                ::shm_unlink(shm.c_str());
                return nullptr;
            }
            h->ready.store(kReady, std::memory_order_release);
            seg->header_ = h;
            seg->mappedSize_ = total;
            seg->size_ = size;
            seg->data_ = static_cast<char*>(p) + kDataOffset;
            seg->created_ = true;
            return seg;
        }
        if (errno != EEXIST) {
            setError(error, std::string("cannot create shared segment: ") + std::strerror(errno));
            return nullptr;
        }
        fd = ::shm_open(shm.c_str(), O_RDWR | O_CLOEXEC, 0);
        if (fd < 0) {
            if (errno == ENOENT && std::chrono::steady_clock::now() < deadline)
                continue;  // removed between the two calls: try to create it again
            setError(error, std::string("cannot open shared segment: ") + std::strerror(errno));
            return nullptr;
        }
        // The creator may still be sizing it and making its mutex.
        struct stat st {};
        for (;;) {
            if (::fstat(fd, &st) != 0) {
                setError(error, std::string("cannot examine shared segment: ") + std::strerror(errno));
                ::close(fd);
                return nullptr;
            }
            if (st.st_uid != ::geteuid()) {
                setError(error, "shared segment belongs to another user");
                ::close(fd);
                return nullptr;
            }
            if (static_cast<std::size_t>(st.st_size) >= kDataOffset)
                break;
            if (std::chrono::steady_clock::now() >= deadline) {
                setError(error, "shared segment was never set up by its creator");
                ::close(fd);
                return nullptr;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const auto total = static_cast<std::size_t>(st.st_size);
        void* p = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ::close(fd);
        if (p == MAP_FAILED) {
            setError(error, std::string("cannot map shared segment: ") + std::strerror(errno));
            return nullptr;
        }
        auto* h = static_cast<Header*>(p);
        while (h->ready.load(std::memory_order_acquire) != kReady) {
            if (std::chrono::steady_clock::now() >= deadline) {
                ::munmap(p, total);
                setError(error, "shared segment was never set up by its creator");
                return nullptr;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (h->dataSize < size || kDataOffset + h->dataSize > total) {
            ::munmap(p, total);
            setError(error, "shared segment is smaller than asked for");
            return nullptr;
        }
        seg->header_ = h;
        seg->mappedSize_ = total;
        seg->size_ = static_cast<std::size_t>(h->dataSize);
        seg->data_ = static_cast<char*>(p) + kDataOffset;
        seg->created_ = false;
        return seg;
    }
}

bool SharedSegment::remove(std::string_view name) { return ::shm_unlink(systemName(name).c_str()) == 0; }

SharedSegment::~SharedSegment() {
    if (header_)
        ::munmap(header_, mappedSize_);
}

SharedSegment::LockResult SharedSegment::lock() {
    int rc = pthread_mutex_lock(&header_->mutex);
    if (rc == 0)
        return LockResult::Acquired;
    if (rc == EOWNERDEAD) {
        pthread_mutex_consistent(&header_->mutex);
        return LockResult::OwnerDied;
    }
    return LockResult::Failed;
}

void SharedSegment::unlock() { pthread_mutex_unlock(&header_->mutex); }

} // namespace vz
