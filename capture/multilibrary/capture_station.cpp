#include "capture/multilibrary/capture_station.h"

#include "capture/multilibrary/library_bitmap.h"
#include "capture/multilibrary/work_files.h"
#include "capture/relay/gray_bmp.h"

#include <QMetaObject>

#include <algorithm>
#include <cstring>

namespace vz::capture {

QImage shownImageOf(const GreyFrame& frame, bool mirrored)
{
    QImage image(frame.width, frame.height, QImage::Format_Grayscale8);
    if (image.isNull())
        return image;
    for (int y = 0; y < frame.height; ++y)
        std::memcpy(image.scanLine(y), frame.pixels.data() + static_cast<std::size_t>(y) * frame.width,
                    static_cast<std::size_t>(frame.width));
    return mirrored ? image.mirrored(true, false) : image;
}

void flipRows(GreyFrame& frame)
{
    const auto w = static_cast<std::size_t>(frame.width);
    for (int top = 0, bottom = frame.height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(frame.pixels.begin() + static_cast<std::ptrdiff_t>(top * w),
                         frame.pixels.begin() + static_cast<std::ptrdiff_t>((top + 1) * w),
                         frame.pixels.begin() + static_cast<std::ptrdiff_t>(bottom * w));
}

CaptureStation::CaptureStation(std::unique_ptr<FingerprintSource> source, const std::filesystem::path& areaBasePath,
                               const std::filesystem::path& workFolder)
    : source_(std::move(source)), workFolder_(workFolder), workImage_(workFolder / "Finger.bmp"),
      slots_(areaBasePath)
{
}

CaptureStation::~CaptureStation() { close(); }

void CaptureStation::open()
{
    if (source_)
        capturing_ = source_->start(*this);
    slots_.loadAll();
}

void CaptureStation::close()
{
    if (closed_)
        return;
    closed_ = true;
    capturing_ = false;
    if (source_)
        source_->stop();
}

bool CaptureStation::copyToSlot(std::size_t slot)
{
    if (!slots_.copyWorkImage(slot, workImage_))
        return false;
    emit slotChanged(static_cast<int>(slot));
    return true;
}

void CaptureStation::frameCaptured(GreyFrame frame, FrameTurn turn)
{
    const auto size = static_cast<std::size_t>(std::max(frame.width, 0)) * static_cast<std::size_t>(std::max(frame.height, 0));
    if (!imageSizeAccepted(frame.width, frame.height) || frame.pixels.size() != size)
        return;
    std::lock_guard<std::mutex> guard(mailboxLock_);
    mailbox_.emplace(std::move(frame), turn);
    if (takeQueued_)
        return;
    takeQueued_ = true;
    QMetaObject::invokeMethod(this, [this] { takeFrame(); }, Qt::QueuedConnection);
}

void CaptureStation::takeFrame()
{
    std::optional<std::pair<GreyFrame, FrameTurn>> taken;
    {
        std::lock_guard<std::mutex> guard(mailboxLock_);
        taken.swap(mailbox_);
        takeQueued_ = false;
    }
    if (!taken || closed_)
        return;
    auto& [frame, turn] = *taken;
    shown_ = shownImageOf(frame, turn.mirrorShown);
    if (turn.flipStored)
        flipRows(frame);
    WriteGrayBmp(workImage_, frame.pixels.data(), frame.width, frame.height);
    emit shownImageChanged();
}

void CaptureStation::post(std::function<void()> task)
{
    QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

void CaptureStation::libraryBitmapWritten(const std::filesystem::path& file)
{
    if (closed_ || !storeTurnedBitmap(file, workImage_)) {
        std::error_code ec;
        std::filesystem::remove(file, ec);
        return;
    }
    QImage image;
    if (image.load(QString::fromStdString(workImage_.string()), "BMP")) {
        shown_ = image;
        emit shownImageChanged();
    }
}

std::filesystem::path CaptureStation::makeTemporaryFile() { return capture::makeTemporaryFile(workFolder_); }

} // namespace vz::capture
