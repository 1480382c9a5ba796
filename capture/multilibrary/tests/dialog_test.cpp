// The dialog under a virtual X server: opened through its entry, over the fakes; the slot
// buttons, "保存", "返回" while a capture blocks, and a screenshot.
#include "capture/multilibrary/multilibrary_dialog.h"
#include "capture/multilibrary/multilibrary_dialog_entry.h"
#include "capture/multilibrary/print_view.h"
#include "capture/multilibrary/source_texts.h"
#include "capture/multilibrary/tests/station_fixture.h"
#include "platform/testing/sample_prints.h"

#include "ui_multilibrary_dialog.h"

#include <QLabel>
#include <QPushButton>

namespace fs = std::filesystem;
using namespace multilibrary_test;
using vz::MessageIcon;
using vz::capture::FingerCaptureRequest;
namespace texts = vz::capture::texts;

namespace {

class MultiLibraryDialogTest : public MultiLibraryStation {
protected:
    FingerCaptureRequest request(int setting) const
    {
        FingerCaptureRequest r;
        r.family = vz::capture::captureFamilyOf(setting);
        r.scannerSetting = setting;
        r.fingerName = QStringLiteral("左手拇指");
        r.areaBasePath = QString::fromStdString(areaBase.string());
        r.existingImage = r.areaBasePath + QStringLiteral("_a.bmp");
        return r;
    }
    std::unique_ptr<CDlgCapture> dialog(int setting)
    {
        auto d = vz::capture::makeMultiLibraryDialog(request(setting), files, nullptr);
        d->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(d.get()));
        return d;
    }
    static bool showsImage(CDlgCapture& d) { return !d.station().shownImage().isNull(); }
};

} // namespace

TEST_F(MultiLibraryDialogTest, TheEntryServesOnlyItsSettings)
{
    for (int setting : {3, 5, 8, 9})
        EXPECT_EQ(vz::capture::openMultiLibraryDialog(request(setting), nullptr), nullptr) << setting;
}

TEST_F(MultiLibraryDialogTest, MissingLibrariesTakeTheirMessages)
{
    // The program folder holds none of the outside libraries.
    const ShownMessage reasons{texts::kOpenSensorReasons, kApp, MessageIcon::Warning};
    struct Case {
        int setting;
        std::vector<ShownMessage> shown;
    };
    const Case cases[] = {
        {0, {{texts::kLoadZkfpCapFailed, kApp, MessageIcon::Warning}, reasons}},
        {1, {{texts::kEngineInitFailed, kApp, MessageIcon::Warning}}},
        {4, {{texts::kEngineInitFailed, kApp, MessageIcon::Warning}}},
        {2, {{texts::kLoadDpfpFailed, texts::kEnrollmentCaption, MessageIcon::Error}}},
        {6, {{texts::kLoadIdFprFailed, kApp, MessageIcon::Warning}}},
        {7, {{texts::kLoadIdFprFailed, kApp, MessageIcon::Warning}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        ui.calls.clear();
        auto d = vz::capture::openMultiLibraryDialog(request(c.setting), nullptr);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(messages(), c.shown);
    }
}

TEST_F(MultiLibraryDialogTest, CaptureCopyAndSave)
{
    const auto frame = patternFrame(256, 360, 9);
    idFpr.pushFrame(frame);
    auto d = dialog(7);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("左手拇指"));
    EXPECT_EQ(d->ui().areaLabel->text(), QStringLiteral("左手拇指"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d->ui().largePicture->image().isNull(); }, 5000));

    d->slotButton(3)->click();  // ">>" 1009 into "偏左", the record's "_a"
    d->slotButton(0)->click();  // "<<" 1006 into "最左", "_d"
    EXPECT_FALSE(d->slotPicture(3)->image().isNull());
    EXPECT_FALSE(d->slotPicture(0)->image().isNull());
    EXPECT_TRUE(d->slotPicture(1)->image().isNull());

    const std::string work = vz::test::readBytes(d->station().workImage());
    d->ui().saveButton->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(fs::exists(d->station().workImage())) << "the work folder keeps only the slots";
    EXPECT_EQ(vz::test::readBytes(areaBase.string() + "_a.bmp"), work);
    EXPECT_EQ(vz::test::readBytes(areaBase.string() + "_d.bmp"), work);
    EXPECT_FALSE(fs::exists(areaBase.string() + "_b.bmp"));
    EXPECT_EQ(idFpr.calls().back(), "LIVESCAN_Close") << "capture ended with the dialog";
    EXPECT_TRUE(messages().empty());
    EXPECT_TRUE(strayFiles().empty());
}

TEST_F(MultiLibraryDialogTest, SaveWithTheRecordsSlotEmptyStaysOpen)
{
    idFpr.pushFrame(patternFrame(256, 360));
    auto d = dialog(6);
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsImage(*d); }, 5000));
    d->slotButton(1)->click();  // "中间" on the left: "_e"
    d->ui().saveButton->click();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(messages(), (std::vector<ShownMessage>{{texts::kNothingToSave, kApp, MessageIcon::Warning}}));
    EXPECT_FALSE(fs::exists(areaBase.string() + "_e.bmp"));
    EXPECT_TRUE(d->station().capturing());
}

TEST_F(MultiLibraryDialogTest, ReturnWhileTheScannerBlocksInCaptureJoinsCleanly)
{
    zkfpCap.pushFrame(patternFrame(300, 400));
    zkfpCap.setBlocking(true);
    auto d = dialog(0);
    ASSERT_TRUE(zkfpCap.waitInside());
    d->ui().returnButton->click();
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_FALSE(d->station().capturing());
    EXPECT_EQ(zkfpCap.violations(), 0);
    EXPECT_EQ(zkfpCap.calls().back(), "sensorFree");
    EXPECT_FALSE(fs::exists(areaBase.string() + "_a.bmp"));
}

TEST_F(MultiLibraryDialogTest, TheEngineControlHasItsOwnPictureSize)
{
    auto d = dialog(1);
    EXPECT_EQ(d->ui().largePicture->size(), QSize(330, 358));
    auto other = dialog(6);
    EXPECT_EQ(other->ui().largePicture->size(), QSize(340, 390));
}

TEST_F(MultiLibraryDialogTest, Screenshot)
{
    vz::capture::GreyFrame print = patternFrame(256, 360);
    if (auto sample = vz::test::samplePrint(101, 1)) {
        // The reference print centred on the scanner's 256 x 360 window.
        std::fill(print.pixels.begin(), print.pixels.end(), 235);
        for (int y = 0; y < 360; ++y)
            for (int x = 0; x < 256; ++x) {
                const int sx = x * sample->width / 256, sy = y * sample->height / 360;
                print.pixels[static_cast<std::size_t>(y) * 256 + x] =
                    sample->pixels[static_cast<std::size_t>(sy) * sample->width + sx];
            }
    }
    idFpr.pushFrame(print);
    auto d = dialog(7);
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsImage(*d); }, 5000));
    d->slotButton(3)->click();
    d->slotButton(4)->click();
    d->slotButton(1)->click();
    const QString file = QStringLiteral("/tmp/multilibrary_dialog.png");
    ASSERT_TRUE(d->grab().save(file));
    EXPECT_TRUE(fs::exists(file.toStdString()));
}
