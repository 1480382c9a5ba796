#include "controls/bc_menu.h"
#include "controls/button_st.h"
#include "controls/my_button.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const QColor kMagenta(255, 0, 255);

// 8 x 8: a red square on a magenta field.
QImage redOnMagenta()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(kMagenta);
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 6; ++x)
            image.setPixelColor(x, y, QColor(255, 0, 0));
    return image;
}

// A pointer move as the window system delivers it, with time for enter and leave.
void moveTo(QWidget* window, QPoint at)
{
    QTest::mouseMove(window, at);
    QTest::qWait(20);
}

} // namespace

TEST(ButtonSTTest, SettersRefuseBadValuesAndChangeNothing)
{
    CButtonST button;
    const QColor before = button.StateColour(CButtonST::ColourHoverText);
    EXPECT_EQ(button.SetStateColour(6, Qt::red), CButtonST::BadIndex);
    EXPECT_EQ(button.SetStateColour(-1, Qt::red), CButtonST::BadIndex);
    for (int i = 0; i < CButtonST::StateColourCount; ++i)
        EXPECT_EQ(button.StateColour(i), i % 2 == 0 ? button.palette().color(QPalette::Button)
                                                    : button.palette().color(QPalette::ButtonText));
    EXPECT_EQ(button.StateColour(CButtonST::ColourHoverText), before);

    const struct {
        int (CButtonST::*set)(int, bool);
        int good[4];
        int bad[2];
        int refusal;
    } ranges[] = {
        {&CButtonST::SetTextPlacement, {0, 1, 2, 3}, {4, -1}, CButtonST::BadPlacement},
        {&CButtonST::SetDrawStyle, {0, 1, 0, 1}, {2, -1}, CButtonST::BadStyle},
    };
    for (const auto& range : ranges) {
        for (int v : range.good)
            EXPECT_EQ((button.*range.set)(v, false), CButtonST::Ok) << v;
        for (int v : range.bad)
            EXPECT_EQ((button.*range.set)(v, false), range.refusal) << v;
    }
    EXPECT_EQ(button.TextPlacementValue(), 3);
    EXPECT_EQ(button.DrawStyleValue(), 1);
}

TEST(ButtonSTTest, OffsetStateColourClampsEachChannel)
{
    const struct {
        QColor start;
        int offset;
        int result;
        QColor expected;
    } cases[] = {
        {QColor(10, 128, 250), 20, CButtonST::Ok, QColor(30, 148, 255)},
        {QColor(10, 128, 250), -20, CButtonST::Ok, QColor(0, 108, 230)},
        {QColor(0, 0, 0), 255, CButtonST::Ok, QColor(255, 255, 255)},
        {QColor(255, 255, 255), -255, CButtonST::Ok, QColor(0, 0, 0)},
        {QColor(10, 128, 250), 256, CButtonST::BadOffset, QColor(10, 128, 250)},
        {QColor(10, 128, 250), -256, CButtonST::BadOffset, QColor(10, 128, 250)},
    };
    for (const auto& c : cases) {
        CButtonST button;
        button.SetStateColour(CButtonST::ColourFocusBackground, c.start, false);
        EXPECT_EQ(button.OffsetStateColour(CButtonST::ColourFocusBackground, c.offset, false), c.result);
        EXPECT_EQ(button.StateColour(CButtonST::ColourFocusBackground), c.expected) << c.offset;
    }
    CButtonST button;
    EXPECT_EQ(button.OffsetStateColour(6, 10), CButtonST::BadIndex);
}

