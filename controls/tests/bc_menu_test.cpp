#include "controls/bc_menu.h"
#include "controls/menu_images.h"
#include "controls/menu_template.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

MenuTemplateItem command(const char* text, int id)
{
    return {0, id, QString::fromUtf8(text), {}};
}

MenuTemplateItem popup(const char* text, std::vector<MenuTemplateItem> children)
{
    return {MenuPopup, 0, QString::fromUtf8(text), std::move(children)};
}

// A bar with two pop-ups; the second, the last top-level item, nests a third
// pop-up as its own last item, so one end flag closes three levels at once.
std::vector<MenuTemplateItem> nestedBar()
{
    return {
        popup("&File", {command("&Open\tCtrl+O", 101), command("", 0), command("E&xit", 102)}),
        popup("&Tools", {command("&Options", 201), popup("&Export", {command("&WSQ", 301), command("&BMP", 302)})}),
    };
}

int darkPixels(const QImage& image, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += qGray(image.pixel(x, y)) < 110;
    return n;
}

class BCMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BCMenu::SetLook(MenuLook::Classic);
        MenuImageList::instance().clear();
    }
    void TearDown() override
    {
        BCMenu::SetLook(MenuLook::Classic);
        MenuImageList::instance().clear();
    }
};

} // namespace

TEST(MenuTemplateTest, NestedLevelsCloseOnTheirEndFlags)
{
    const QByteArray data = writeMenuTemplate(nestedBar()) + QByteArray("trailing bytes after the menu");
    const auto items = parseMenuTemplate(data);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ((*items)[0].children.size(), 3u);
    EXPECT_EQ((*items)[0].children[0].commandId, 101);
    EXPECT_EQ((*items)[0].children[0].text, QStringLiteral("&Open\tCtrl+O"));
    const MenuTemplateItem& tools = (*items)[1];
    ASSERT_EQ(tools.children.size(), 2u);
    ASSERT_EQ(tools.children[1].children.size(), 2u);
    EXPECT_EQ(tools.children[1].children[1].commandId, 302);
    EXPECT_EQ(tools.flags & MenuEnd, 0u) << "the end flag is cleared";
}

TEST(MenuTemplateTest, TruncatedTemplatesAreRefused)
{
    const QByteArray whole = writeMenuTemplate(nestedBar());
    // Every cut short of the last byte leaves some level open.
    for (qsizetype size = 0; size < whole.size(); ++size) {
        QString error;
        EXPECT_FALSE(parseMenuTemplate(whole.left(size), &error)) << "size " << size;
        EXPECT_FALSE(error.isEmpty());
    }
    // A header size that points past the data.
    EXPECT_FALSE(parseMenuTemplate(QByteArray::fromHex("0000ff00")));
}

TEST_F(BCMenuTest, LoadedTemplateLeavesTheBarPlainAndTheSubMenusOwnerDrawn)
{
    BCMenu bar;
    ASSERT_TRUE(bar.LoadMenuTemplate(writeMenuTemplate(nestedBar())));
    EXPECT_TRUE(bar.IsLoadedFromResource());
    ASSERT_EQ(bar.ItemCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(bar.Item(i)->flags & MenuPopup);
        EXPECT_FALSE(bar.Item(i)->flags & MenuOwnerDraw) << "bar item " << i;
        EXPECT_TRUE(BCMenu::IsKnownSubMenu(bar.SubMenu(i)));
    }
    BCMenu* file = bar.SubMenu(0);
    ASSERT_EQ(file->ItemCount(), 3);
    EXPECT_TRUE(file->IsSubMenu());
    EXPECT_TRUE(file->Item(0)->flags & MenuOwnerDraw);
    EXPECT_TRUE(file->Item(1)->flags & MenuSeparator);
    EXPECT_EQ(file->Item(2)->commandId, 102);
    BCMenu* exportMenu = bar.SubMenu(1)->SubMenu(1);
    ASSERT_NE(exportMenu, nullptr);
    EXPECT_TRUE(exportMenu->Item(1)->flags & MenuOwnerDraw);
    EXPECT_FALSE(BCMenu::IsKnownSubMenu(&bar));

    // A second load empties the menu first; a broken one leaves it empty.
    QPointer<BCMenu> oldFile = file;
    EXPECT_FALSE(bar.LoadMenuTemplate(writeMenuTemplate(nestedBar()).left(9)));
    EXPECT_EQ(bar.ItemCount(), 0);
    EXPECT_TRUE(oldFile.isNull());
    EXPECT_FALSE(bar.LoadMenu(QStringLiteral(":/no/such/menu")));
}

