// The record list, creation, save and delete, driven through the controller
// with a fake window and the recording desktop services.
#include "app/core/main_controller.h"
#include "app/core/person_file.h"
#include "app/tests/fake_view.h"
#include "app/tests/test_support.h"
#include "platform/profile.h"
#include "platform/testing/recording_uiservices.h"

#include <gtest/gtest.h>

#include <functional>

namespace fs = std::filesystem;

namespace vz::app {
namespace {

using testing::FakeView;
using testing::TempFolder;
using testing::writeBytes;
using vz::testing::RecordingUiServices;

class AppRecordStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(work());
        fs::create_directories(program());
        settings.setProgramFolder(program());
    }

    fs::path program() const { return dir / "program"; }
    fs::path work() const { return dir / "work"; }
    fs::path root() const { return dir / "records"; }

    void useRecordRoot()
    {
        fs::create_directories(root());
        ASSERT_TRUE(writeProfileString(settings.settingsFile, "配置", "档案目录", root().string()));
    }

    std::unique_ptr<MainController> start()
    {
        auto c = std::make_unique<MainController>(settings, work());
        c->setView(&view);
        EXPECT_TRUE(c->loadRecordList());
        return c;
    }

    std::vector<std::string> folders(MainController& c)
    {
        std::vector<std::string> names;
        for (int i = 0; i < c.model().rowCount(); ++i)
            names.push_back(c.model().entry(i).folder);
        return names;
    }

    TempFolder dir;
    AppSettings settings;
    FakeView view;
    RecordingUiServices ui;  // clock: 2024-01-02
};