TEST(ButtonSTTest, FacePaintsTheColoursOfItsState)
{
    QWidget dialog;
    dialog.resize(200, 60);
    CButtonST button(&dialog);
    CButtonST other(&dialog);
    button.setText(QStringLiteral("保   存"));
    button.setGeometry(10, 10, 80, 30);
    other.setGeometry(110, 10, 80, 30);
    const QColor normal(13, 71, 161), hover(30, 136, 229), focus(21, 101, 192);
    button.SetStateColour(CButtonST::ColourNormalBackground, normal);
    button.SetStateColour(CButtonST::ColourNormalText, Qt::white);
    button.SetStateColour(CButtonST::ColourHoverBackground, hover);
    button.SetStateColour(CButtonST::ColourFocusBackground, focus);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    other.setFocus();
    moveTo(&dialog, QPoint(195, 55));

    auto faceAt = [&](QPoint p) { return button.grab().toImage().pixelColor(p); };
    EXPECT_EQ(faceAt(QPoint(6, 6)), normal);
    int white = 0;
    const QImage face = button.grab().toImage();
    for (int y = 0; y < face.height(); ++y)
        for (int x = 0; x < face.width(); ++x)
            white += qGray(face.pixel(x, y)) > 200 && x > 3 && x < 76 && y > 3 && y < 26;
    EXPECT_GT(white, 10) << "caption in the normal text colour";

    button.setFocus();
    EXPECT_EQ(faceAt(QPoint(6, 6)), focus);
    moveTo(&dialog, QPoint(50, 25));
    ASSERT_TRUE(QTest::qWaitFor([&] { return button.IsHovered(); }));
    EXPECT_EQ(faceAt(QPoint(6, 6)), hover) << "hover wins over focus";

    // Transparent: the dialog's background shows instead of any state colour.
    button.SetOption(CButtonST::OptionTransparent, true);
    EXPECT_EQ(dialog.grab(QRect(16, 16, 1, 1)).toImage().pixelColor(0, 0),
              dialog.palette().color(QPalette::Window));
}

TEST(ButtonSTTest, RestoreSizeGivesBackTheFirstShownSize)
{
    QWidget dialog;
    CButtonST button(&dialog);
    button.setGeometry(0, 0, 70, 25);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    button.resize(120, 40);
    button.RestoreSize();
    EXPECT_EQ(button.size(), QSize(70, 25));
}

TEST(ButtonSTTest, SystemColourChangeKeepsTheOwnersColours)
{
    CButtonST button;
    button.SetStateColour(CButtonST::ColourNormalText, Qt::white);
    QPalette pal = button.palette();
    pal.setColor(QPalette::Button, QColor(10, 20, 30));
    button.setPalette(pal);
    EXPECT_EQ(button.StateColour(CButtonST::ColourNormalText), QColor(Qt::white));
    EXPECT_EQ(button.StateColour(CButtonST::ColourNormalBackground), QColor(10, 20, 30));
}

TEST(ButtonSTTest, TransparentColourAndGreyedForm)
{
    const QImage masked = CButtonST::WithTransparentColour(redOnMagenta(), kMagenta);
    EXPECT_EQ(qAlpha(masked.pixel(0, 0)), 0);
    EXPECT_EQ(masked.pixelColor(3, 3), QColor(255, 0, 0));

    const QImage grey = CButtonST::Greyed(masked);
    EXPECT_EQ(qAlpha(grey.pixel(0, 0)), 0) << "transparent pixels stay transparent";
    EXPECT_EQ(grey.pixelColor(3, 3), QColor(76, 76, 76)) << "0.299 * 255";

    QImage mixed(1, 1, QImage::Format_RGB32);
    mixed.setPixelColor(0, 0, QColor(100, 200, 50));
    EXPECT_EQ(CButtonST::Greyed(mixed).pixelColor(0, 0), QColor(153, 153, 153)); // 29.9 + 117.4 + 5.7, rounded
}

TEST(ButtonSTTest, BitmapIsDrawnWithoutItsTransparentColourAndGreyWhenDisabled)
{
    QWidget dialog;
    QPalette pal = dialog.palette();
    pal.setColor(QPalette::Window, QColor(133, 213, 250));
    dialog.setPalette(pal);
    dialog.setAutoFillBackground(true);
    CButtonST button(&dialog);
    button.SetOption(CButtonST::OptionTransparent, true);
    button.SetOption(CButtonST::OptionBorder, false);
    ASSERT_EQ(button.SetBitmaps(redOnMagenta(), kMagenta), CButtonST::Ok);
    button.setGeometry(0, 0, 24, 24);
    dialog.resize(40, 40);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    auto count = [&](QColor colour) {
        const QImage shot = dialog.grab(QRect(0, 0, 24, 24)).toImage();
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                n += shot.pixelColor(x, y) == colour;
        return n;
    };
    EXPECT_EQ(count(kMagenta), 0);
    EXPECT_EQ(count(QColor(255, 0, 0)), 16);
    button.setEnabled(false);
    EXPECT_EQ(count(QColor(255, 0, 0)), 0);
    EXPECT_EQ(count(QColor(76, 76, 76)), 16);
}

