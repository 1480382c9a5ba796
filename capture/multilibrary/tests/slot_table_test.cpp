// The six slots: their files, "<<"/">>" from the work image, and "保存".
#include "capture/multilibrary/library_bitmap.h"
#include "capture/multilibrary/slot_table.h"
#include "capture/multilibrary/tests/fake_library.h"
#include "capture/relay/gray_bmp.h"
#include "platform/testing/temp_env.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using vz::capture::kSlots;
using vz::capture::SlotTable;

namespace {

std::string bmpOf(int width, int height, int seed)
{
    vz::test::TempFolder folder;
    auto frame = multilibrary_test::patternFrame(width, height, seed);
    vz::capture::WriteGrayBmp(folder / "f.bmp", frame.pixels.data(), width, height);
    return vz::test::readBytes(folder / "f.bmp");
}

} // namespace

TEST(MultiLibrarySlots, PicturesButtonsAndFiles)
{
    struct Row {
        int picture;
        const char* label;
        int button;
        vz::capture::SlotColumn column;
        const char* file;
    };
    using vz::capture::SlotColumn;
    const Row rows[] = {
        {1035, "最左", 1006, SlotColumn::Left, "/w/左手拇指_d.bmp"},
        {1036, "中间", 1007, SlotColumn::Left, "/w/左手拇指_e.bmp"},
        {1037, "偏右", 1008, SlotColumn::Left, "/w/左手拇指_f.bmp"},
        {1038, "偏左", 1009, SlotColumn::Right, "/w/左手拇指_a.bmp"},
        {1039, "中间", 1010, SlotColumn::Right, "/w/左手拇指_b.bmp"},
        {1040, "最右", 1011, SlotColumn::Right, "/w/左手拇指_c.bmp"},
    };
    SlotTable table("/w/左手拇指");
    ASSERT_EQ(std::size(rows), kSlots.size());
    for (std::size_t i = 0; i < kSlots.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(kSlots[i].pictureId, rows[i].picture);
        EXPECT_STREQ(kSlots[i].label, rows[i].label);
        EXPECT_EQ(kSlots[i].buttonId, rows[i].button);
        EXPECT_EQ(kSlots[i].column, rows[i].column);
        EXPECT_EQ(table.slotFile(i), fs::path(rows[i].file));
    }
}

class MultiLibrarySlotFiles : public ::testing::Test {
protected:
    fs::path base() const { return folder / "右手食指"; }
    fs::path file(char letter) const { return base().string() + "_" + letter + ".bmp"; }
    vz::test::TempFolder folder;
};

TEST_F(MultiLibrarySlotFiles, SaveWithoutCaptureRewritesWhatTheSlotsShow)
{
    vz::test::writeBytes(file('a'), bmpOf(5, 3, 1));
    vz::test::writeBytes(file('e'), bmpOf(7, 2, 2));
    SlotTable table(base());
    table.loadAll();
    EXPECT_EQ(table.saveAll(), SlotTable::SaveResult::Saved);
    EXPECT_EQ(vz::test::readBytes(file('a')), bmpOf(5, 3, 1));
    EXPECT_EQ(vz::test::readBytes(file('e')), bmpOf(7, 2, 2));
    for (char empty : {'b', 'c', 'd', 'f'})
        EXPECT_FALSE(fs::exists(file(empty))) << empty;
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2)
        << "no temporary file is left";
}

TEST_F(MultiLibrarySlotFiles, SaveIsRefusedWhileTheRecordsSlotIsEmpty)
{
    vz::test::writeBytes(folder / "Finger.bmp", bmpOf(4, 4, 3));
    SlotTable table(base());
    table.loadAll();
    ASSERT_TRUE(table.copyWorkImage(0, folder / "Finger.bmp"));  // "最左", the "_d" slot
    EXPECT_EQ(table.saveAll(), SlotTable::SaveResult::NothingInSlotA);
    EXPECT_FALSE(fs::exists(file('d')));
    ASSERT_TRUE(table.copyWorkImage(3, folder / "Finger.bmp"));  // "偏左", the "_a" slot
    EXPECT_EQ(table.saveAll(), SlotTable::SaveResult::Saved);
    EXPECT_EQ(vz::test::readBytes(file('a')), bmpOf(4, 4, 3));
    EXPECT_EQ(vz::test::readBytes(file('d')), bmpOf(4, 4, 3));
}

