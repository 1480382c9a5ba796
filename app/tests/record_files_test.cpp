#include "app/core/record_files.h"
#include "app/tests/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>

namespace fs = std::filesystem;

namespace vz::app {
namespace {

using testing::readBytes;
using testing::TempFolder;
using testing::writeBytes;

class AppScrambleSizeTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(AppScrambleSizeTest, KeepsExactSizeAndReadsBackPlain)
{
    TempFolder dir;
    std::vector<std::uint8_t> plain(GetParam());
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<std::uint8_t>(i * 7 + 3);
    writeBytes(dir / "plain.bmp", plain);

    ASSERT_TRUE(scrambleCopyFile(dir / "plain.bmp", dir / "stored.bmp"));
    EXPECT_EQ(readBytes(dir / "stored.bmp"), testing::scrambled(plain));
    ASSERT_TRUE(scrambleCopyFile(dir / "stored.bmp", dir / "back.bmp"));
    EXPECT_EQ(readBytes(dir / "back.bmp"), plain);
}

INSTANTIATE_TEST_SUITE_P(Sizes, AppScrambleSizeTest, ::testing::Values(0, 1, 1023, 1024, 1025, 4096, 410678));

TEST(AppScrambleCopy, MissingSourceWritesNothing)
{
    TempFolder dir;
    writeBytes(dir / "old.bmp", {1, 2, 3});
    EXPECT_FALSE(scrambleCopyFile(dir / "missing.bmp", dir / "old.bmp"));
    EXPECT_EQ(readBytes(dir / "old.bmp"), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_FALSE(scrambleCopyFile(dir / "missing.bmp", dir / "new.bmp"));
    EXPECT_FALSE(fs::exists(dir / "new.bmp"));
}

// Writes that fail past 40 KB, as on a disk that fills during the copy: the old
// file stays whole, the failure is named and no temporary is left behind.
TEST(AppRecordCopy, AFailedWriteLeavesTheOldFileWhole)
{
    using Copy = bool (*)(const fs::path&, const fs::path&, std::string*);
    const Copy copies[] = {scrambleCopyFile, copyFileAtomically};
    for (Copy copy : copies) {
        TempFolder dir;
        const std::vector<std::uint8_t> old(2000, 7);
        writeBytes(dir / "old.bmp", old);
        writeBytes(dir / "big.bmp", testing::greyBmp(300, 300));
        EXPECT_TRUE(testing::runWithFileSizeLimit(40 * 1024, [&] {
            std::string error;
            return !copy(dir / "big.bmp", dir / "old.bmp", &error) &&
                   error.find("old.bmp") != std::string::npos;
        }));
        EXPECT_EQ(readBytes(dir / "old.bmp"), old);
        EXPECT_EQ(vz::test::entryNames(dir.path()), (std::vector<std::string>{"big.bmp", "old.bmp"}));
    }
}

TEST(AppRecordCopy, PlainCopyIsPrivateAndWhole)
{
    TempFolder dir;
    const auto bytes = testing::greyBmp(40, 30, 5);
    writeBytes(dir / "a.txt", bytes);
    writeBytes(dir / "b.txt", {1});
    ASSERT_TRUE(copyFileAtomically(dir / "a.txt", dir / "b.txt"));
    EXPECT_EQ(readBytes(dir / "b.txt"), bytes);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "b.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(AppBmpName, ExtensionFromLastDotAnyCase)
{
    EXPECT_TRUE(isBmpName("左手拇指_a.bmp"));
    EXPECT_TRUE(isBmpName("头像.BMP"));
    EXPECT_TRUE(isBmpName("a.txt.Bmp"));
    EXPECT_FALSE(isBmpName("a.bmp.txt"));
    EXPECT_FALSE(isBmpName("bmp"));
    EXPECT_FALSE(isBmpName("基本信息.txt"));
}

TEST(AppDeleteFolderTree, RemovesEverythingButNeverFollowsLinks)
{
    TempFolder dir;
    const fs::path outside = dir / "outside";
    fs::create_directories(outside / "deep");
    writeBytes(outside / "keep.txt", {1});
    writeBytes(outside / "deep" / "keep.bmp", {2});

    const fs::path record = dir / "record";
    fs::create_directories(record / "sub" / "locked");
    writeBytes(record / "a.bmp", {3});
    writeBytes(record / "sub" / "locked" / "b.txt", {4});
    fs::create_directory_symlink(outside, record / "link-to-folder");
    fs::create_symlink(outside / "keep.txt", record / "sub" / "link-to-file");
    ::chmod((record / "sub" / "locked").c_str(), S_IRUSR | S_IXUSR);  // read-only folder

    deleteFolderTree(record);

    EXPECT_FALSE(fs::exists(fs::symlink_status(record)));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    EXPECT_TRUE(fs::exists(outside / "deep" / "keep.bmp"));
}

TEST(AppDeleteFolderTree, LinkGivenAsTheFolderRemovesOnlyTheLink)
{
    TempFolder dir;
    fs::create_directory(dir / "target");
    writeBytes(dir / "target" / "x.bmp", {1});
    fs::create_directory_symlink(dir / "target", dir / "link");
    deleteFolderTree(dir / "link");
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "link")));
    EXPECT_TRUE(fs::exists(dir / "target" / "x.bmp"));
}

TEST(AppWorkFolder, ClearingKeepsSubFoldersAndLinkTargets)
{
    TempFolder dir;
    fs::create_directories(dir / "work" / "sub");
    writeBytes(dir / "work" / "a.bmp", {1});
    writeBytes(dir / "work" / "sub" / "b.bmp", {2});
    writeBytes(dir / "elsewhere.bmp", {3});
    fs::create_symlink(dir / "elsewhere.bmp", dir / "work" / "link.bmp");
    clearFolderFiles(dir / "work");
    EXPECT_FALSE(fs::exists(dir / "work" / "a.bmp"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "work" / "link.bmp")));
    EXPECT_TRUE(fs::exists(dir / "work" / "sub" / "b.bmp"));
    EXPECT_TRUE(fs::exists(dir / "elsewhere.bmp"));
}

TEST(AppWorkFolder, RecordCopyUnscramblesImagesOnly)
{
    TempFolder dir;
    const fs::path record = dir / "record", work = dir / "work";
    fs::create_directories(record);
    fs::create_directories(work);
    const auto image = testing::greyBmp(5, 3);
    writeBytes(record / "左手拇指_a.bmp", testing::scrambled(image));
    writeBytes(record / "基本信息.txt", {'x', '=', '1'});
    writeBytes(work / "stale.bmp", {9});
    writeBytes(dir / "secret.txt", {'s'});
    fs::create_symlink(dir / "secret.txt", record / "link.txt");

    EXPECT_TRUE(copyRecordToWorkFolder(record, work));

    EXPECT_EQ(readBytes(work / "左手拇指_a.bmp"), image);
    EXPECT_EQ(readBytes(work / "基本信息.txt"), (std::vector<std::uint8_t>{'x', '=', '1'}));
    EXPECT_FALSE(fs::exists(work / "stale.bmp"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(work / "link.txt")));
}

} // namespace
} // namespace vz::app
