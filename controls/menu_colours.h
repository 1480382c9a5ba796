// Colour arithmetic shared by the menu drawing and its image list.
#pragma once

#include <QColor>

namespace vz::controls {

// Each channel c becomes c + factor * (255 - c) when 0 < factor <= 1;
// any other factor returns the colour unchanged.
QColor lightenColour(QColor colour, double factor);

} // namespace vz::controls