TEST_F(BCMenuTest, DestroyMenuForgetsAndDeletesTheSubMenus)
{
    BCMenu bar;
    ASSERT_TRUE(bar.LoadMenuTemplate(writeMenuTemplate(nestedBar())));
    QPointer<BCMenu> tools = bar.SubMenu(1);
    QPointer<BCMenu> exportMenu = tools->SubMenu(1);
    const QMenu* rawExport = exportMenu.data();
    bar.DestroyMenu();
    EXPECT_EQ(bar.ItemCount(), 0);
    EXPECT_TRUE(bar.actions().isEmpty());
    EXPECT_TRUE(tools.isNull());
    EXPECT_TRUE(exportMenu.isNull());
    EXPECT_FALSE(BCMenu::IsKnownSubMenu(rawExport));
    bar.DestroyMenu(); // twice is harmless
}

TEST_F(BCMenuTest, MnemonicLookupNeedsTheAmpersandAndIgnoresCase)
{
    BCMenu menu;
    menu.AppendItem(QStringLiteral("&Open"), 0, 1);
    menu.AppendItem(QStringLiteral("E&xit"), 0, 2);
    menu.AppendItem(QStringLiteral("Save &As\tCtrl+S"), 0, 3);
    menu.AppendItem(QStringLiteral("Print && &Preview"), 0, 4);
    const struct {
        QChar typed;
        int position;
    } cases[] = {
        {u'o', 0}, {u'O', 0}, {u'x', 1}, {u'X', 1}, {u'a', 2}, {u'p', 3},
        {u'e', -1}, // the E of Exit has no ampersand
        {u's', -1}, {u'z', -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(menu.FindMenuChar(c.typed), c.position) << QString(c.typed).toStdString();

    // The bar of a loaded template is no pop-up.
    BCMenu bar;
    ASSERT_TRUE(bar.LoadMenuTemplate(writeMenuTemplate(nestedBar())));
    EXPECT_EQ(bar.FindMenuChar(u'f'), -1);
    EXPECT_EQ(bar.SubMenu(0)->FindMenuChar(u'X'), 2);
}

TEST_F(BCMenuTest, TypedMnemonicChoosesTheCommand)
{
    BCMenu menu;
    menu.AppendItem(QStringLiteral("&Open"), 0, 11);
    menu.AppendItem(QStringLiteral("E&xit"), 0, 12);
    QSignalSpy chosen(&menu, &BCMenu::commandChosen);
    menu.popup(QPoint(20, 20));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    QTest::keyClick(&menu, 'e'); // no mnemonic: nothing happens
    EXPECT_TRUE(menu.isVisible());
    QTest::keyClick(&menu, 'X');
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][0].toInt(), 12);
    EXPECT_FALSE(menu.isVisible());
}

TEST_F(BCMenuTest, ItemTextByPositionAndByCommandId)
{
    BCMenu bar;
    ASSERT_TRUE(bar.LoadMenuTemplate(writeMenuTemplate(nestedBar())));
    EXPECT_EQ(bar.ItemText(1, true), QStringLiteral("&Tools"));
    EXPECT_EQ(bar.ItemText(302, false), QStringLiteral("&BMP"));
    EXPECT_FALSE(bar.ItemText(2, true));
    EXPECT_FALSE(bar.ItemText(999, false));
    EXPECT_FALSE(bar.ItemText(0, false)) << "separators have no command";
    EXPECT_EQ(bar.ActionFor(301)->data().toInt(), 301);
}

TEST_F(BCMenuTest, AcceleratorsOfALevelAreAligned)
{
    BCMenu bar;
    ASSERT_TRUE(bar.LoadMenuTemplate(writeMenuTemplate(
        {popup("File", {command("&Open\tCtrl+O", 1), command("Save &as copy\tCtrl+Shift+S", 2),
                        command("Plain", 3)})})));
    BCMenu* file = bar.SubMenu(0);
    const QFontMetrics metrics(file->font());
    const QString open = file->Item(0)->text;
    const QString save = file->Item(1)->text;
    const int openLabel = metrics.horizontalAdvance(open.left(open.indexOf(u'\t')));
    const int saveLabel = metrics.horizontalAdvance(save.left(save.indexOf(u'\t')));
    EXPECT_GE(openLabel, metrics.horizontalAdvance(QStringLiteral("Save &as copy ")));
    EXPECT_GE(saveLabel, metrics.horizontalAdvance(QStringLiteral("Save &as copy ")));
    EXPECT_TRUE(open.startsWith(QStringLiteral("&Open ")));
    EXPECT_TRUE(open.endsWith(QStringLiteral("\tCtrl+O")));
    EXPECT_EQ(file->Item(2)->text, QStringLiteral("Plain")) << "no tab, no padding";
}

