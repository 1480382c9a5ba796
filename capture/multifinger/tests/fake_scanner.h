// The tests' handle on the fake scanner and beep libraries beside the test program:
// the same loaded copies that the capture binds, so the script reaches them.
#pragma once

#include "capture/multifinger/gbms_library.h"
#include "capture/multifinger/grey_frame.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vz::capture::testing {

class FakeScanner {
public:
    FakeScanner();
    ~FakeScanner();

    bool loaded() const { return loaded_; }

    void (*setDeviceCount)(int) = nullptr;
    void (*setOptions)(unsigned int) = nullptr;
    void (*setFeatures)(unsigned int) = nullptr;
    void (*setStatus)(unsigned char, unsigned char) = nullptr;
    void (*queueResult)(const char*, int) = nullptr;
    void (*queueBlock)(int) = nullptr;
    int (*waitDelivered)(int, int) = nullptr;
    int (*waitBlocking)(int) = nullptr;
    int (*delivered)() = nullptr;
    int (*eventThreadRunning)() = nullptr;
    int (*lastCallbackResult)() = nullptr;
    int (*callCount)(const char*) = nullptr;
    int (*beepCount)() = nullptr;
    int (*beepFrequency)() = nullptr;
    int (*beepDuration)() = nullptr;

    void reset();
    std::string calls() const;
    void queueEvent(unsigned int code);
    // A frame of `width` x `height` bytes of `value`, reported with the size given.
    void queueFrame(unsigned int code, int width, int height, std::uint8_t value, unsigned int flags = 0);
    void queuePixels(unsigned int code, int width, int height, const std::uint8_t* pixels,
                     unsigned int flags = 0);
    // A frame whose event claims a size its bytes do not have.
    void queueLyingFrame(unsigned int code, int width, int height, int bytes);
    // One whole acquisition: start, two preview frames, preview end, the final image.
    void queueAcquisition(int finalWidth, int finalHeight, std::uint8_t value);

private:
    Module scanner_;
    Module beep_;
    bool loaded_ = false;
    void (*reset_)() = nullptr;
    void (*resetBeep_)() = nullptr;
    const char* (*calls_)() = nullptr;
    void (*queueEvent_)(unsigned int, const unsigned char*, int, int, int, unsigned int, int, int) = nullptr;
};

// A frame of one value.
GreyFrame flatFrame(int width, int height, std::uint8_t value);

} // namespace vz::capture::testing
