// The capture road: a finger button opens the dialog the scanner setting names,
// an accepted capture is stored scrambled in the record folder and the next
// finger follows; a cancelled one ends the sequence.
#include "app/core/capture_areas.h"
#include "app/core/main_controller.h"
#include "app/tests/fake_view.h"
#include "app/tests/test_support.h"
#include "app/core/capture_dialog_factory.h"
#include "platform/profile.h"
#include "platform/testing/recording_uiservices.h"

#include <gtest/gtest.h>

#include <functional>

#include <deque>

namespace fs = std::filesystem;

namespace vz::app {
namespace {

using capture::CaptureFamily;
using testing::FakeView;
using testing::TempFolder;

// Stands in for every capture dialog: writes a fixture BMP for the slots its
// family fills and ends with the next scripted answer (Cancel when none is left).
class FakeCaptureFactory : public capture::CaptureDialogFactory {
public:
    struct Opened {
        capture::FingerCaptureRequest request;
    };
    std::vector<Opened> opened;
    std::vector<capture::PhotoRequest> photos;
    std::deque<bool> answers;
    std::vector<char> imageSlots{'a'};

    class Dialog : public capture::CaptureDialog {
    public:
        Dialog(FakeCaptureFactory& f, capture::FingerCaptureRequest r) : f_(f), r_(std::move(r)) {}
        bool run() override
        {
            if (f_.answers.empty())
                return false;
            const bool ok = f_.answers.front();
            f_.answers.pop_front();
            if (ok)
                for (char slot : f_.imageSlots)
                    testing::writeBytes(r_.areaBasePath.toStdString() + "_" + slot + ".bmp",
                                        testing::greyBmp(33, 17, r_.position * 10 + slot));
            return ok;
        }

    private:
        FakeCaptureFactory& f_;
        capture::FingerCaptureRequest r_;
    };

    // What a photo dialog does before it ends; Cancel when unset.
    std::function<bool()> takePhoto;

    class PhotoDialog : public capture::CaptureDialog {
    public:
        explicit PhotoDialog(const std::function<bool()>& take) : take_(take) {}
        bool run() override { return take_ && take_(); }

    private:
        std::function<bool()> take_;
    };

    std::unique_ptr<capture::CaptureDialog> fingerDialog(const capture::FingerCaptureRequest& r,
                                                         QWidget*) override
    {
        opened.push_back({r});
        return std::make_unique<Dialog>(*this, r);
    }
    std::unique_ptr<capture::CaptureDialog> photoDialog(const capture::PhotoRequest& r, QWidget*) override
    {
        photos.push_back(r);
        return std::make_unique<PhotoDialog>(takePhoto);
    }
};

class AppCaptureRoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(dir / "program");
        fs::create_directories(dir / "work");
        fs::create_directories(dir / "records");
        settings.setProgramFolder(dir / "program");
        ASSERT_TRUE(writeProfileString(settings.settingsFile, "配置", "档案目录", (dir / "records").string()));
        capture::setCaptureDialogFactory(&factory);
    }
    void TearDown() override { capture::setCaptureDialogFactory(nullptr); }

    std::unique_ptr<MainController> startWithRecord(const char* scanner)
    {
        EXPECT_TRUE(writeProfileString(settings.settingsFile, "配置", "指纹仪", scanner));
        auto c = std::make_unique<MainController>(settings, dir / "work");
        c->setView(&view);
        EXPECT_TRUE(c->loadRecordList());
        c->createRecord();
        return c;
    }

    fs::path recordFile(const std::string& name) const
    {
        return dir / "records" / "默认" / "202401020001" / name;
    }

    TempFolder dir;
    AppSettings settings;
    FakeView view;
    FakeCaptureFactory factory;
    vz::testing::RecordingUiServices ui;
};

