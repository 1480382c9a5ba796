// Shared test set-up: the simulated scanner selected through the test hook, private
// config and runtime folders, and a few pictures.
#pragma once

#include "livescan.h"
#include "scancore/sim/scansim.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace scantest {

// A sensor picture whose every pixel differs from its neighbours in a known way.
std::vector<std::uint8_t> patternPicture();
// The value patternPicture() holds at sensor pixel (x, y).
std::uint8_t patternAt(int x, int y);
// A fingerprint of the reference set centred on a light 704 x 704 sensor picture; empty
// when the reference data is absent.
std::vector<std::uint8_t> fingerPicture(int finger = 101, int impression = 1);
// The 64 mark bits written into the first pixels.
std::uint64_t markBits(const std::uint8_t* pixels);

// Sets a locale variable for the scope of a test.
class ScopedLanguage {
public:
    explicit ScopedLanguage(const char* lcAll);
    ~ScopedLanguage();

private:
    std::string old_;
    bool had_;
};

// Each test starts with a closed library and a fresh simulated scanner.
class SimTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

} // namespace scantest
