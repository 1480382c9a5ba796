// Reader of the binary menu template: a header (version word, header size
// word), then per item a flags word, a command id word unless the item is a
// pop-up, and a zero-terminated UTF-16 text; the end flag closes a level.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

struct MenuTemplateItem {
    unsigned flags = 0;  // template flags with the end flag cleared
    int commandId = 0;
    QString text;
    std::vector<MenuTemplateItem> children; // the items of a pop-up
};

// The top-level items, or nullopt (with `error`) for a truncated template or
// one whose levels do not close properly.
std::optional<std::vector<MenuTemplateItem>> parseMenuTemplate(const QByteArray& data,
                                                               QString* error = nullptr);

// Writes items in the same layout (for menus built in code and for tests).
QByteArray writeMenuTemplate(const std::vector<MenuTemplateItem>& items);
