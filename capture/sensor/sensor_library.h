// The camera-sensor scanner library bound at run time by file name, and the one sensor
// object the capture dialog reads.
#pragma once

#include "capture/sensor/finger_sensor.h"
#include "platform/module.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vz::capture {

// Looked for beside the program first, then by the default library search.
inline constexpr const char* kSensorLibraryFile = "libogf.so";
// Tests name another file (one that is missing, say); an empty name restores the real one.
void setSensorLibraryFileForTesting(const std::string& fileName);

class FingerSensor {
public:
    // Loads the library and makes a sensor object. nullptr, with the reason in `error`,
    // when the library, one of its names or the object is missing.
    static std::unique_ptr<FingerSensor> load(std::string* error);
    // Closes the sensor if it is open, destroys the object, then unloads the library.
    ~FingerSensor();
    FingerSensor(const FingerSensor&) = delete;
    FingerSensor& operator=(const FingerSensor&) = delete;

    bool open();
    bool isOpen() const { return open_; }
    void setGain(int gain);
    void setExposure(int exposure);
    // One frame into `buffer` (the library copies nothing larger than `capacity`);
    // `width` and `height` receive the size the sensor reports.
    bool readImage(std::uint8_t* buffer, int capacity, int& width, int& height);
    void close();

private:
    struct Entries {
        OGF_Create_Fn create = nullptr;
        OGF_Open_Fn open = nullptr;
        OGF_SetGain_Fn setGain = nullptr;
        OGF_SetExposure_Fn setExposure = nullptr;
        OGF_ReadImage_Fn readImage = nullptr;
        OGF_Close_Fn close = nullptr;
        OGF_Destroy_Fn destroy = nullptr;
    };
    FingerSensor(Module module, const Entries& entries, OgfSensor* sensor);

    Module module_;
    Entries entries_;
    OgfSensor* sensor_ = nullptr;
    bool open_ = false;
};

} // namespace vz::capture