TEST(ButtonSTTest, LoadStateBitmapsRefusesAMissingFileAndReusesTheFirst)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("finger.png"));
    ASSERT_TRUE(redOnMagenta().save(path));
    CButtonST button;
    EXPECT_EQ(button.LoadStateBitmaps(dir.filePath(QStringLiteral("missing.bmp")), kMagenta),
              CButtonST::BadBitmap);
    EXPECT_EQ(button.LoadStateBitmaps(path, kMagenta, dir.filePath(QStringLiteral("missing.bmp"))),
              CButtonST::BadBitmap);
    EXPECT_EQ(button.LoadStateBitmaps(path, kMagenta), CButtonST::Ok);
    EXPECT_GE(button.sizeHint().width(), 8 + 8);
}

TEST(ButtonSTTest, DoubleClickGivesTwoClicks)
{
    CButtonST button;
    button.resize(60, 24);
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    // The sequence of a double click: press, release, double-click, release.
    QTest::mousePress(&button, Qt::LeftButton);
    QTest::mouseRelease(&button, Qt::LeftButton);
    QTest::mouseDClick(&button, Qt::LeftButton);
    QTest::mouseRelease(&button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 2);
}

TEST(ButtonSTTest, HoverMovesToTheNeighbourOnlyAfterTheFirstIsCleared)
{
    QWidget dialog;
    dialog.resize(200, 60);
    CButtonST left(&dialog);
    CButtonST right(&dialog);
    left.setGeometry(10, 10, 80, 30);
    right.setGeometry(90, 10, 80, 30);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));

    // Record the left button's look at the moment the right one is entered.
    struct Watch : QObject {
        const CButtonST* other = nullptr;
        int enters = 0;
        bool otherLitAtEnter = false;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Enter) {
                ++enters;
                otherLitAtEnter = otherLitAtEnter || other->IsHovered();
            }
            return false;
        }
    } watch;
    watch.other = &left;
    right.installEventFilter(&watch);

    moveTo(&dialog, QPoint(5, 5));
    moveTo(&dialog, QPoint(50, 25));
    EXPECT_TRUE(QTest::qWaitFor([&] { return left.IsHovered(); }));
    moveTo(&dialog, QPoint(130, 25));
    EXPECT_TRUE(QTest::qWaitFor([&] { return right.IsHovered(); }));
    EXPECT_FALSE(left.IsHovered());
    EXPECT_GE(watch.enters, 1);
    EXPECT_FALSE(watch.otherLitAtEnter);

    moveTo(&dialog, QPoint(195, 55));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !right.IsHovered(); }));
}

TEST(ButtonSTTest, HoverEndsWhenTheButtonIsDisabledOrTrackingIsOff)
{
    QWidget dialog;
    dialog.resize(100, 50);
    CButtonST button(&dialog);
    button.setGeometry(10, 10, 80, 30);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    moveTo(&dialog, QPoint(2, 2));
    moveTo(&dialog, QPoint(50, 25));
    ASSERT_TRUE(QTest::qWaitFor([&] { return button.IsHovered(); }));
    button.setEnabled(false);
    EXPECT_FALSE(button.IsHovered());

    button.setEnabled(true);
    button.SetOption(CButtonST::OptionTrackHover, false);
    moveTo(&dialog, QPoint(2, 2));
    moveTo(&dialog, QPoint(40, 20));
    QTest::qWait(50);
    EXPECT_FALSE(button.IsHovered());
}

