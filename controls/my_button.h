// Capture-area button: bound to one area of the capture table, it shows the
// area's caption and whether the area's image already exists.
#pragma once

#include "controls/button_st.h"

#include <QString>

struct AreaItem {
    QString imageName; // file-name part of the area's image, e.g. "左手ab嵴线"
    QString caption;   // button text, e.g. "ab嵴线"; empty hides the button
};

class CMyButton : public CButtonST {
    Q_OBJECT
public:
    explicit CMyButton(QWidget* parent = nullptr);

    // Binds the button to `item`: an empty caption hides it, otherwise the
    // caption becomes its text and it is shown.
    void SetItem(const AreaItem& item);
    const AreaItem& Item() const { return item_; }

    // Shows the captured mark when "<folder>/<prefix><imageName>.bmp" (names
    // matched without regard to case) can be opened, else the empty mark.
    // Returns whether the captured mark is shown.
    bool RefreshCapturedMark(const QString& folder, const QString& prefix);
    bool IsCapturedMarkShown() const { return captured_; }

    // The two 16 x 16 marks.
    static QIcon EmptyMark();
    static QIcon CapturedMark();

private:
    AreaItem item_;
    bool captured_ = false;
};
