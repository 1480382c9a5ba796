// The simulated scanner: a scanner model behind the driver's link interface, for tests.
//
// Selecting it: set VIDAZO_SCANCORE_LINK=sim in the environment before scancore is first
// used; scancore then loads libscansim.so from its own folder (the program folder). With
// VIDAZO_SCANSIM_PLAY=roll as well, the model starts out playing syntheticRoll() over and
// over (40 ms between frames), so the program can be tried without a scanner. Link the
// test against scansim to drive the model through the functions below: both then share the
// one loaded copy. Two processes that should share the process count of the scanner set the
// same VIDAZO_SCANSIM_SESSION; without it every process has its own.
//
// The model answers every vendor request the driver makes and logs each one; its bulk
// stream carries a header packet and one frame of the sensor window per frame, cut from
// the sensor picture. Its reserved memory holds bytes as the scanner stores them (each
// offset by its address); writeMemory and readMemory take and give the plain values.
#pragma once

#include "vz_export.h"

#include <cstdint>
#include <vector>

namespace scansim {

struct LoggedRequest {
    int link;
    bool toHost;
    int request;
    int value;
    int index;
    std::vector<std::uint8_t> data;  // what was sent, or what the model answered
    bool failed;
};

inline constexpr int kSensorSide = 704;
inline constexpr int kPacketBytes = 512;
inline constexpr std::uint32_t kDefaultMemoryBytes = 65536;

// Back to one scanner 7d45:1004 with its defaults, a flat light sensor picture and an
// empty request log. Links that are open stay usable.
VZ_EXPORT void reset();
VZ_EXPORT void setScannerCount(int count);  // 0..8
VZ_EXPORT void setProductId(std::uint16_t productId);
VZ_EXPORT void setHardwareType(int type);
VZ_EXPORT void setMemoryBytes(std::uint32_t bytes);
// The default attribute block (23 bytes): factory set or user set.
VZ_EXPORT void setDefaultBlock(bool factory, const std::uint8_t* block23);
VZ_EXPORT std::vector<std::uint8_t> defaultBlock(bool factory);
// The attribute range record (18 bytes); without one the range request fails.
VZ_EXPORT void setRanges(const std::uint8_t* record18);
VZ_EXPORT void setRangesAvailable(bool available);
// Makes every request with this code fail (or work again).
VZ_EXPORT void failRequest(int request, bool fail);
// The picture on the sensor: scaled to the sensor's 704 x 704 by nearest neighbour.
VZ_EXPORT void setPicture(const std::uint8_t* grey, int width, int height);
// Plays sensor pictures (kSensorSide x kSensorSide each; others are refused) one after
// another, `framesPerPicture` stream frames each; after the last picture the sequence starts
// again when `loop`, else the last one stays. setPicture and reset end the sequence.
VZ_EXPORT bool playPictures(std::vector<std::vector<std::uint8_t>> pictures, int framesPerPicture, bool loop);
// How many stream frames the current sequence has shown so far.
VZ_EXPORT std::uint64_t sequenceFramesShown();
// A made-up print: rings about 9 pixels apart inside a finger outline (centre 352, 360,
// half axes 200 and 260) on the light glass; a sensor picture.
VZ_EXPORT std::vector<std::uint8_t> syntheticPrint();
// One rolled press of that finger, as sensor pictures: four of empty glass, then a contact
// strip 150 pixels wide crossing the finger from left to right in steps of 12 pixels
// (showing syntheticPrint() where it touches), then four of empty glass (the finger lifted).
VZ_EXPORT std::vector<std::vector<std::uint8_t>> syntheticRoll();

// Header packets carry this width and height instead of the window's (0, 0: the truth).
VZ_EXPORT void setHeaderGeometry(int width, int height);
// Pause between frames of the stream, in ms (default 2).
VZ_EXPORT void setFrameIntervalMs(int ms);

// Device memory with plain values.
VZ_EXPORT void writeMemory(std::uint32_t address, const std::vector<std::uint8_t>& bytes);
VZ_EXPORT std::vector<std::uint8_t> readMemory(std::uint32_t address, std::uint32_t length);
// A calibration record and table (a grid of 9 x 9 nodes from 16 to 656 over a 672 x 672
// sensor frame) whose measured nodes lie `dxTenths`, `dyTenths` tenths of a pixel from the
// ideal ones.
VZ_EXPORT void installShiftCalibration(int dxTenths, int dyTenths);
// A background shading record with blocks of `blockWidth` x `blockHeight` and its table.
VZ_EXPORT void installShading(int blockWidth, int blockHeight, const std::vector<std::int8_t>& offsets);

// What the driver sent.
VZ_EXPORT std::vector<LoggedRequest> requests();
VZ_EXPORT int requestCount(int request);
VZ_EXPORT void clearRequests();
// The model's registers.
VZ_EXPORT bool streaming();
VZ_EXPORT void sensorWindow(int* x, int* y, int* width, int* height);
VZ_EXPORT int frameRate();
VZ_EXPORT int brightness();
VZ_EXPORT int contrast();
VZ_EXPORT int exposure();
VZ_EXPORT int blackLevelRegister(int index);
VZ_EXPORT std::uint64_t framesSent();

} // namespace scansim

// The link provider scancore binds when the test hook selects the simulated scanner.
extern "C" VZ_EXPORT void* scansim_link_provider();
