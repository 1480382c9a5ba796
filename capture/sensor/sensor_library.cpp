#include "capture/sensor/sensor_library.h"

namespace vz::capture {
namespace {

std::string& libraryFile()
{
    static std::string file = kSensorLibraryFile;
    return file;
}

} // namespace

void setSensorLibraryFileForTesting(const std::string& fileName)
{
    libraryFile() = fileName.empty() ? kSensorLibraryFile : fileName;
}

std::unique_ptr<FingerSensor> FingerSensor::load(std::string* error)
{
    static const int anchor = 0;
    const std::string file = libraryFile();
    Module module = Module::openBeside(&anchor, file);
    if (!module) {
        if (error)
            *error = module.error();
        return nullptr;
    }
    Entries e;
    const auto bind = [&](auto& entry, const char* name) {
        entry = module.function<std::remove_reference_t<decltype(entry)>>(name);
        if (!entry && error && error->empty())
            *error = file + " lacks " + name;
        return entry != nullptr;
    };
    if (error)
        error->clear();
    bool ok = bind(e.create, "OGF_Create");
    ok = bind(e.open, "OGF_Open") && ok;
    ok = bind(e.setGain, "OGF_SetGain") && ok;
    ok = bind(e.setExposure, "OGF_SetExposure") && ok;
    ok = bind(e.readImage, "OGF_ReadImage") && ok;
    ok = bind(e.close, "OGF_Close") && ok;
    ok = bind(e.destroy, "OGF_Destroy") && ok;
    if (!ok)
        return nullptr;
    OgfSensor* sensor = e.create();
    if (!sensor) {
        if (error)
            *error = file + " made no sensor object";
        return nullptr;
    }
    return std::unique_ptr<FingerSensor>(new FingerSensor(std::move(module), e, sensor));
}

FingerSensor::FingerSensor(Module module, const Entries& entries, OgfSensor* sensor)
    : module_(std::move(module)), entries_(entries), sensor_(sensor)
{
}

FingerSensor::~FingerSensor()
{
    close();
    entries_.destroy(sensor_);
}

bool FingerSensor::open()
{
    open_ = entries_.open(sensor_, 0, 1, 0.0, 0.0) != 0;
    return open_;
}

void FingerSensor::setGain(int gain) { entries_.setGain(sensor_, gain); }

void FingerSensor::setExposure(int exposure) { entries_.setExposure(sensor_, exposure); }

bool FingerSensor::readImage(std::uint8_t* buffer, int capacity, int& width, int& height)
{
    width = height = 0;
    return entries_.readImage(sensor_, buffer, capacity, &width, &height) != 0;
}

void FingerSensor::close()
{
    if (open_)
        entries_.close(sensor_);
    open_ = false;
}

} // namespace vz::capture
