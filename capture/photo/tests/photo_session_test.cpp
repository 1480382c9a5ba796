/*
 * Checks the photo session without dialog or camera. Taking a picture writes img.bmp in the work
 * folder; saving then puts a plain copy in the work folder and a scrambled one in the record. A
 * later session finds the stored photo by its area, so sessions in one test are linked only by the
 * fixture's folders and settings file.
 */
#include "capture/photo/photo_session.h"
#include "capture/photo/tests/photo_fixture.h"
#include "capture/photo/tests/test_frames.h"

#include "app/core/record_files.h"
#include "platform/profile.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace vz::capture::testing {
namespace {

using PhotoSessionTest = PhotoFixture;

// XOR with the same byte undoes itself, (b ^ k) ^ k = b, so this loop would scramble as well as
// unscramble.
std::vector<std::uint8_t> unscrambled(std::vector<std::uint8_t> bytes)
{
    for (auto& b : bytes)
        b ^= app::kScrambleByte;
    return bytes;
}

TEST_F(PhotoSessionTest, ASavedPhotoLandsInTheWorkFolderAndScrambledInTheRecord)
{
    PhotoSession session(setup(), "左手ab嵴线", work() / "左手ab嵴线.bmp", "ab嵴线");
    ASSERT_FALSE(session.singlePhoto());
    ASSERT_TRUE(session.takePhoto(patternImage(640, 480)));
    EXPECT_TRUE(fs::exists(work() / "img.bmp"));
    ASSERT_TRUE(session.save());
    const auto photo = fileBytes(work() / "左手ab嵴线.bmp");
    EXPECT_EQ(photo, fileBytes(work() / "img.bmp"));
    // A row has 640 * 3 = 1920 bytes, already a multiple of four, so no padding is added.
    EXPECT_EQ(photo.size(), 54u + 640 * 480 * 3);
    const auto stored = fileBytes(record() / "左手ab嵴线.bmp");
    EXPECT_NE(stored, photo);
    EXPECT_EQ(unscrambled(stored), photo);
    EXPECT_TRUE(session.anySaved());

    session.removeFrameFiles();
    EXPECT_FALSE(fs::exists(work() / "img.bmp"));
    EXPECT_TRUE(fs::exists(work() / "左手ab嵴线.bmp"));
}

TEST_F(PhotoSessionTest, TheHeadPhotoIsOnePhotoUnderItsTargetName)
{
    // 采集照片 is not among the hand and foot areas, which makes this a single photo. Its record copy
    // takes the target's file name, while the mask goes by the area name.
    PhotoSession session(setup(), "采集照片", work() / "头像.bmp", "采集照片");
    EXPECT_TRUE(session.singlePhoto());
    EXPECT_EQ(session.areaText(), "照片:采集照片");
    EXPECT_EQ(session.maskFile(), program() / "Appdata" / "images" / "masks" / "采集照片.png");
    ASSERT_TRUE(session.takePhoto(patternImage(64, 48)));
    ASSERT_TRUE(session.save());
    EXPECT_TRUE(fs::exists(record() / "头像.bmp"));
    EXPECT_FALSE(session.walkOn());
}

TEST_F(PhotoSessionTest, ASaveThatCannotWriteFailsAndStoresNothing)
{
    // A save before any photo was taken has nothing to write and fails.
    PhotoSession nothingTaken(setup(), "左脚拇指", work() / "左脚拇指.bmp", "拇指");
    EXPECT_FALSE(nothingTaken.save());

    // A folder where the photo should be: no file can be made there, whoever runs the test.
    fs::create_directories(work() / "左脚拇指.bmp");
    PhotoSession session(setup(), "左脚拇指", work() / "左脚拇指.bmp", "拇指");
    ASSERT_TRUE(session.takePhoto(patternImage(64, 48)));
    EXPECT_FALSE(session.save());
    // When the copy in the work folder fails, the record must not receive the photo either.
    EXPECT_FALSE(fs::exists(record() / "左脚拇指.bmp"));
    EXPECT_FALSE(session.anySaved());

    PhotoSessionSetup noRecord = setup();
    // The work folder can be written here, but a missing record folder is enough to fail the save,
    // and such a photo does not count as saved.
    noRecord.recordFolder = record() / "gone";
    PhotoSession lost(noRecord, "左脚食指", work() / "左脚食指.bmp", "食指");
    ASSERT_TRUE(lost.takePhoto(patternImage(64, 48)));
    EXPECT_FALSE(lost.save());
    EXPECT_FALSE(lost.anySaved());
}

TEST_F(PhotoSessionTest, TheAreaTextNamesTheNextAreaAndTheStoredPhotoIsShown)
{
    // The target is called x.bmp on purpose: the photo can be found again below only through the
    // area's name.
    PhotoSession first(setup(), "左手cd嵴线", work() / "x.bmp", "cd嵴线");
    ASSERT_TRUE(first.takePhoto(patternImage(32, 24)));
    ASSERT_TRUE(first.save());

    PhotoSession session(setup(), "左手拇指侧面", work() / "左手拇指侧面.bmp", "拇指侧面");
    // The walk leaves out 左手手掌侧面, the left hand's last area, and goes straight to the right hand.
    EXPECT_EQ(session.areaText(), "照片:左手拇指侧面  切换到:右手ab嵴线");
    EXPECT_TRUE(session.photo().empty());
    // The index counts within the current tab, so 2 is the third area of the left hand. Its stored
    // photo is loaded, unscrambled, with the width saved above.
    session.selectArea(2);
    EXPECT_EQ(session.areaText(), "照片:左手cd嵴线  切换到:左手大鱼际");
    EXPECT_EQ(session.photo().width(), 32);
    EXPECT_EQ(session.maskFile(), program() / "Appdata" / "images" / "masks" / "左手cd嵴线.png");

    PhotoSession last(setup(), "右脚小指", work() / "右脚小指.bmp", "小指");
    EXPECT_EQ(last.areaText(), "照片:右脚小指");
}

TEST_F(PhotoSessionTest, ClosingThePhotoHelpIsWrittenAsOneAndReadBack)
{
    {
        PhotoSession session(setup(), "左手手掌", work() / "左手手掌.bmp", "手掌");
        EXPECT_FALSE(session.helpClosed());
        session.setHelpClosed(true);
        // The setting reaches the file at once, while the session still exists.
        EXPECT_EQ(profileString(settingsFile(), "OPTIONS", "CLOSE_PHOTO_HELP"), "1");
    }
    PhotoSession next(setup(), "左手手掌", work() / "左手手掌.bmp", "手掌");
    EXPECT_TRUE(next.helpClosed());
    next.setHelpClosed(false);
    EXPECT_EQ(profileString(settingsFile(), "OPTIONS", "CLOSE_PHOTO_HELP"), "0");
}

} // namespace
} // namespace vz::capture::testing
