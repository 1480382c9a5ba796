// Owner-drawn push button: an icon or a bitmap (with a transparent colour and
// a greyed form while disabled) beside or instead of its caption, six state
// colours, a hover look, an optional tooltip and drop-down menu.
#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPushButton>
#include <QSize>

class BCMenu;

class CButtonST : public QPushButton {
    Q_OBJECT
public:
    // Indexes of the state colours.
    enum StateColourIndex {
        ColourNormalBackground = 0,
        ColourNormalText = 1,
        ColourHoverBackground = 2,
        ColourHoverText = 3,
        ColourFocusBackground = 4,
        ColourFocusText = 5,
        StateColourCount = 6,
    };
    // Results of the setters.
    enum Result { Ok = 0, BadBitmap = 1, BadIndex = 3, BadPlacement = 4, BadOffset = 5, BadStyle = 6 };
    // Where the caption stands relative to the image.
    enum TextPlacement { TextRightOfImage = 0, TextBelowImage = 1, TextLeftOfImage = 2, TextOverImage = 3 };
    // StylePush: image at its own size, laid out with the caption.
    // StyleFill: the image scaled (aspect kept) to the whole face, caption over it.
    enum DrawStyle { StylePush = 0, StyleFill = 1 };
    enum Option : unsigned {
        OptionFlat = 0x01,               // no edge unless hovered or pressed
        OptionBorder = 0x02,             // draw the edge at all
        OptionFocusRect = 0x04,          // dotted focus rectangle
        OptionHoverOnlyWhenActive = 0x08,// light up only while the window is active
        OptionTrackHover = 0x10,         // hover look at all
        OptionTransparent = 0x20,        // parent's background shows through
    };

    explicit CButtonST(QWidget* parent = nullptr);
    ~CButtonST() override;

    int SetStateColour(int index, QColor colour, bool repaint = true);
    QColor StateColour(int index) const; // invalid colour for a bad index
    // Adds `offset` (-255..255) to every channel of a state colour, clamped.
    int OffsetStateColour(int index, int offset, bool repaint = true);
    int SetTextPlacement(int placement, bool repaint = true);
    int TextPlacementValue() const { return placement_; }
    int SetDrawStyle(int style, bool repaint = true);
    int DrawStyleValue() const { return style_; }
    int SetStateValue(int value, bool repaint = true);
    int StateValue() const { return stateValue_; }
    int SetOption(unsigned option, bool on, bool repaint = true);
    bool HasOption(unsigned option) const { return (options_ & option) != 0; }
    // The parent's background is not cached here (Qt composes it); kept so
    // that callers written for a cached background need no change.
    int FreeBackground(bool repaint = true);

    // Bitmaps from files or Qt resources; `transparent` pixels are not drawn.
    // An empty second path reuses the first bitmap for the hover look.
    int LoadStateBitmaps(const QString& bitmap, QColor transparent,
                         const QString& hoverBitmap = {}, QColor hoverTransparent = {},
                         bool repaint = true);
    int SetBitmaps(const QImage& bitmap, QColor transparent,
                   const QImage& hoverBitmap = {}, QColor hoverTransparent = {},
                   bool repaint = true);
    void SetIcons(const QIcon& normal, const QIcon& hover = {}, bool repaint = true);
    void SetTooltipText(const QString& text);
    // A click pops the menu under the button; the chosen command comes out
    // as menuCommand(). The menu is not owned. nullptr detaches it.
    void SetMenu(BCMenu* menu, bool repaint = true);
    BCMenu* Menu() const { return menu_; }
    void SetBtnCursor(const QCursor& cursor);
    // Gives the button back the size it had when it was first shown.
    void RestoreSize();

    bool IsHovered() const { return hover_; }

    QSize sizeHint() const override;

    // A copy of `image` in which pixels of `transparent` have alpha 0.
    static QImage WithTransparentColour(const QImage& image, QColor transparent);
    // Grey form for the disabled look: grey = 0.299 R + 0.587 G + 0.114 B,
    // transparent pixels kept.
    static QImage Greyed(const QImage& image);

signals:
    void menuCommand(int commandId);

protected:
    // The drawing steps, in the order DrawItem runs them.
    virtual void DrawBackground(QPainter& painter, const QRect& face);
    virtual void DrawBorder(QPainter& painter, const QRect& face);
    virtual void DrawIcon(QPainter& painter, const QRect& imageRect);
    virtual void DrawTheBitmap(QPainter& painter, const QRect& imageRect);
    virtual void DrawText(QPainter& painter, const QRect& textRect);

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void DrawItem(QPainter& painter);
    void setHover(bool on);
    void loadDefaultColours();
    void popMenu();
    QSize imageSize() const;
    int currentState() const; // 0 normal, 1 hover, 2 focus
    void layoutFace(const QRect& face, QRect* imageRect, QRect* textRect) const;

    BCMenu* menu_ = nullptr;
    QIcon icons_[2];
    QImage bitmaps_[2];        // with transparency applied
    QImage greyBitmap_;
    QColor colours_[StateColourCount];
    bool colourSet_[StateColourCount] = {};
    bool hover_ = false;
    unsigned options_ = OptionBorder | OptionFocusRect | OptionTrackHover;
    int placement_ = TextRightOfImage;
    int style_ = StylePush;
    int stateValue_ = 0;
    QSize storedSize_;
};