TEST_F(BCMenuTest, MeasureFollowsTheLookAndTheImageSize)
{
    BCMenu menu;
    menu.AppendItem(QStringLiteral("Open"), 0, 1);
    menu.AppendItem(QString(), 0, 0);
    const QSize classic = menu.MeasureItem(0);
    EXPECT_GE(classic.height(), 15 + 4);
    EXPECT_GE(menu.MeasureItem(1).height(), (15 + 4) / 2);
    EXPECT_EQ(menu.MeasureItem(1).width(), 0) << "a separator has no width of its own";

    BCMenu::SetLook(MenuLook::Flat);
    EXPECT_GE(menu.MeasureItem(0).height(), 15 + 7);
    // flat: text + image + gap 7 + 8; classic: text + 2 x image + 1
    EXPECT_EQ(menu.MeasureItem(0).width() - classic.width(), (16 + 7 + 8) - (2 * 16 + 1));

    menu.SetImageSize(QSize(32, 32));
    EXPECT_GE(menu.MeasureItem(0).height(), 32 + 7);
    EXPECT_FALSE(menu.MeasureItem(5).isValid());
}

TEST(BCMenuHelpersTest, LightenColour)
{
    const struct {
        QColor in;
        double factor;
        QColor out;
    } cases[] = {
        {QColor(100, 0, 255), 0.3, QColor(146, 76, 255)},
        {QColor(0, 0, 0), 1.0, QColor(255, 255, 255)},
        {QColor(10, 20, 30), 0.0, QColor(10, 20, 30)},
        {QColor(10, 20, 30), 1.5, QColor(10, 20, 30)},
        {QColor(10, 20, 30), -0.2, QColor(10, 20, 30)},
        {QColor(51, 153, 255), 0.7, QColor(193, 224, 255)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BCMenu::LightenColour(c.in, c.factor), c.out) << c.factor;
}

TEST(BCMenuHelpersTest, TextConversionsKeepWholeCharacters)
{
    const QByteArray gbk = QByteArray::fromHex("d7f3cad6c4b4d6b8"); // 左手拇指
    EXPECT_EQ(BCMenu::AnsiToWide(gbk, 32), QStringLiteral("左手拇指"));
    EXPECT_EQ(BCMenu::AnsiToWide(gbk, 3), QStringLiteral("左手"));
    EXPECT_EQ(BCMenu::AnsiToWide(QByteArray(), 4), QString());
    EXPECT_FALSE(BCMenu::AnsiToWide(gbk, 0));
    EXPECT_FALSE(BCMenu::AnsiToWide(QByteArray::fromHex("d7"), 8)) << "half a character";

    EXPECT_EQ(BCMenu::WideToAnsi(QStringLiteral("左手拇指"), 32), gbk);
    EXPECT_EQ(BCMenu::WideToAnsi(QStringLiteral("左手拇指"), 4), gbk.left(2)) << "3 bytes hold one";
    EXPECT_EQ(BCMenu::WideToAnsi(QStringLiteral("左手拇指"), 5), gbk.left(4));
    EXPECT_FALSE(BCMenu::WideToAnsi(QStringLiteral("左"), 0));
    EXPECT_FALSE(BCMenu::WideToAnsi(QStringLiteral("😀"), 8)) << "no GBK form";
}

TEST_F(BCMenuTest, SharedImagesAreKeyedByCommandId)
{
    MenuImageList& list = MenuImageList::instance();
    QImage red(16, 15, QImage::Format_ARGB32);
    red.fill(QColor(200, 0, 0));
    QImage blue(16, 15, QImage::Format_ARGB32);
    blue.fill(QColor(0, 0, 200));

    EXPECT_EQ(list.add(7, red, false), 0);
    EXPECT_EQ(list.add(8, red, false), 1);
    EXPECT_EQ(list.add(7, blue, false), 0) << "same id replaces";
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.image(0).pixelColor(3, 3), QColor(0, 0, 200));
    EXPECT_EQ(list.add(9, QImage(), false), -1);

    // An item without its own image takes the image already kept for its id.
    BCMenu menu;
    menu.AppendItem(QStringLiteral("Eight"), 0, 8);
    menu.AppendItem(QStringLiteral("None"), 0, 99);
    EXPECT_EQ(menu.Item(0)->sharedIndex, 1);
    EXPECT_EQ(menu.Item(1)->sharedIndex, -1);

    // In the flat look every new image brings a faded and a shadow copy.
    BCMenu::SetLook(MenuLook::Flat);
    QImage dot(16, 15, QImage::Format_ARGB32);
    dot.fill(Qt::transparent);
    dot.setPixelColor(5, 5, QColor(100, 0, 0));
    menu.AppendItem(QStringLiteral("Flat"), 0, 10, dot);
    const int at = menu.Item(2)->sharedIndex;
    ASSERT_EQ(at, 2);
    EXPECT_EQ(list.count(), 5);
    EXPECT_TRUE(list.isThreeState(at, 10));
    EXPECT_FALSE(list.isThreeState(0, 7));
    EXPECT_EQ(list.image(at + 1).pixelColor(5, 5), QColor(146, 76, 76)) << "faded by 0.3";
    EXPECT_EQ(list.image(at + 2).pixel(5, 5), QPalette().color(QPalette::Dark).rgb()) << "shadow";
    EXPECT_EQ(qAlpha(list.image(at + 1).pixel(0, 0)), 0) << "uncovered pixels stay clear";
}

