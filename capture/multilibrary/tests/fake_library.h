// The test side of a scripted fake library: loaded from the program folder by the same path
// the capture source is given, so both share its one loaded copy.
#pragma once

#include "capture/multilibrary/fingerprint_source.h"
#include "platform/module.h"

#include <string>
#include <vector>

namespace multilibrary_test {

class FakeLibrary {
public:
    // `file`: the fake's file name in the program folder ("fake_zkfpcap.so").
    explicit FakeLibrary(const std::string& file);

    // The absolute path to hand to the capture source.
    const std::string& path() const { return path_; }
    bool loaded() const { return module_.isOpen(); }

    void reset();
    void pushFrame(const vz::capture::GreyFrame& frame);
    void pushFile(const std::vector<std::uint8_t>& bytes);
    void queueResult(const std::string& name, long value);
    void setValue(const std::string& name, long value);
    void setBlocking(bool on);
    bool waitInside(int timeoutMs = 5000);
    bool waitCount(const std::string& name, int atLeast, int timeoutMs = 5000);
    // Calls logged one by one, and how often a name was called (logged or only counted).
    std::vector<std::string> calls() const;
    int counts(const std::string& name) const;
    int violations() const;
    void fire(int events = 1);

private:
    std::string path_;
    vz::Module module_;
};

// A frame whose every pixel tells its place.
vz::capture::GreyFrame patternFrame(int width, int height, int seed = 0);

// The path of a file of the program folder that does not exist.
std::string missingLibrary();

} // namespace multilibrary_test