TEST_F(MultiLibrarySlotFiles, ACopyWithoutAWorkImageKeepsTheSlot)
{
    vz::test::writeBytes(file('b'), bmpOf(6, 6, 4));
    SlotTable table(base());
    table.loadAll();
    EXPECT_FALSE(table.copyWorkImage(4, folder / "Finger.bmp"));
    EXPECT_EQ(table.slot(4).bytes().size(), bmpOf(6, 6, 4).size());
}

TEST_F(MultiLibrarySlotFiles, AFolderThatCannotBeWrittenIsReported)
{
    fs::create_directory(folder / "record");
    const fs::path base = folder / "record" / "右手食指";
    vz::test::writeBytes(base.string() + "_a.bmp", bmpOf(5, 3, 1));
    SlotTable table(base);
    table.loadAll();
    fs::rename(folder / "record", folder / "moved");
    EXPECT_EQ(table.saveAll(), SlotTable::SaveResult::WriteFailed);
    EXPECT_FALSE(fs::exists(folder / "record"));
}

TEST(MultiLibraryBitmap, HeadersThatAreRefused)
{
    const std::string good = bmpOf(9, 5, 0);
    struct Patch {
        std::size_t at;
        std::uint32_t value;
        int bytes;
    };
    auto with = [&](std::initializer_list<Patch> patches) {
        std::vector<std::uint8_t> file(good.begin(), good.end());
        for (const Patch& p : patches)
            for (int i = 0; i < p.bytes; ++i)
                file[p.at + i] = static_cast<std::uint8_t>(p.value >> (8 * i));
        return file;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        bool accepted;
    };
    std::vector<std::uint8_t> truncated(good.begin(), good.end() - 1);
    const Case cases[] = {
        {"grey bitmap", std::vector<std::uint8_t>(good.begin(), good.end()), true},
        {"5000 x 5000", with({{18, 5000, 4}, {22, 5000, 4}}), false},
        {"width 5000 only", with({{18, 5000, 4}}), false},
        {"top-down rows", with({{22, static_cast<std::uint32_t>(-5), 4}}), false},
        {"24 bits", with({{28, 24, 2}}), false},
        {"pixels elsewhere", with({{10, 1074, 4}}), false},
        {"compressed", with({{30, 1, 4}}), false},
        {"short palette", with({{46, 16, 4}}), false},
        {"not a bitmap", with({{0, 'X', 1}}), false},
        {"a row short", truncated, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vz::capture::isAcceptedGreyBitmap(c.file), c.accepted) << c.what;
    // A 5000 x 5000 header on a file that has all its rows is still too large.
    EXPECT_FALSE(vz::capture::imageSizeAccepted(5000, 5000));
    EXPECT_TRUE(vz::capture::imageSizeAccepted(640, 640));
}

TEST(MultiLibraryBitmap, TurnedIntoTheWorkImageAndGone)
{
    vz::test::TempFolder folder;
    const fs::path temp = folder / ".capture-x.bmp";
    const fs::path work = folder / "Finger.bmp";
    auto frame = multilibrary_test::patternFrame(3, 2);
    frame.pixels = {1, 2, 3, 4, 5, 6};
    vz::capture::WriteGrayBmp(temp, frame.pixels.data(), 3, 2);
    ASSERT_TRUE(vz::capture::storeTurnedBitmap(temp, work));
    EXPECT_FALSE(fs::exists(temp));
    std::vector<std::uint8_t> turned;
    frame.pixels = {6, 5, 4, 3, 2, 1};
    vz::capture::WriteGrayBmp(temp, frame.pixels.data(), 3, 2);
    EXPECT_EQ(vz::test::readBytes(work), vz::test::readBytes(temp));

    vz::test::writeBytes(temp, "BM not really");
    EXPECT_FALSE(vz::capture::storeTurnedBitmap(temp, work));
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_EQ(vz::test::readBytes(work).size(), 1078u + 8u) << "the work image is as it was";
}
