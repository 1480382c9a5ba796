// Owner-drawn pop-up menu: every item carries a BCMenuData record and is
// painted by the menu itself in a classic look (sunken and raised image boxes)
// or a flat look (light image column). Images come from one list shared by all
// menus of the process, keyed by command id (see menu_images.h).
#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QMenu>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

class BCMenu;
class QPainter;

// Item flags. The values are those of the menu template format, so a loaded
// template's flag word maps onto them directly.
enum BCMenuFlag : unsigned {
    MenuGrayed = 0x0001,
    MenuDisabled = 0x0002,
    MenuChecked = 0x0008,
    MenuPopup = 0x0010,
    MenuEnd = 0x0080,        // last item of its level (template only)
    MenuOwnerDraw = 0x0100,
    MenuRadioCheck = 0x0200, // checked mark is a dot instead of a tick
    MenuByPosition = 0x0400,
    MenuSeparator = 0x0800,
};

enum class MenuLook { Classic, Flat };

// The record of one item.
struct BCMenuData {
    QString text;              // label, optionally "\t" and the accelerator text
    int imageIndex = -1;       // index within ownImages
    int sharedIndex = -1;      // index in the shared image list
    int ownImageOffset = -1;   // 0 or above when the item uses ownImages
    unsigned flags = 0;        // BCMenuFlag bits
    int commandId = 0;         // 0 for a separator and a pop-up
    BCMenu* subMenu = nullptr; // the pop-up's menu (owned by the parent menu)
    bool claimed = false;      // used while resynchronising with the actions
    QList<QImage> ownImages;
    QAction* action = nullptr; // the menu entry this record draws
};

class BCMenu : public QMenu {
    Q_OBJECT
public:
    explicit BCMenu(QWidget* parent = nullptr);
    ~BCMenu() override; // DestroyMenu

    // Loads a menu template (the binary menu resource layout) from a file or a
    // Qt resource path such as ":/menus/report.menu". False when it cannot be
    // read or is malformed; the menu is then left empty.
    bool LoadMenu(const QString& resourcePath);
    bool LoadMenuTemplate(const QByteArray& data);

    // Appends an owner-drawn item. Id 0 makes a separator. `image` (optional)
    // is added to the shared image list under the command id. False for a
    // pop-up flag without a sub-menu.
    bool AppendItem(const QString& text, unsigned flags, int commandId, const QImage& image = {});
    // Appends a pop-up item; the menu takes ownership of `subMenu`.
    bool AppendPopup(const QString& text, unsigned flags, BCMenu* subMenu);

    // Mnemonic lookup: the position of the first item whose text contains "&c"
    // (case ignored), or -1. Only for a pop-up menu.
    int FindMenuChar(QChar c) const;

    // The text of an item by position or by command id (searched through the
    // sub-menus); nullopt when there is no such item.
    std::optional<QString> ItemText(int idOrPosition, bool byPosition) const;

    // Empties the menu: sub-menus are deleted and forgotten process-wide.
    void DestroyMenu();

    // True for a pop-up sub-menu created by any BCMenu and not yet destroyed.
    static bool IsKnownSubMenu(const QMenu* menu);

    int ItemCount() const;
    const BCMenuData* Item(int position) const;
    BCMenu* SubMenu(int position) const;
    // The entry of a command id in this menu or its sub-menus, or nullptr.
    QAction* ActionFor(int commandId) const;
    bool IsLoadedFromResource() const { return loadedFromResource_; }
    bool IsSubMenu() const { return isSubMenu_; }

    QSize ImageSize() const { return imageSize_; } // 16 x 15 by default
    void SetImageSize(QSize size);

    // Size of one item as the owner-drawn menu measures it.
    QSize MeasureItem(int position) const;

    // Process-wide look. Classic without 3-D edges is what current systems get;
    // the flat look adds faded and shadow copies of every image added after it.
    static MenuLook Look();
    static void SetLook(MenuLook look);
    static bool Edges3D();
    static void SetEdges3D(bool on);
    static int ImageGap(); // 7 in the flat look, else 4

    // Each channel c becomes c + factor * (255 - c) when 0 < factor <= 1;
    // any other factor returns the colour unchanged.
    static QColor LightenColour(QColor colour, double factor);

    // GBK text to a string of at most capacityChars - 1 UTF-16 units (and back,
    // at most capacityBytes - 1 GBK bytes), never splitting a character.
    // nullopt when the text does not convert or the capacity is not positive.
    static std::optional<QString> AnsiToWide(const QByteArray& gbk, int capacityChars);
    static std::optional<QByteArray> WideToAnsi(const QString& text, int capacityBytes);

signals:
    // A command item of this menu or one of its sub-menus was chosen.
    void commandChosen(int commandId);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int positionOf(const QAction* action) const;
    void alignAccelerators();
    void drawItem(QPainter& painter, int position, const QRect& rect) const;
    void turnTopLevelPlain();

    std::vector<BCMenuData*> items_;
    std::vector<BCMenu*> subMenus_;
    QSize imageSize_{16, 15};
    bool isSubMenu_ = false;
    bool loadedFromResource_ = false;
};
