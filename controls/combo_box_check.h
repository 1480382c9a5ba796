// Owner-drawn drop-down list with a per-item text colour: a white face with a
// black frame and a flat arrow, list items in a semibold 14-pixel font, and a
// rounded outline around the list item under the mouse.
#pragma once

#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QString>
#include <QVariant>

#include <optional>

struct ComboItemRecord {
    QString link;       // the configured link, the same for every item
    QString text;
    QColor textColour;
    int position = -1;
};

class CComboBoxCheck : public QComboBox {
    Q_OBJECT
public:
    static constexpr int kItemHeight = 30;
    static constexpr int kItemWidth = 400;
    static constexpr int kTextIndent = 10;
    static constexpr int kArrowWidth = 22;

    explicit CComboBoxCheck(QWidget* parent = nullptr);
    ~CComboBoxCheck() override;

    // Adds `text` at the end with the colour of `level`; returns its position.
    // `data` stays available as itemData(position) for the caller.
    int AddItem(const QString& text, int level, const QVariant& data = {});
    // 0 black, above 15 red, anything else dark blue (0, 0, 125).
    static QColor LevelColour(int level);

    // The record of the item at `position`, or nullopt.
    std::optional<ComboItemRecord> ItemRecord(int position) const;

    // Link stored in the records of items added from now on.
    void SetItemLink(const QString& link) { link_ = link; }
    QString ItemLink() const { return link_; }

    static QFont ItemFont();

    // Position of the list item under the mouse, -1 before any.
    int HotItem() const { return hotItem_; }
    // Makes `position` hot; returns false (and redraws nothing) when it already is.
    bool SetHotItem(int position);
    bool IsHovered() const { return hover_; }
    bool IsButtonDown() const { return buttonDown_; }

    void hidePopup() override;

signals:
    void hotItemChanged(int position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class ComboItemDelegate;
    void repaintFrame();

    QString link_;
    int hotItem_ = -1;
    bool hover_ = false;
    bool buttonDown_ = false;
};
