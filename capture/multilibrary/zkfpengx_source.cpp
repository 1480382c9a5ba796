#include "capture/multilibrary/zkfpengx_source.h"

#include "capture/multilibrary/outside_library.h"
#include "capture/multilibrary/source_texts.h"

namespace vz::capture {

bool ZkfpEngXSource::start(SourceHost& host)
{
    live_->store(true);
    auto live = live_;
    // The control calls on its own thread: the image is taken on the station's.
    engine_.SetImageHandler([this, &host, live] {
        host.post([this, &host, live] {
            if (live->load())
                takeImage(host);
        });
    });
    if (!engine_.Create(file_)) {
        live_->store(false);
        showOperatorMessage(texts::kEngineInitFailed);
        return false;
    }
    engine_.Prepare();
    if (engine_.InitEngine() != 0) {
        stop();
        showOperatorMessage(texts::kEngineInitFailed);
        return false;
    }
    engine_.SetImageWidth(550);
    engine_.SetImageHeight(500);
    return true;
}

void ZkfpEngXSource::takeImage(SourceHost& host)
{
    const std::filesystem::path file = host.makeTemporaryFile();
    if (file.empty())
        return;
    engine_.SaveBitmap(file.string());
    host.libraryBitmapWritten(file);
}

void ZkfpEngXSource::stop()
{
    live_->store(false);
    engine_.Destroy();
}

} // namespace vz::capture
