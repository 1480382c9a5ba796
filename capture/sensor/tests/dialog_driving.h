// Driving the sensor dialog from a test while it runs modally.
#pragma once

#include "capture/sensor/sensor_dialog.h"
#include "capture/sensor/tests/fake_sensor.h"
#include "platform/testing/sample_prints.h"

#include "ui_sensor_capture_dialog.h"

#include <QTest>

namespace vz::capture::testing {

// Lets the dialog start its capture (its start timer needs the event loop) and waits
// until every queued frame was read and the roll they make has ended and been shown.
inline bool waitForRollShown(CDlgCapFinger3& d, FakeSensor& fake)
{
    using State = SensorCapture::State;
    if (!QTest::qWaitFor([&] { return fake.waitQueueRead(0); }, 10000))
        return false;
    if (!QTest::qWaitFor([&] {
            return d.capture().state() == State::WaitingForFinger && !d.ui().stitchedPicture->IsEmpty();
        }, 10000))
        return false;
    QTest::qWait(50);   // the last queued repaint
    return true;
}

// Queues a rolled print on the fake: the sample print as a strip moving across the glass,
// or a synthetic ridge pattern when the sample set is absent.
inline void queueRoll(FakeSensor& fake)
{
    fake.queue(blankRaw(), 2);
    const auto print = test::samplePrint(103, 2);
    if (print && print->height >= kWorkHeight) {
        const int left = (kWorkWidth - print->width) / 2, top = (print->height - kWorkHeight) / 2;
        for (int from = 20; from + print->width / 2 <= print->width - 20; from += 10) {
            std::vector<std::uint8_t> work(kWorkBytes, 255);
            for (int y = 0; y < kWorkHeight; ++y)
                for (int x = from; x < from + print->width / 2; ++x)
                    work[std::size_t(y) * kWorkWidth + left + x] =
                        print->pixels[std::size_t(y + top) * print->width + x];
            fake.queue(rawFromWork(work), 1);
        }
    } else {
        for (int left = 140; left <= 320; left += 20)
            fake.queue(rawFromWork(ridgeWork(left, left + 180)), 1);
    }
    fake.queue(blankRaw(), 1);
}

} // namespace vz::capture::testing
