/*
 * Forwards each V4l2Io call to the system call behind it, through one stateless object shared by
 * the whole process.
 */
#include "capture/photo/v4l2_io.h"

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace vz::capture {
namespace {

class SystemV4l2Io : public V4l2Io {
public:
    // Non-blocking, so a dequeue with no frame ready fails with EAGAIN; waiting is left to poll.
    int open(const char* path) override { return ::open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC); }
    void close(int fd) override { ::close(fd); }
    int ioctl(int fd, unsigned long request, void* argument) override
    {
        int result;
        do {
            result = ::ioctl(fd, request, argument);
        } while (result == -1 && errno == EINTR);
        return result;
    }
    void* map(int fd, std::size_t length, std::int64_t offset) override
    {
        void* start = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, static_cast<off_t>(offset));
        // MAP_FAILED is not a null pointer, so it is translated for callers that test for null.
        return start == MAP_FAILED ? nullptr : start;
    }
    void unmap(void* start, std::size_t length) override { ::munmap(start, length); }
    int poll(int fd, int timeoutMs, short* events) override
    {
        // revents can also carry POLLERR or POLLHUP, which poll reports unasked; a positive result
        // alone does not mean a frame.
        pollfd watch{fd, POLLIN, 0};
        const int ready = ::poll(&watch, 1, timeoutMs);
        *events = watch.revents;
        return ready;
    }
};

} // namespace

V4l2Io& systemV4l2Io()
{
    static SystemV4l2Io io;
    return io;
}

} // namespace vz::capture
