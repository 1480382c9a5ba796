// What the adjust dialog does, without a window: the four attribute rows with their
// ranges, applying a moved slider, the automatic-adjust box, save, default and the
// restore of the opening values when the dialog is closed.
#pragma once

#include "livescan.h"

#include <array>
#include <string>

namespace scancore {

class AdjustController {
public:
    enum RowIndex { kExposure = 0, kContrast = 1, kBrightness = 2, kFrameRate = 3 };
    struct Row {
        int minimum = 0, maximum = 0, page = 1, value = 0;
        bool enabled = false;
    };
    // Text ids of the dialog: 1 caption, 2 contrast, 3 brightness, 4 frame rate, 5 default,
    // 7 OK, 8 Cancel, 9 exposure, 10 automatic adjust, 11 save.
    static std::string text(int id, bool chinese);

    AdjustController();  // takes the current attributes as the opening copy

    Row row(int index) const;
    // A slider moved: the value is sent and becomes current. Returns the value kept.
    int scroll(int index, int value);
    // 1 on, 0 off, -1 when the state cannot be told.
    int autoAdjustState() const;
    void setAutoAdjust(bool on);
    bool save();
    // Applies the factory defaults; `shown` receives what the rows then show.
    bool restoreDefaults(std::array<int, 4>& shown);
    // The dialog closes other than by OK: the opening values come back when changed.
    void restoreOpening();

private:
    ScanImageAttrib opening_{};
};

} // namespace scancore
