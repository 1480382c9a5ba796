// Image attributes of the scanner: current values and ranges, the requests that set and
// read them, the automatic adjustment after each frame and the stored user choice.
#pragma once

#include "scancore/driver/driver_state.h"

#include <cstdint>

namespace scancore {

inline constexpr char kRegistryKey[] = "SOFTWARE\\Tavrin\\Scanner\\P472K";
inline constexpr int kDefaultBlockBytes = ZEVA_DEFAULT_ATTR_SIZE;

// Reads the attribute ranges (request 188) into `range`; the frame-rate maximum is 20.
bool readAttributeRanges(ScanDevice& device, ScanAttribRange& range);
ScanAttribRange defaultAttributeRanges(std::uint16_t vendorId, std::uint16_t productId);
// Reads the 23-byte default block: factory set when `factory`, else the user set.
bool readDefaultBlock(ScanDevice& device, bool factory, std::uint8_t* block);
ScanImageAttrib attributesFromBlock(const std::uint8_t* block);

// Sends each value that differs from the current one, clamped to its range, and writes
// the clamped values back. `explicitChange` (a caller's change) also stops the delayed
// adjustment. 1, or 0 when the device refused a request.
int applyAttributes(ScanImageAttrib& wanted, bool explicitChange);
// Reads all four values from the device into the current copy; false on a failure.
bool readAttributes();

// The adjustment after a grabbed frame of `width` x `height`.
void autoAdjustAfterFrame(const std::uint8_t* frame, int width, int height);
int autoAdjustMode(int mode);
bool autoAdjustOn();
// At Init: the countdown from the stored choice and the delay before it settles.
void loadAdjustState();
// The dialog's save: the current attributes and the adjustment choice; false when a value
// could not be stored (the ones after it are not written).
bool saveAttributes();

} // namespace scancore
