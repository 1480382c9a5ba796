// The system calls the V4L2 backend makes on a video node, behind one small
// interface so that tests can answer them as a recorded device would.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vz::capture {

class V4l2Io {
public:
    virtual ~V4l2Io() = default;
    // -1 (errno set) when the node cannot be opened.
    virtual int open(const char* path) = 0;
    virtual void close(int fd) = 0;
    // 0 or -1 with errno, as ioctl; an interrupted call is repeated.
    virtual int ioctl(int fd, unsigned long request, void* argument) = 0;
    // nullptr when the buffer cannot be mapped.
    virtual void* map(int fd, std::size_t length, std::int64_t offset) = 0;
    virtual void unmap(void* start, std::size_t length) = 0;
    // Waits for a frame: >0 with the node's events, 0 at the time-out, <0 on error.
    virtual int poll(int fd, int timeoutMs, short* events) = 0;
};

// The real calls.
V4l2Io& systemV4l2Io();

} // namespace vz::capture
