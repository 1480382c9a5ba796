// Scanners reached through libusb-1.0.
#pragma once

#include "scancore/driver/usb_link.h"

namespace scancore {

std::unique_ptr<ScanLinkProvider> makeLibusbProvider();

} // namespace scancore
