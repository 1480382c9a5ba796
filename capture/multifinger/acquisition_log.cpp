/*
 * Empties a log file and appends lines to it, opening it anew for each call under one mutex, so no
 * handle stays open between calls.
 */
#include "capture/multifinger/acquisition_log.h"

#include "platform/paths.h"

#include <fstream>

namespace vz::capture {

std::filesystem::path AcquisitionLog::defaultFile()
{
    const auto folder = dataFolder();
    return folder ? *folder / kAcquisitionLogName : std::filesystem::path();
}

void AcquisitionLog::clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Opening with trunc is enough to empty the file.
    if (!file_.empty())
        std::ofstream(file_, std::ios::binary | std::ios::trunc);
}

void AcquisitionLog::append(std::string_view line)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_.empty())
        return;
    std::ofstream out(file_, std::ios::binary | std::ios::app);
    out << line << '\n';
}

} // namespace vz::capture