TEST_F(AppCaptureRoadTest, AcceptedCaptureIsStoredScrambledAndReadsBackPlainAfterReload)
{
    auto c = startWithRecord("3");
    testing::writeBytes(dir / "program" / "Finger.bmp", {1});
    testing::writeBytes(dir / "work" / "Finger.bmp", {1});
    factory.answers = {true, false};
    c->captureFinger(0);

    ASSERT_EQ(factory.opened.size(), 2u);
    const auto& first = factory.opened[0].request;
    EXPECT_EQ(first.family, CaptureFamily::LiveScan);
    EXPECT_EQ(first.fingerName, "左手拇指");
    EXPECT_EQ(first.areaBasePath, QString::fromStdString((dir / "work" / "左手拇指").string()));
    EXPECT_EQ(first.existingImage, first.areaBasePath + "_a.bmp");
    EXPECT_FALSE(fs::exists(dir / "program" / "Finger.bmp"));
    EXPECT_FALSE(fs::exists(dir / "work" / "Finger.bmp"));

    const auto plain = testing::greyBmp(33, 17, 'a');
    EXPECT_EQ(testing::readBytes(recordFile("左手拇指_a.bmp")), testing::scrambled(plain));
    EXPECT_TRUE(c->fingerCaptured(0));
    EXPECT_FALSE(c->fingerCaptured(1));

    // Closing clears the work folder; a fresh start loads the record again and the
    // work folder gets the plain image back.
    c->close();
    auto again = std::make_unique<MainController>(settings, dir / "work");
    again->setView(&view);
    ASSERT_TRUE(again->loadRecordList());
    EXPECT_FALSE(fs::exists(dir / "work" / "左手拇指_a.bmp"));
    again->selectRecord(0);
    EXPECT_EQ(testing::readBytes(dir / "work" / "左手拇指_a.bmp"), plain);
    EXPECT_TRUE(again->fingerCaptured(0));
}

TEST_F(AppCaptureRoadTest, SequenceRunsThroughTheFingersInOrderUntilCancel)
{
    auto c = startWithRecord("5");
    factory.answers = {true, true, true, false};
    c->captureFinger(0);
    ASSERT_EQ(factory.opened.size(), 4u);
    const char* expected[] = {"左手拇指", "左手食指", "左手中指", "左手无名指"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(factory.opened[i].request.fingerName, expected[i]);
        EXPECT_EQ(factory.opened[i].request.position, i);
    }
    EXPECT_TRUE(fs::exists(recordFile("左手中指_a.bmp")));
    EXPECT_FALSE(fs::exists(recordFile("左手无名指_a.bmp")));
}

TEST_F(AppCaptureRoadTest, SequenceEndsAfterTheRightLittleFinger)
{
    auto c = startWithRecord("8");
    factory.answers = {true, true, true};
    c->captureFinger(8);
    ASSERT_EQ(factory.opened.size(), 2u);
    EXPECT_EQ(factory.opened[1].request.fingerName, "右手小指");
    EXPECT_EQ(factory.opened[1].request.family, CaptureFamily::MultiFinger);
    EXPECT_EQ(factory.answers.size(), 1u);
}

TEST_F(AppCaptureRoadTest, EverySlotTheDialogWroteReachesTheRecord)
{
    auto c = startWithRecord("1");
    factory.imageSlots = {'a', 'b', 'c', 'd', 'e', 'f'};
    factory.answers = {true};
    c->captureFinger(9);
    ASSERT_EQ(factory.opened.size(), 1u);
    EXPECT_EQ(factory.opened[0].request.family, CaptureFamily::MultiLibrary);
    EXPECT_EQ(factory.opened[0].request.scannerSetting, 1);
    for (char slot : std::string("abcdef"))
        EXPECT_EQ(testing::readBytes(recordFile(std::string("右手小指_") + slot + ".bmp")),
                  testing::scrambled(testing::greyBmp(33, 17, 90 + slot)))
            << slot;
}

TEST_F(AppCaptureRoadTest, FamilyByScannerSetting)
{
    const std::pair<int, CaptureFamily> table[] = {
        {0, CaptureFamily::MultiLibrary}, {1, CaptureFamily::MultiLibrary}, {2, CaptureFamily::MultiLibrary},
        {3, CaptureFamily::LiveScan},     {4, CaptureFamily::MultiLibrary}, {5, CaptureFamily::Sensor},
        {6, CaptureFamily::MultiLibrary}, {7, CaptureFamily::MultiLibrary}, {8, CaptureFamily::MultiFinger},
        {9, CaptureFamily::None},         {42, CaptureFamily::None}};
    for (const auto& [setting, family] : table)
        EXPECT_EQ(capture::captureFamilyOf(setting), family) << setting;
}

