#include "controls/menu_template.h"

#include "controls/bc_menu.h"

namespace {

class Reader {
public:
    explicit Reader(const QByteArray& data) : data_(data) {}
    bool word(unsigned* out)
    {
        if (pos_ + 2 > data_.size())
            return false;
        *out = static_cast<unsigned char>(data_[pos_]) | (static_cast<unsigned char>(data_[pos_ + 1]) << 8);
        pos_ += 2;
        return true;
    }
    bool text(QString* out)
    {
        out->clear();
        for (;;) {
            unsigned unit = 0;
            if (!word(&unit))
                return false;
            if (unit == 0)
                return true;
            out->append(QChar(static_cast<char16_t>(unit)));
        }
    }
    bool skipTo(qsizetype pos)
    {
        if (pos > data_.size())
            return false;
        pos_ = pos;
        return true;
    }

private:
    const QByteArray& data_;
    qsizetype pos_ = 0;
};

void putWord(QByteArray& out, unsigned value)
{
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}

void writeLevel(QByteArray& out, const std::vector<MenuTemplateItem>& items)
{
    for (std::size_t i = 0; i < items.size(); ++i) {
        const MenuTemplateItem& item = items[i];
        unsigned flags = item.flags & ~static_cast<unsigned>(MenuEnd);
        if (i + 1 == items.size())
            flags |= MenuEnd;
        putWord(out, flags);
        if (!(flags & MenuPopup))
            putWord(out, static_cast<unsigned>(item.commandId));
        for (QChar c : item.text)
            putWord(out, c.unicode());
        putWord(out, 0);
        if (flags & MenuPopup)
            writeLevel(out, item.children);
    }
}

} // namespace

std::optional<std::vector<MenuTemplateItem>> parseMenuTemplate(const QByteArray& data, QString* error)
{
    auto fail = [error](const char* why) -> std::optional<std::vector<MenuTemplateItem>> {
        if (error)
            *error = QString::fromLatin1(why);
        return std::nullopt;
    };
    Reader reader(data);
    unsigned version = 0;
    unsigned headerSize = 0;
    if (!reader.word(&version) || !reader.word(&headerSize) || !reader.skipTo(4 + headerSize))
        return fail("menu template header is truncated");

    std::vector<MenuTemplateItem> top;
    // Open levels, innermost last, each with its end mark.
    std::vector<std::vector<MenuTemplateItem>*> levels{&top};
    std::vector<bool> ends{false};
    while (!levels.empty()) {
        MenuTemplateItem item;
        unsigned flags = 0;
        if (!reader.word(&flags))
            return fail("menu template ends inside a level");
        const bool last = flags & MenuEnd;
        item.flags = flags & ~static_cast<unsigned>(MenuEnd);
        if (!(item.flags & MenuPopup)) {
            unsigned id = 0;
            if (!reader.word(&id))
                return fail("menu template ends inside an item");
            item.commandId = static_cast<int>(id);
        }
        if (!reader.text(&item.text))
            return fail("menu template ends inside an item text");

        std::vector<MenuTemplateItem>* level = levels.back();
        level->push_back(std::move(item));
        if (level->back().flags & MenuPopup) {
            if (last)
                ends.back() = true;
            levels.push_back(&level->back().children);
            ends.push_back(false);
        } else if (last) {
            ends.back() = true;
            while (!levels.empty() && ends.back()) {
                levels.pop_back();
                ends.pop_back();
            }
        }
    }
    return top;
}

QByteArray writeMenuTemplate(const std::vector<MenuTemplateItem>& items)
{
    QByteArray out;
    putWord(out, 0); // version
    putWord(out, 0); // header size
    writeLevel(out, items);
    return out;
}
