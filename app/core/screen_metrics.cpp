#include "app/core/screen_metrics.h"

namespace vz::app {

double dpiFactor(int dpi)
{
    switch (dpi) {
    case 120: return 1.25;
    case 144: return 1.5;
    case 168: return 1.75;
    case 192: return 2.0;
    default: return 1.0;
    }
}

std::string logoFileName(int dpi)
{
    switch (dpi) {
    case 120: return "AppData/logo@125.jpg";
    case 144: return "AppData/logo@150.jpg";
    case 168: return "AppData/logo@175.jpg";
    case 192: return "AppData/logo@200.jpg";
    default: return "AppData/logo.jpg";
    }
}

} // namespace vz::app