TEST(ButtonSTTest, MenuCommandReachesTheOwner)
{
    auto* sub = new BCMenu;
    sub->AppendItem(QStringLiteral("&Print"), 0, 3001);
    sub->AppendItem(QStringLiteral("E&xport"), 0, 3002);
    BCMenu menu;
    menu.AppendPopup(QStringLiteral("File"), 0, sub);
    // As a template loads it: the bar's first pop-up is what the button shows.
    BCMenu loaded;
    ASSERT_TRUE(loaded.LoadMenuTemplate(QByteArray::fromHex(
        "00000000" "9000" "4600" "0000" /* "F": the last top-level item, a pop-up */
        "8000" "b90b" "5800" "0000" /* last item: id 3001 "X" */)));

    for (BCMenu* attached : {&menu, &loaded}) {
        CButtonST button;
        button.setText(QStringLiteral("更多"));
        button.resize(80, 26);
        button.SetMenu(attached);
        button.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
        QSignalSpy commands(&button, &CButtonST::menuCommand);
        QTest::mouseClick(&button, Qt::LeftButton);
        QMenu* shown = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return shown != nullptr;
        }));
        if (attached == &menu) {
            // The owner-drawn menu opens the File pop-up on its mnemonic-free
            // entry with the arrow key, then E&xport by its mnemonic.
            QTest::keyClick(shown, Qt::Key_Down);
            QTest::keyClick(shown, Qt::Key_Right);
            QMenu* inner = nullptr;
            ASSERT_TRUE(QTest::qWaitFor([&] {
                inner = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                return inner == sub;
            }));
            QTest::keyClick(inner, 'x');
            ASSERT_EQ(commands.count(), 1);
            EXPECT_EQ(commands[0][0].toInt(), 3002);
        } else {
            EXPECT_EQ(shown, loaded.SubMenu(0));
            QTest::keyClick(shown, Qt::Key_Down);
            QTest::keyClick(shown, Qt::Key_Return);
            ASSERT_EQ(commands.count(), 1);
            EXPECT_EQ(commands[0][0].toInt(), 3001);
        }
        if (QApplication::activePopupWidget())
            QApplication::activePopupWidget()->close();
    }
}

TEST(MyButtonTest, ItemCaptionShowsOrHidesTheButton)
{
    QWidget dialog;
    CMyButton button(&dialog);
    dialog.show();
    button.SetItem({QStringLiteral("左手ab嵴线"), QStringLiteral("ab嵴线")});
    EXPECT_TRUE(button.isVisible());
    EXPECT_EQ(button.text(), QStringLiteral("ab嵴线"));
    button.SetItem({QStringLiteral("左手备用"), QString()});
    EXPECT_FALSE(button.isVisible());
    EXPECT_EQ(button.Item().imageName, QStringLiteral("左手备用"));
}

TEST(MyButtonTest, CapturedMarkFollowsTheImageFile)
{
    QTemporaryDir work;
    auto touch = [&](const QString& name) {
        QFile f(work.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("BM");
    };
    touch(QStringLiteral("左手ab嵴线.bmp"));
    touch(QStringLiteral("x_左手bc嵴线.BMP"));
    QDir(work.path()).mkdir(QStringLiteral("左手cd嵴线.bmp")); // a folder is no image

    const struct {
        QString folder;
        QString prefix;
        QString imageName;
        bool captured;
    } cases[] = {
        {work.path(), {}, QStringLiteral("左手ab嵴线"), true},
        {work.path(), QStringLiteral("x_"), QStringLiteral("左手bc嵴线"), true}, // case of the extension
        {work.path(), {}, QStringLiteral("左手bc嵴线"), false},                  // prefix matters
        {work.path(), {}, QStringLiteral("左手cd嵴线"), false},
        {work.path(), {}, QStringLiteral("右手ab嵴线"), false},
        {QString(), {}, QStringLiteral("左手ab嵴线"), false},
    };
    CMyButton button;
    EXPECT_FALSE(button.IsCapturedMarkShown());
    for (const auto& c : cases) {
        button.SetItem({c.imageName, c.imageName.mid(2)});
        EXPECT_EQ(button.RefreshCapturedMark(c.folder, c.prefix), c.captured) << c.imageName.toStdString();
        EXPECT_EQ(button.IsCapturedMarkShown(), c.captured);
    }
    // The two marks are real, distinct images.
    const QImage empty = CMyButton::EmptyMark().pixmap(16, 16).toImage();
    const QImage captured = CMyButton::CapturedMark().pixmap(16, 16).toImage();
    ASSERT_FALSE(empty.isNull());
    ASSERT_FALSE(captured.isNull());
    EXPECT_NE(empty, captured);
}
