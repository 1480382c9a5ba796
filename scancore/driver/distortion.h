// Distortion correction: the calibration record stored in the scanner's reserved memory,
// the map built from its measured and ideal grids, and applying the map to a sensor frame.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace scancore {

inline constexpr int kCalibrationRecordOffset = 128;
inline constexpr int kCalibrationTableOffset = 144;
inline constexpr int kCalibrationRecordBytes = 16;
inline constexpr int kOutputSide = 640;
inline constexpr int kCorrectedFrameSide = 672;  // sensor frame read while correcting
inline constexpr int kCorrectedFrameBytes = kCorrectedFrameSide * kCorrectedFrameSide;

struct CalibrationRecord {
    int tableBytes = 0;
    int columns = 0;      // grid columns f
    int rows = 0;         // grid rows g
    int sensorWidth = 0;
    int sensorHeight = 0;
    int valuesNeeded() const { return 2 * columns * rows + columns + rows; }
};

// nullopt when any rule of the record is broken (magic, version, sizes).
std::optional<CalibrationRecord> parseCalibrationRecord(const std::uint8_t* bytes16);

// Measured and ideal grids in pixels, node by node, row by row.
struct CalibrationGrids {
    std::vector<float> measuredX, measuredY, idealX, idealY;
};

// Reads the little-endian table (tenths of a pixel). nullopt when fewer leading values than
// the grids need are valid (neither negative nor above ten times the sensor width).
std::optional<CalibrationGrids> parseCalibrationTable(const CalibrationRecord& record,
                                                      const std::uint8_t* table, int bytes);

class DistortionMap {
public:
    // nullopt when the grids cannot describe the output window.
    static std::optional<DistortionMap> build(const CalibrationRecord& record,
                                              const CalibrationGrids& grids);

    // Corrects one 672 x 672 frame into a 640 x 640 image.
    void apply(const std::uint8_t* frame, std::uint8_t* output) const;

    int outputWidth() const { return kOutputSide; }
    int outputHeight() const { return kOutputSide; }

private:
    // A stretch of output pixels whose top-left source pixels follow each other in one
    // sensor row: the blend runs over it as plain rows, which the compiler vectorises.
    struct Run {
        std::uint32_t output;  // first output pixel
        std::uint32_t source;  // its top-left source pixel in the 672 x 672 frame
        std::uint32_t length;
    };
    std::vector<Run> runs_;
    // Per output pixel: the two 8-bit fractions.
    std::vector<std::uint8_t> fx_, fy_;
};

} // namespace scancore