TEST_F(BCMenuTest, LabelLeftAndAcceleratorRightAligned)
{
    for (MenuLook look : {MenuLook::Classic, MenuLook::Flat}) {
        BCMenu::SetLook(look);
        BCMenu menu;
        menu.AppendItem(QStringLiteral("Open\tCtrl+O"), 0, 1);
        menu.AppendItem(QStringLiteral("Open    whole label"), 0, 2);
        menu.ensurePolished();
        menu.adjustSize();
        const QImage shot = menu.grab().toImage();
        const QRect withTab = menu.actionGeometry(menu.Item(0)->action);
        const QRect noTab = menu.actionGeometry(menu.Item(1)->action);
        ASSERT_GT(withTab.width(), 100);

        // The right fifth of an item, short of the image-wide right margin.
        auto rightEnd = [&](const QRect& r) {
            return QRect(r.right() - r.width() / 5 - 16, r.top() + 2, r.width() / 5, r.height() - 4);
        };
        auto labelStart = [&](const QRect& r) {
            return QRect(r.left() + 16 + 8, r.top() + 2, 24, r.height() - 4);
        };
        EXPECT_GT(darkPixels(shot, rightEnd(withTab)), 5) << "accelerator at the right";
        EXPECT_GT(darkPixels(shot, labelStart(withTab)), 5) << "label at the left";
        EXPECT_GT(darkPixels(shot, labelStart(noTab)), 5);
        // The whole label: its last word sits right of the accelerator column's start.
        EXPECT_GT(darkPixels(shot, QRect(noTab.left() + noTab.width() / 2, noTab.top() + 2,
                                         noTab.width() / 2 - 16, noTab.height() - 4)),
                  5);
    }
}

TEST_F(BCMenuTest, CheckedItemWithoutImageShowsTheTick)
{
    BCMenu menu;
    menu.AppendItem(QStringLiteral("Checked"), MenuChecked, 1);
    menu.AppendItem(QStringLiteral("Plain"), 0, 2);
    menu.adjustSize();
    const QImage shot = menu.grab().toImage();
    const QRect checked = menu.actionGeometry(menu.Item(0)->action);
    const QRect plain = menu.actionGeometry(menu.Item(1)->action);
    auto column = [](const QRect& r) { return QRect(r.left() + 1, r.top() + 1, 18, r.height() - 2); };
    EXPECT_GE(darkPixels(shot, column(checked)), 21) << "seven strokes of three pixels";
    EXPECT_EQ(darkPixels(shot, column(plain)), 0);
}

TEST_F(BCMenuTest, SeparatorHasItsRowAndAPopUpItsArrow)
{
    for (MenuLook look : {MenuLook::Classic, MenuLook::Flat}) {
        BCMenu::SetLook(look);
        BCMenu menu;
        menu.AppendItem(QStringLiteral("&Open"), 0, 1);
        menu.AppendItem(QString(), 0, 0);
        auto* sub = new BCMenu;
        sub->AppendItem(QStringLiteral("&WSQ"), 0, 2);
        menu.AppendPopup(QStringLiteral("&Export"), 0, sub);
        menu.AppendItem(QStringLiteral("&Close"), 0, 3);
        menu.adjustSize();
        const QImage shot = menu.grab().toImage();

        const QRect separator = menu.actionGeometry(menu.Item(1)->action);
        EXPECT_EQ(separator.height(), menu.MeasureItem(1).height());
        const int y = separator.top() + separator.height() / 2;
        const QRgb etched = menu.palette().color(QPalette::Dark).rgb();
        int line = 0;
        const int from = separator.left() + 40;
        const int to = separator.right() - 4;
        for (int x = from; x < to; ++x)
            line += shot.pixel(x, y) == etched;
        EXPECT_EQ(line, to - from) << "etched line at half height";

        const QRect exportRow = menu.actionGeometry(menu.Item(2)->action);
        const QRect closeRow = menu.actionGeometry(menu.Item(3)->action);
        auto arrowArea = [](const QRect& r) { return QRect(r.right() - 12, r.top() + 2, 10, r.height() - 4); };
        EXPECT_GT(darkPixels(shot, arrowArea(exportRow)), 8);
        EXPECT_EQ(darkPixels(shot, arrowArea(closeRow)), 0);
    }
}
