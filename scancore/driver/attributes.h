// Image attributes of the scanner: one table of the four attributes drives every set and
// read, the clamped update of all four, the automatic adjustment after each frame and the
// stored user choice. Everything here takes the session's attribute lock.
#pragma once

#include "scancore/driver/device_session.h"

#include <cstdint>

namespace scancore {

inline constexpr char kRegistryKey[] = "SOFTWARE\\Tavrin\\Scanner\\P472K";
inline constexpr int kDefaultBlockBytes = ZEVA_DEFAULT_ATTR_SIZE;

// In the order the device is updated and the adjust dialog shows its rows.
enum class Attribute { Exposure = 0, Contrast = 1, Brightness = 2, FrameRate = 3 };
inline constexpr Attribute kAttributes[] = {Attribute::Exposure, Attribute::Contrast, Attribute::Brightness,
                                            Attribute::FrameRate};

short& attributeValue(ScanImageAttrib& values, Attribute which);
int attributeMinimum(const ScanAttribRange& range, Attribute which);
int attributeMaximum(const ScanAttribRange& range, Attribute which);

// Sends one value as it stands; when the device takes it, it becomes current and an open
// adjust dialog hears of it.
bool sendAttribute(Attribute which, int value);
// Reads one value from the device.
bool readAttribute(Attribute which, int& value);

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
ScanImageAttrib currentAttributes();
ScanAttribRange attributeRanges();

// The adjustment after a grabbed frame of `width` x `height`.
void autoAdjustAfterFrame(const std::uint8_t* frame, int width, int height);
int autoAdjustMode(int mode);
bool autoAdjustOn();
// The countdown as it stands: 0 off, -1 unlimited, n frames left.
int autoAdjustCountdown();
// At Init: the countdown from the stored choice and the delay before it settles.
void loadAdjustState();
// The dialog's save: the current attributes and the adjustment choice; false when a value
// could not be stored (the ones after it are not written).
bool saveAttributes();

} // namespace scancore
