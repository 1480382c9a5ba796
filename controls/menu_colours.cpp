#include "controls/menu_colours.h"

namespace vz::controls {

QColor lightenColour(QColor colour, double factor)
{
    if (!(factor > 0.0 && factor <= 1.0))
        return colour;
    auto lift = [factor](int c) { return c + static_cast<int>(factor * (255 - c)); };
    return QColor(lift(colour.red()), lift(colour.green()), lift(colour.blue()));
}

} // namespace vz::controls