TEST_F(AppCaptureRoadTest, ScannerAboveEightOpensNothingAndCopiesNothing)
{
    auto c = startWithRecord("9");
    testing::writeBytes(dir / "work" / "左手拇指_a.bmp", testing::greyBmp(3, 3));
    factory.answers = {true};
    c->captureFinger(0);
    EXPECT_TRUE(factory.opened.empty());
    EXPECT_FALSE(fs::exists(recordFile("左手拇指_a.bmp")));
}

TEST_F(AppCaptureRoadTest, WithoutRegisteredDialogsACaptureEndsAsCancelled)
{
    capture::setCaptureDialogFactory(nullptr);
    auto c = startWithRecord("3");
    c->captureFinger(0);
    EXPECT_FALSE(fs::exists(recordFile("左手拇指_a.bmp")));
    EXPECT_TRUE(ui.messages().isEmpty());
}

TEST_F(AppCaptureRoadTest, AreaPhotoNamesItsGroupAndTab)
{
    auto c = startWithRecord("3");
    c->captureAreaPhoto(16);  // 右手cd嵴线
    c->captureHeadPhoto();
    ASSERT_EQ(factory.photos.size(), 2u);
    EXPECT_EQ(factory.photos[0].targetFile, QString::fromStdString((dir / "work" / "右手cd嵴线.bmp").string()));
    EXPECT_EQ(factory.photos[0].areaName, "cd嵴线");
    EXPECT_EQ(factory.photos[0].tabPrefix, "右手");
    EXPECT_EQ(factory.photos[0].tab, 1);
    EXPECT_EQ(view.tabs, std::vector<int>{1});
    EXPECT_EQ(factory.photos[1].targetFile, QString::fromStdString((dir / "work" / "头像.bmp").string()));
    EXPECT_EQ(factory.photos[1].areaName, "采集照片");
}

TEST_F(AppCaptureRoadTest, EditsAreOfferedForSavingWhenTheRecordCannotComeBackAfterAPhoto)
{
    auto c = startWithRecord("3");
    view.form[PersonKey::Name] = "赵六";
    view.form[PersonKey::Phone] = "13900001111";
    // The photo reaches the record, but the work folder will not take it back.
    factory.takePhoto = [&] {
        testing::writeBytes(recordFile("头像.bmp"), testing::scrambled(testing::greyBmp(8, 8)));
        fs::create_directories(dir / "work" / "头像.bmp" / "in the way");
        return true;
    };
    ui.messageAnswers = {MessageResult::Ok, MessageResult::Yes};
    c->captureHeadPhoto();
    const QStringList messages = ui.messages();
    ASSERT_GE(messages.size(), 2) << messages.join("|").toStdString();
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("档案载入工作目录失败!"))) << messages[0].toStdString();
    EXPECT_EQ(messages[1], QStringLiteral("档案 202401020001 的修改尚未保存，是否保存?"));
    const PersonRecord saved =
        readPersonFile(dir / "records" / "默认" / "202401020001 赵六" / kPersonFileName);
    EXPECT_EQ(saved[PersonKey::Name], "赵六");
    EXPECT_EQ(saved[PersonKey::Phone], "13900001111");
    EXPECT_EQ(c->selectedIndex(), -1) << "still not loaded: the work folder refuses it";
}

TEST(AppCaptureAreas, NamesCaptionsAndGroups)
{
    EXPECT_EQ(areaImageName(0), "左手ab嵴线");
    EXPECT_EQ(areaCaption(0), "ab嵴线");
    EXPECT_EQ(areaImageName(8), "左脚拇趾球部");
    EXPECT_EQ(areaCaption(8), "拇趾球部");
    EXPECT_EQ(areaImageName(13), "左脚小指");
    EXPECT_EQ(areaImageName(14), "右手ab嵴线");
    EXPECT_EQ(areaImageName(20), "右手拇指侧面");
    EXPECT_EQ(areaImageName(27), "右脚小指");
    EXPECT_EQ(areaTab(3), 0);
    EXPECT_EQ(areaTab(10), 2);
    EXPECT_EQ(areaTab(15), 1);
    EXPECT_EQ(areaTab(25), 3);
    EXPECT_EQ(areaImageName(28), "");
}

} // namespace
} // namespace vz::app
