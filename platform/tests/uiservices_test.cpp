#include "platform/uiservices.h"

#include "platform/testing/recording_uiservices.h"
#include "platform/testing/temp_env.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace vz {
namespace {

using testing::RecordingUiServices;
using testing::UiCall;

TEST(PlatformUiServices, WindowsFiltersBecomeQtFilters) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"Bitmap (*.bmp)|*.bmp|All files (*.*)|*.*||", "Bitmap (*.bmp);;All files (*)"},
        {"图像文件|*.bmp;*.jpg||", "图像文件 (*.bmp *.jpg)"},
        {"Word 文档(*.docx)|*.docx|", "Word 文档 (*.docx)"},
        {"Images (*.bmp *.jpg);;All files (*)", "Images (*.bmp *.jpg);;All files (*)"},
        {"", ""},
    };
    for (const auto& [windows, qt] : cases)
        EXPECT_EQ(qtFileFilter(windows), qt) << windows.toStdString();
}

TEST(PlatformUiServices, FakeRecordsTextsAndAnswersFromItsScript) {
    {
        RecordingUiServices fake;
        EXPECT_EQ(&uiServices(), &fake);
        fake.messageAnswers = {MessageResult::No};
        fake.pathAnswers = {QString("/records/a.zip"), std::nullopt};

        EXPECT_EQ(uiServices().messageBox(nullptr, "确定删除该档案吗?", "提示", MessageButtons::YesNo,
                                          MessageIcon::Question),
                  MessageResult::No);
        // Unscripted: the first button.
        EXPECT_EQ(uiServices().messageBox(nullptr, "上传完成!", "vidazo"), MessageResult::Ok);
        EXPECT_EQ(uiServices().messageBox(nullptr, "重试?", "", MessageButtons::RetryCancel), MessageResult::Retry);
        EXPECT_EQ(uiServices().saveFileName(nullptr, "保存", "/records", "Zip (*.zip)"), QString("/records/a.zip"));
        EXPECT_EQ(uiServices().openFileName(nullptr, "打开", "/records", ""), std::nullopt);
        EXPECT_EQ(uiServices().chooseFolder(nullptr, "档案目录", "/records"), std::nullopt);  // script used up
        EXPECT_TRUE(uiServices().openFileNames(nullptr, "", "", "").isEmpty());
        EXPECT_TRUE(uiServices().shellOpen("https://example.com/report"));
        EXPECT_EQ(uiServices().now(), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
        EXPECT_EQ(uiServices().freeDiskSpace("/records"), std::uint64_t(100) << 30);

        EXPECT_EQ(fake.messages(), (QStringList{"确定删除该档案吗?", "上传完成!", "重试?"}));
        ASSERT_EQ(fake.calls.size(), 9u);
        EXPECT_EQ(fake.calls[0].caption, "提示");
        EXPECT_EQ(fake.calls[0].buttons, MessageButtons::YesNo);
        EXPECT_EQ(fake.calls[0].icon, MessageIcon::Question);
        EXPECT_EQ(fake.calls[3].kind, UiCall::Kind::SaveFile);
        EXPECT_EQ(fake.calls[3].filter, "Zip (*.zip)");
        const auto opened = fake.callsOf(UiCall::Kind::ShellOpen);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].text, "https://example.com/report");

        {
            RecordingUiServices inner;
            EXPECT_EQ(&uiServices(), &inner);
        }
        EXPECT_EQ(&uiServices(), &fake);
    }
    EXPECT_NE(dynamic_cast<QtUiServices*>(&uiServices()), nullptr);
}

// Runs `act` on the modal window once it is up. A window that `act` left open fails the
// test and is closed, so that the test reports instead of hanging.
void whenModal(std::function<void(QWidget*)> act) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            act(w);
            QTimer::singleShot(10000, w, [w] {
                if (!w->isVisible())
                    return;
                ADD_FAILURE() << "the window stayed open: " << w->windowTitle().toStdString();
                w->close();
            });
        }
    });
    timer->start(10);
}

TEST(PlatformUiServices, RealMessageBoxShowsTheTextsAndMapsTheButtons) {
    struct Case {
        MessageButtons buttons;
        QMessageBox::StandardButton click;
        MessageResult expected;
    };
    const Case cases[] = {
        {MessageButtons::Ok, QMessageBox::Ok, MessageResult::Ok},
        {MessageButtons::OkCancel, QMessageBox::Cancel, MessageResult::Cancel},
        {MessageButtons::YesNo, QMessageBox::No, MessageResult::No},
        {MessageButtons::YesNoCancel, QMessageBox::Yes, MessageResult::Yes},
        {MessageButtons::RetryCancel, QMessageBox::Retry, MessageResult::Retry},
        {MessageButtons::AbortRetryIgnore, QMessageBox::Ignore, MessageResult::Ignore},
    };
    QtUiServices real;
    for (const auto& c : cases) {
        QString shownText, shownCaption;
        int buttonCount = 0;
        QMessageBox::StandardButton enterAnswers = QMessageBox::NoButton;
        whenModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            shownText = box->text();
            shownCaption = box->windowTitle();
            buttonCount = static_cast<int>(box->buttons().size());
            if (box->defaultButton())
                enterAnswers = box->standardButton(box->defaultButton());
            box->button(c.click)->click();
        });
        EXPECT_EQ(real.messageBox(nullptr, "未找到指纹仪", "错误", c.buttons, MessageIcon::Error), c.expected);
        EXPECT_EQ(shownText, "未找到指纹仪");
        EXPECT_EQ(shownCaption, "错误");
        EXPECT_GE(buttonCount, 1);
        // A yes/no question risks something: Enter must answer No.
        if (c.buttons == MessageButtons::YesNo) {
            EXPECT_EQ(enterAnswers, QMessageBox::No);
        }
    }
}

TEST(PlatformUiServices, RealFileDialogGivesThePathOrNothing) {
    test::TempFolder folder;
    test::writeBytes(folder / "a.bmp", "BM");
    QtUiServices real;
    whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->reject();
    });
    const QString start = QString::fromStdString(folder.path().string());
    EXPECT_EQ(real.openFileName(nullptr, "打开", start, "Bitmap|*.bmp||"), std::nullopt);

    QString caption, filter;
    whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        caption = dialog->windowTitle();
        filter = dialog->nameFilters().join(";;");
        // Typed, as a user would: selectFile leaves the name field alone once it has the
        // focus, which the window may or may not have been given by now.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText("a.bmp");
        QMetaObject::invokeMethod(dialog, "accept");
    });
    EXPECT_EQ(real.openFileName(nullptr, "打开", start, "Bitmap|*.bmp||"), start + "/a.bmp");
    EXPECT_EQ(caption, "打开");
    EXPECT_EQ(filter, "Bitmap (*.bmp)");
}

TEST(PlatformUiServices, RealClockAndDiskSpace) {
    QtUiServices real;
    EXPECT_LE(std::llabs(real.now().secsTo(QDateTime::currentDateTime())), 2);
    test::TempFolder folder;
    const QString path = QString::fromStdString(folder.path().string());
    auto free = real.freeDiskSpace(path);
    ASSERT_TRUE(free);
    EXPECT_GT(*free, 0u);
    // A file yet to be written counts on the folder that will hold it.
    EXPECT_TRUE(real.freeDiskSpace(path + "/new/record.zip"));
}

} // namespace
} // namespace vz

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
