// The state of one multi-library capture, in one place and without widgets: the running
// source, the work image, the picture shown and the six slots. Lives on the GUI thread;
// sources hand it frames and tasks from their own threads.
#pragma once

#include "capture/multilibrary/fingerprint_source.h"
#include "capture/multilibrary/slot_table.h"

#include <QImage>
#include <QObject>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

namespace vz::capture {

class CaptureStation : public QObject, public SourceHost {
    Q_OBJECT
public:
    // The work image is "Finger.bmp" in `workFolder`; the slot files follow `areaBasePath`.
    CaptureStation(std::unique_ptr<FingerprintSource> source, const std::filesystem::path& areaBasePath,
                   const std::filesystem::path& workFolder);
    ~CaptureStation() override;

    // Starts the source (its failures are shown and leave it idle) and loads the slots.
    void open();
    // Stops the source and waits for its threads before its libraries go. Idempotent.
    void close();

    bool capturing() const { return capturing_; }
    bool usesControlPictureSize() const { return source_ && source_->usesControlPictureSize(); }
    const std::filesystem::path& workImage() const { return workImage_; }
    // The last image, as the large picture shows it (null before the first).
    const QImage& shownImage() const { return shown_; }
    const SlotTable& slotTable() const { return slots_; }

    // "<<" / ">>": the work image into a slot; false (slot unchanged) without a work image.
    bool copyToSlot(std::size_t slot);
    // "保存".
    SlotTable::SaveResult save() const { return slots_.saveAll(); }

    // SourceHost
    void frameCaptured(GreyFrame frame, FrameTurn turn) override;
    void post(std::function<void()> task) override;
    void libraryBitmapWritten(const std::filesystem::path& file) override;
    std::filesystem::path makeTemporaryFile() override;

signals:
    void shownImageChanged();
    void slotChanged(int slot);

private:
    void takeFrame();

    std::unique_ptr<FingerprintSource> source_;
    std::filesystem::path workFolder_;
    std::filesystem::path workImage_;
    SlotTable slots_;
    QImage shown_;
    bool capturing_ = false;
    bool closed_ = false;

    // The newest frame not yet taken by the GUI thread, and whether a take is queued.
    std::mutex mailboxLock_;
    std::optional<std::pair<GreyFrame, FrameTurn>> mailbox_;
    bool takeQueued_ = false;
};

// The frame as the large picture shows it.
QImage shownImageOf(const GreyFrame& frame, bool mirrored);
// The rows in reverse order.
void flipRows(GreyFrame& frame);

} // namespace vz::capture
