#include "controls/combo_box_check.h"

#include <QAbstractItemView>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

int countNear(const QImage& image, const QRect& area, QColor colour, int tolerance = 40)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
                    + std::abs(c.blue() - colour.blue())
                <= tolerance)
                ++n;
        }
    }
    return n;
}

// Eight pattern names with their positions as levels, as the report dialog fills it.
void fillPatterns(CComboBoxCheck& combo)
{
    const char* names[] = {"请选择纹型", "靶心斗", "螺旋斗", "伸长斗", "双斗", "双箕斗", "内破斗", "孔雀眼"};
    for (int i = 0; i < 8; ++i)
        combo.AddItem(QString::fromUtf8(names[i]), i, i);
    combo.setCurrentIndex(0);
}

} // namespace

TEST(ComboBoxCheckTest, LevelGivesTheTextColour)
{
    const struct {
        int level;
        QColor colour;
    } cases[] = {
        {0, QColor(0, 0, 0)},     {1, QColor(0, 0, 125)},   {7, QColor(0, 0, 125)},
        {15, QColor(0, 0, 125)},  {16, QColor(255, 0, 0)},  {100, QColor(255, 0, 0)},
        {-1, QColor(0, 0, 125)},  {-50, QColor(0, 0, 125)},
    };
    CComboBoxCheck combo;
    for (const auto& c : cases) {
        EXPECT_EQ(CComboBoxCheck::LevelColour(c.level), c.colour) << "level " << c.level;
        const int position = combo.AddItem(QStringLiteral("x"), c.level);
        EXPECT_EQ(combo.ItemRecord(position)->textColour, c.colour) << "level " << c.level;
    }
}

TEST(ComboBoxCheckTest, RecordsKeepLinkTextPositionAndCallerData)
{
    CComboBoxCheck combo;
    combo.SetItemLink(QStringLiteral("http://reports.example/patterns"));
    EXPECT_EQ(combo.AddItem(QStringLiteral("靶心斗"), 1, 1), 0);
    EXPECT_EQ(combo.AddItem(QStringLiteral("螺旋斗"), 2, 2), 1);

    const auto second = combo.ItemRecord(1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->text, QStringLiteral("螺旋斗"));
    EXPECT_EQ(second->position, 1);
    EXPECT_EQ(second->link, QStringLiteral("http://reports.example/patterns"));
    EXPECT_EQ(combo.itemData(1).toInt(), 2);
    EXPECT_FALSE(combo.ItemRecord(2));
    EXPECT_FALSE(combo.ItemRecord(-1));
}

TEST(ComboBoxCheckTest, ClosedFaceShowsTheSelectedItemInItsColour)
{
    CComboBoxCheck combo;
    fillPatterns(combo);
    combo.resize(160, 24);
    const QRect textArea(CComboBoxCheck::kTextIndent, 2, 160 - CComboBoxCheck::kArrowWidth - 12, 20);

    QImage face = combo.grab().toImage();
    EXPECT_EQ(face.pixelColor(0, 0), QColor(Qt::black)) << "frame";
    EXPECT_EQ(face.pixelColor(5, 12), QColor(Qt::white)) << "field";
    EXPECT_GT(countNear(face, textArea, QColor(0, 0, 0), 60), 10) << "item 0 is black";

    combo.setCurrentIndex(7);
    face = combo.grab().toImage();
    EXPECT_GT(countNear(face, textArea, QColor(0, 0, 125)), 10) << "the last item's dark blue text";
    EXPECT_EQ(countNear(face, textArea, QColor(0, 0, 0), 20), 0);

    combo.setCurrentIndex(-1);
    face = combo.grab().toImage();
    EXPECT_EQ(countNear(face, textArea, QColor(0, 0, 125)), 0) << "no item, no text";
}

