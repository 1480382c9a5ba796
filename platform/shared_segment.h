// A named block of shared memory several processes attach to, with a
// process-shared robust mutex inside it guarding the data.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace vz {

class SharedSegment {
public:
    enum class LockResult {
        Acquired,
        OwnerDied,  // acquired; the previous owner died holding it, data may be half-updated
        Failed,
    };

    // Creates the segment `name` with `size` data bytes, zero-filled, or attaches
    // to the one that exists. Names are per user (another user's segment of the
    // same name is never shared) and may hold any character but '/'.
    // nullptr with `error` on failure, or when an existing one is smaller than `size`.
    static std::unique_ptr<SharedSegment> open(std::string_view name, std::size_t size,
                                               std::string* error = nullptr);
    // Removes the name; processes attached keep their mapping. False when none existed.
    static bool remove(std::string_view name);

    ~SharedSegment();  // detaches; the name stays until remove()
    SharedSegment(const SharedSegment&) = delete;
    SharedSegment& operator=(const SharedSegment&) = delete;

    void* data() const { return data_; }
    std::size_t size() const { return size_; }
    // True in the process whose open() created the segment.
    bool created() const { return created_; }

    // Recursive within a thread, like the named mutex it stands for.
    LockResult lock();
    void unlock();

    class Guard {
    public:
        explicit Guard(SharedSegment& segment) : segment_(segment), result_(segment.lock()) {}
        ~Guard() {
            if (result_ != LockResult::Failed)
                segment_.unlock();
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        LockResult result() const { return result_; }

    private:
        SharedSegment& segment_;
        LockResult result_;
    };

private:
    SharedSegment() = default;
    struct Header;
    Header* header_ = nullptr;
    void* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mappedSize_ = 0;
    bool created_ = false;
};

} // namespace vz