TEST_F(AppRecordStoreTest, NoSettingsFileUsesThePrivateDataFolderAndWritesNothing)
{
    fs::create_directories(dir / "config");
    settings.setUserFolders(dir / "config", dir / "data");
    auto c = start();
    EXPECT_EQ(settings.recordRoot, (dir / "data" / "records").string());
    EXPECT_EQ(settings.recordPrefix, "默认");
    EXPECT_EQ(settings.scannerSetting, "3");
    EXPECT_EQ(settings.cameraSetting, "1");
    EXPECT_TRUE(fs::is_directory(dir / "data" / "records" / "默认"));
    EXPECT_EQ(fs::status(dir / "data" / "records").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(settings.settingsFile, dir / "config" / "参数.ini");
    EXPECT_FALSE(fs::exists(settings.settingsFile));
    EXPECT_TRUE(fs::is_empty(program())) << "the program folder is read-only once installed";
    EXPECT_TRUE(ui.messages().isEmpty());
}

TEST_F(AppRecordStoreTest, MissingRecordRootFallsBackToTheDefaultRootAndIsWrittenBack)
{
    fs::create_directories(dir / "config");
    settings.setUserFolders(dir / "config", dir / "data");
    ASSERT_TRUE(writeProfileString(settings.settingsFile, "配置", "档案目录", (dir / "gone").string()));
    auto c = start();
    const fs::path fallback = dir / "data" / "records";
    EXPECT_EQ(settings.recordRoot, fallback.string());
    EXPECT_TRUE(fs::is_directory(fallback / "默认"));
    EXPECT_EQ(profileString(settings.settingsFile, "配置", "档案目录"), fallback.string());
    EXPECT_EQ(profileString(settings.settingsFile, "配置", "档案前缀"), "默认");
    EXPECT_TRUE(fs::is_empty(program()));
}

TEST_F(AppRecordStoreTest, AChosenRecordRootIsKeptAsItIs)
{
    useRecordRoot();
    fs::permissions(root(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    auto c = start();
    EXPECT_EQ(settings.recordRoot, root().string());
    EXPECT_EQ(fs::status(root()).permissions() & fs::perms::all,
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

TEST_F(AppRecordStoreTest, ListIsNewestFirstWithNamesAndUploadMarks)
{
    useRecordRoot();
    for (const char* name : {"202312310001", "202401020002 李四", "202401010005", "202401020001 张三"})
        fs::create_directories(root() / "默认" / name);
    writeBytes(root() / "默认" / "202401010005" / "up.ed", {});
    PersonRecord p;
    p[PersonKey::Name] = "李 四";
    ASSERT_TRUE(writePersonFile(root() / "默认" / "202401020002 李四" / kPersonFileName, p));
    testing::writeText(root() / "默认" / "not-a-folder.txt", "x");

    auto c = start();
    EXPECT_EQ(folders(*c), (std::vector<std::string>{"202401020002 李四", "202401020001 张三",
                                                     "202401010005", "202312310001"}));
    const auto& first = c->model().entry(0);
    EXPECT_EQ(first.number, "202401020002");
    EXPECT_EQ(first.name, "李 四");
    EXPECT_EQ(first.prefix, "默认");
    EXPECT_TRUE(c->model().entry(2).uploaded);
    EXPECT_FALSE(c->model().entry(0).uploaded);
    EXPECT_EQ(c->model().data(c->model().index(2, RecordListModel::UploadedColumn)).toString(), "1");
    EXPECT_EQ(c->nextSerial(), 3);
}

TEST_F(AppRecordStoreTest, SerialsContinueAcrossARestart)
{
    useRecordRoot();
    {
        auto c = start();
        c->createRecord();
        c->createRecord();
        EXPECT_EQ(folders(*c), (std::vector<std::string>{"202401020002", "202401020001"}));
        // The second one gets a name, so its folder no longer is twelve digits.
        view.form[PersonKey::Name] = "王五";
        c->saveRecord();
        EXPECT_EQ(c->currentFolderName(), "202401020002 王五");
    }
    auto c = start();
    c->createRecord();
    EXPECT_EQ(c->currentFolderName(), "202401020003");
    EXPECT_TRUE(fs::is_directory(root() / "默认" / "202401020003"));
    EXPECT_EQ(c->selectedIndex(), 0);
    EXPECT_EQ(view.selectedRows.back(), 0);
    EXPECT_TRUE(ui.messages().isEmpty());
}

TEST_F(AppRecordStoreTest, CreationFailureShowsThePathAndKeepsTheSerialRaised)
{
    useRecordRoot();
    auto c = start();
    fs::create_directories(root() / "默认" / "202401020001");  // made behind the list's back
    c->createRecord();
    ASSERT_EQ(ui.messages().size(), 1);
    const auto call = ui.callsOf(vz::testing::UiCall::Kind::MessageBox).front();
    EXPECT_EQ(call.text, QString::fromStdString("创建目录失败!\n" + (root() / "默认" / "202401020001").string()));
    EXPECT_EQ(call.caption, "错误");
    EXPECT_EQ(call.icon, MessageIcon::Error);
    c->createRecord();
    EXPECT_EQ(c->currentFolderName(), "202401020002");
}

TEST_F(AppRecordStoreTest, SaveKeepsTheBlankInTheFileAndDropsItFromTheFolder)
{
    useRecordRoot();
    auto c = start();
    c->createRecord();
    view.form[PersonKey::Name] = "张 三";
    view.form[PersonKey::Age] = "9岁";
    view.form[PersonKey::Remarks] = "备注 一";
    c->saveRecord();

    const fs::path folder = root() / "默认" / "202401020001 张三";
    ASSERT_TRUE(fs::is_directory(folder));
    EXPECT_FALSE(fs::exists(root() / "默认" / "202401020001"));
    const PersonRecord stored = readPersonFile(folder / kPersonFileName);
    EXPECT_EQ(stored[PersonKey::Name], "张 三");
    EXPECT_EQ(stored[PersonKey::Age], "9");
    EXPECT_NE(testing::iconvFromGbk(folder / kPersonFileName).find("姓名=张 三"), std::string::npos);
    // The work folder holds the same person file; the list and window show the new folder.
    EXPECT_EQ(testing::readText(work() / kPersonFileName), testing::readText(folder / kPersonFileName));
    EXPECT_EQ(c->model().entry(0).folder, "202401020001 张三");
    EXPECT_EQ(c->model().entry(0).name, "张 三");
    EXPECT_EQ(view.shownFolder, "202401020001 张三");

    // Clearing the name gives the folder back its bare number.
    view.form[PersonKey::Name] = "";
    c->saveRecord();
    EXPECT_TRUE(fs::is_directory(root() / "默认" / "202401020001"));
    EXPECT_TRUE(ui.messages().isEmpty());
}

TEST_F(AppRecordStoreTest, NameThatWouldLeaveTheRecordFolderIsRefused)
{
    useRecordRoot();
    auto c = start();
    c->createRecord();
    for (const char* name : {"..", ".", " .. "}) {
        view.form[PersonKey::Name] = name;
        c->saveRecord();
    }
    EXPECT_EQ(ui.messages(), QStringList(3, "姓名不能是“.”或“..”，请修改后再保存!"));
    EXPECT_TRUE(fs::is_directory(root() / "默认" / "202401020001"));
    EXPECT_FALSE(fs::exists(root() / "默认" / "202401020001" / kPersonFileName));
    EXPECT_EQ(folders(*c), (std::vector<std::string>{"202401020001"}));
}

TEST_F(AppRecordStoreTest, NameWithSeparatorsStaysInsideThePrefixFolder)
{
    useRecordRoot();
    auto c = start();
    c->createRecord();
    view.form[PersonKey::Name] = "../../x";
    c->saveRecord();
    EXPECT_TRUE(fs::is_directory(root() / "默认" / "202401020001 ....x"));
    EXPECT_EQ(readPersonFile(root() / "默认" / "202401020001 ....x" / kPersonFileName)[PersonKey::Name],
              "../../x");
}

TEST_F(AppRecordStoreTest, LineBreakInARemarkIsReportedAndNothingIsWritten)
{
    useRecordRoot();
    auto c = start();
    c->createRecord();
    view.form[PersonKey::Name] = "赵六";
    view.form[PersonKey::Remarks] = "第一行\n第二行";
    c->saveRecord();
    EXPECT_EQ(ui.messages(), QStringList{"“备注”中不能有换行或无法保存的字符，请修改后再保存!"});
    EXPECT_FALSE(fs::exists(root() / "默认" / "202401020001" / kPersonFileName));
    EXPECT_TRUE(fs::is_directory(root() / "默认" / "202401020001"));
}

TEST_F(AppRecordStoreTest, CommandsWithoutARecordSayWhatIsMissing)
{
    useRecordRoot();
    auto c = start();
    c->saveRecord();
    c->deleteRecord();
    c->openFolder();
    c->captureFinger(0);
    c->captureHeadPhoto();
    c->captureAreaPhoto(3);
    c->editNote("心理评估");
    EXPECT_EQ(ui.messages(), (QStringList{"请新建档案或选中要编辑的条目后保存!", "请选中要删除的条目!",
                                          "请选中要打开的条目!", "请新建档案或选中要编辑的条目后采集指纹!",
                                          "请新建档案或选中要编辑的条目后采集照片!",
                                          "请新建档案或选中要编辑的条目后采集照片!",
                                          "请新建档案或选中要编辑的条目!"}));
    EXPECT_TRUE(ui.callsOf(vz::testing::UiCall::Kind::ShellOpen).empty());
}

TEST_F(AppRecordStoreTest, DeleteAsksFirstAndRemovesTheFolder)
{
    useRecordRoot();
    auto c = start();
    c->createRecord();
    writeBytes(work() / "左手拇指_a.bmp", {1, 2});

    ui.messageAnswers.push_back(MessageResult::No);
    c->deleteRecord();
    EXPECT_TRUE(fs::is_directory(root() / "默认" / "202401020001"));

    c->deleteRecord();  // unscripted: Yes
    const auto asks = ui.callsOf(vz::testing::UiCall::Kind::MessageBox);
    ASSERT_EQ(asks.size(), 2u);
    EXPECT_EQ(asks[0].text, "确实要删除 202401020001 吗?\n删除后将无法恢复!");
    EXPECT_EQ(asks[0].caption, "提示");
    EXPECT_EQ(asks[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(asks[0].icon, MessageIcon::Question);
    EXPECT_FALSE(fs::exists(root() / "默认" / "202401020001"));
    EXPECT_EQ(c->model().rowCount(), 0);
    EXPECT_EQ(c->selectedIndex(), -1);
    EXPECT_FALSE(fs::exists(work() / "左手拇指_a.bmp"));
}

TEST_F(AppRecordStoreTest, SelectingLoadsThatRecordIntoTheWindowAndWorkFolder)
{
    useRecordRoot();
    const fs::path a = root() / "默认" / "202401010001 甲";
    const fs::path b = root() / "默认" / "202401010002 乙";
    fs::create_directories(a);
    fs::create_directories(b);
    PersonRecord pa, pb;
    pa[PersonKey::Name] = "甲";
    pb[PersonKey::Name] = "乙";
    ASSERT_TRUE(writePersonFile(a / kPersonFileName, pa));
    ASSERT_TRUE(writePersonFile(b / kPersonFileName, pb));
    writeBytes(b / "头像.bmp", testing::scrambled(testing::greyBmp(4, 4)));

    auto c = start();
    c->selectRecord(0);
    EXPECT_EQ(view.shown[PersonKey::Name], "乙");
    EXPECT_EQ(testing::readBytes(work() / "头像.bmp"), testing::greyBmp(4, 4));
    EXPECT_EQ(view.headPhoto, QString::fromStdString((work() / "头像.bmp").string()));
    c->selectRecord(1);
    EXPECT_EQ(view.shown[PersonKey::Name], "甲");
    EXPECT_EQ(c->currentRecordFolder(), a);
    EXPECT_FALSE(fs::exists(work() / "头像.bmp"));
    c->openFolder();
    EXPECT_EQ(ui.callsOf(vz::testing::UiCall::Kind::ShellOpen).at(0).text, QString::fromStdString(a.string()));
}

TEST_F(AppRecordStoreTest, ARecordThatCannotBeCopiedToTheWorkFolderIsSaidAndNotShown)
{
    useRecordRoot();
    const fs::path good = root() / "默认" / "202401010001 甲";
    const fs::path bad = root() / "默认" / "202401010002 乙";
    struct Case {
        const char* fault;
        std::function<void()> make;
        std::string named;  // what the message names
    };
    const Case cases[] = {
        // A work file that cannot be replaced, as on a full or broken disk.
        {"unwritable work file", [&] { fs::create_directories(work() / "右手拇指_a.bmp"); },
         (work() / "右手拇指_a.bmp").string()},
        {"record folder gone", [&] { fs::remove_all(bad); }, bad.string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        fs::remove_all(work());
        fs::create_directories(work());
        for (const fs::path& folder : {good, bad}) {
            fs::create_directories(folder);
            PersonRecord p;
            p[PersonKey::Name] = folder == good ? "甲" : "乙";
            ASSERT_TRUE(writePersonFile(folder / kPersonFileName, p));
        }
        writeBytes(bad / "头像.bmp", testing::scrambled(testing::greyBmp(4, 4)));
        writeBytes(bad / "右手拇指_a.bmp", testing::scrambled(testing::greyBmp(4, 4)));
        auto c0 = start();
        c0->selectRecord(1);
        ASSERT_EQ(view.shown[PersonKey::Name], "甲");
        view = FakeView{};
        ui.calls.clear();
        c.make();

        c0->selectRecord(0);
        const auto calls = ui.callsOf(vz::testing::UiCall::Kind::MessageBox);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_TRUE(calls[0].text.startsWith(QStringLiteral("档案载入工作目录失败!\n"))) << calls[0].text.toStdString();
        EXPECT_TRUE(calls[0].text.contains(QString::fromStdString(c.named))) << calls[0].text.toStdString();
        EXPECT_EQ(calls[0].caption, "错误");
        EXPECT_EQ(calls[0].icon, MessageIcon::Error);
        // Neither the window nor the work folder holds a half-loaded record.
        EXPECT_EQ(c0->selectedIndex(), -1);
        EXPECT_TRUE(c0->currentRecordFolder().empty());
        EXPECT_TRUE(view.shown[PersonKey::Name].empty());
        EXPECT_TRUE(view.shownFolder.isEmpty());
        EXPECT_TRUE(view.headPhoto.isEmpty());
        EXPECT_EQ(view.selectedRows, std::vector<int>{-1});
        EXPECT_FALSE(fs::exists(work() / "头像.bmp"));
        EXPECT_FALSE(fs::exists(work() / kPersonFileName));
        EXPECT_FALSE(c0->saveRecord()) << "there is no record to save";

        ui.calls.clear();
        c0->selectRecord(1);
        EXPECT_EQ(view.shown[PersonKey::Name], "甲");
        EXPECT_EQ(c0->currentRecordFolder(), good);
        EXPECT_TRUE(ui.messages().isEmpty());
    }
}

TEST_F(AppRecordStoreTest, LowDiskSpaceWarnsClearsTheWorkFolderAndEnds)
{
    useRecordRoot();
    writeBytes(work() / "头像.bmp", {1});
    ui.freeSpace = 499999999;
    MainController c(settings, work());
    EXPECT_FALSE(c.loadRecordList());
    const auto calls = ui.callsOf(vz::testing::UiCall::Kind::MessageBox);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "磁盘空间不足，档案保存可能会出现问题！请保证磁盘可用空间在 500MB 以上！");
    EXPECT_EQ(calls[0].caption, "提示");
    EXPECT_EQ(calls[0].icon, MessageIcon::Warning);
    EXPECT_FALSE(fs::exists(work() / "头像.bmp"));

    ui.freeSpace = 500000000;
    EXPECT_TRUE(c.loadRecordList());
}

TEST_F(AppRecordStoreTest, NoteIsReadAndWrittenAsGbk)
{
    useRecordRoot();
    auto c = start();
    c->createRecord();
    view.editAnswer = QStringLiteral("性格开朗\n喜欢画画");
    c->editNote(QStringLiteral("心理评估"));
    const fs::path note = root() / "默认" / "202401020001" / "心理评估.txt";
    EXPECT_EQ(testing::iconvFromGbk(note), "性格开朗\n喜欢画画");

    view.editAnswer.reset();  // Cancel leaves the file alone
    c->editNote(QStringLiteral("心理评估"));
    EXPECT_EQ(view.lastEditText, "性格开朗\n喜欢画画");
    EXPECT_EQ(testing::iconvFromGbk(note), "性格开朗\n喜欢画画");
}

} // namespace
} // namespace vz::app
