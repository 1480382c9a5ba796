// One family of outside fingerprint library behind one small interface: the capture
// station starts it, it hands its images over, and it is stopped before it goes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vz::capture {

// An 8-bit grey image, rows top first, no fill.
struct GreyFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// How a frame of a family is turned: shown mirrored (left to right), stored upside down.
struct FrameTurn {
    bool mirrorShown = false;
    bool flipStored = false;
};

// The largest image any family may hand over: the pixel rows of one 8-bit image within
// the 3 MB work buffers of the BMP rotation. Larger sizes from a library are refused.
inline constexpr std::uint64_t kMaxImageBytes = 0x300000;
// The largest bitmap file or sample a library may hand over (the picture control's capacity).
inline constexpr std::uint64_t kMaxLibraryFileBytes = 0x500000;

// True for a positive width and height whose padded rows fit kMaxImageBytes.
bool imageSizeAccepted(long long width, long long height);

// What a family may ask of the station that runs it.
class SourceHost {
public:
    virtual ~SourceHost() = default;
    // Any thread: a captured frame, copied; the station shows and stores it on its own thread.
    // Frames that come faster than they are taken replace each other.
    virtual void frameCaptured(GreyFrame frame, FrameTurn turn) = 0;
    // Any thread: runs `task` later on the station's thread (a posted window message).
    virtual void post(std::function<void()> task) = 0;
    // Station thread: a bitmap file the library wrote (a temporary file of the work folder);
    // it is checked, turned by 180 degrees into the work image and removed.
    virtual void libraryBitmapWritten(const std::filesystem::path& file) = 0;
    // Station thread: a fresh temporary file in the work folder for a library to write;
    // empty when none can be made.
    virtual std::filesystem::path makeTemporaryFile() = 0;
};

class FingerprintSource {
public:
    virtual ~FingerprintSource() = default;
    // Binds the libraries and starts capturing; failures are shown to the operator and leave
    // the source idle. True when capturing.
    virtual bool start(SourceHost& host) = 0;
    // Stops every thread of the source, waits for them, then releases the libraries.
    // Safe to call more than once; the source hands nothing over afterwards.
    virtual void stop() = 0;
    // Families whose large picture has its own size (the engine control's).
    virtual bool usesControlPictureSize() const { return false; }
};

// Where each outside library is found: a plain file name is looked up in the program folder
// first and then by the default search; an absolute path is loaded as it is.
struct LibraryFiles {
    std::string zkfpCap;
    std::string zkfpEngX;
    std::string dpfpApi;
    std::string dpFeatureExtraction;
    std::string dpMatching;
    std::string idFprCap;
    std::string idFpr;

    static LibraryFiles defaults();
};

// The source of a scanner setting (0, 1, 2, 4, 6, 7); nullptr for any other setting.
std::unique_ptr<FingerprintSource> makeFingerprintSource(int scannerSetting, const LibraryFiles& files);

} // namespace vz::capture