TEST(ComboBoxCheckTest, HeldButtonPushesTheArrow)
{
    QWidget dialog;
    CComboBoxCheck combo(&dialog);
    fillPatterns(combo);
    combo.setGeometry(10, 10, 160, 24);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QRect arrow(160 - CComboBoxCheck::kArrowWidth, 0, CComboBoxCheck::kArrowWidth, 24);
    const QImage flat = combo.grab(arrow).toImage();

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(150, 12), combo.mapToGlobal(QPointF(150, 12)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&combo, &press);
    EXPECT_TRUE(combo.IsButtonDown());
    const QImage pushed = combo.grab(arrow).toImage();
    EXPECT_NE(pushed, flat);

    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(150, 12), combo.mapToGlobal(QPointF(150, 12)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&combo, &release);
    EXPECT_FALSE(combo.IsButtonDown());
    EXPECT_EQ(combo.grab(arrow).toImage(), flat);
    combo.hidePopup();

    // The press opened the list, which takes the release: the arrow comes up all the same.
    QApplication::sendEvent(&combo, &press);
    ASSERT_TRUE(combo.IsButtonDown());
    ASSERT_TRUE(combo.view()->isVisible());
    QWidget* list = combo.view()->parentWidget();
    QMouseEvent releaseOnList(QEvent::MouseButtonRelease, QPointF(2, 2), list->mapToGlobal(QPointF(2, 2)),
                              Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list, &releaseOnList);
    EXPECT_FALSE(combo.IsButtonDown());
    QApplication::sendEvent(&combo, &press);
    combo.hidePopup(); // closed by Escape or a click elsewhere
    EXPECT_FALSE(combo.IsButtonDown());
}

TEST(ComboBoxCheckTest, KeyboardMovesTheOutlineInTheOpenList)
{
    QWidget dialog;
    CComboBoxCheck combo(&dialog);
    fillPatterns(combo);
    combo.setGeometry(10, 10, 160, 24);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    combo.setCurrentIndex(3);
    combo.showPopup();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(combo.view()->window()));
    EXPECT_EQ(combo.HotItem(), 3) << "the list opens on the selected item";
    QTest::keyClick(combo.view(), Qt::Key_Down);
    QTest::keyClick(combo.view(), Qt::Key_Down);
    EXPECT_EQ(combo.HotItem(), 5);
    QTest::keyClick(combo.view(), Qt::Key_Return);
    EXPECT_EQ(combo.currentIndex(), 5);
}

TEST(ComboBoxCheckTest, ListOutlinesOneHotItemAndIgnoresMovesWithinIt)
{
    QWidget dialog;
    CComboBoxCheck combo(&dialog);
    fillPatterns(combo);
    combo.setGeometry(10, 10, 160, 24);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    combo.showPopup();
    QAbstractItemView* list = combo.view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));

    QSignalSpy changes(&combo, &CComboBoxCheck::hotItemChanged);
    const QRect second = list->visualRect(combo.model()->index(2, 0));
    const QRect fifth = list->visualRect(combo.model()->index(5, 0));
    QTest::mouseMove(list->viewport(), second.center());
    QTest::mouseMove(list->viewport(), second.center() + QPoint(20, 3));
    QTest::mouseMove(list->viewport(), fifth.center());
    QTest::mouseMove(list->viewport(), fifth.center() - QPoint(10, 4));
    // The pointer moves through the X server: wait for its events (counted below, late ones too).
    (void)QTest::qWaitFor([&] { return changes.count() >= 2; }, 2000);
    QTest::qWait(50);

    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes[0][0].toInt(), 2);
    EXPECT_EQ(changes[1][0].toInt(), 5);
    EXPECT_EQ(combo.HotItem(), 5);
    EXPECT_EQ(second.height(), CComboBoxCheck::kItemHeight);

    // Only the hot row carries the outline colour.
    const QImage shot = list->viewport()->grab().toImage();
    const QColor outline(141, 178, 227);
    for (int row = 0; row < 8; ++row) {
        const QRect r = list->visualRect(combo.model()->index(row, 0));
        const int n = countNear(shot, r.intersected(shot.rect()), outline, 6);
        if (row == 5)
            EXPECT_GT(n, 50) << "row " << row;
        else
            EXPECT_EQ(n, 0) << "row " << row;
    }
    combo.hidePopup();
}
