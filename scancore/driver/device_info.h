// Decoding the scanner's product information block.
#pragma once

#include "livescan.h"

#include <cstdint>

namespace scancore {

// The 24-byte block of the product-information request as the record hosts get: the
// leading letters and digits of the name, the date when it is a plausible one, and the
// two-character code when both are letters or digits; zeros elsewhere.
ScanProductInfo productInfoFromBlock(const std::uint8_t* block);

} // namespace scancore
