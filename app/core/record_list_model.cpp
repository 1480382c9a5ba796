#include "app/core/record_list_model.h"

#include <QBrush>
#include <QColor>

namespace vz::app {

int RecordListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int RecordListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant RecordListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const RecordEntry& e = entries_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case NumberColumn: return QString::fromStdString(e.number);
        case NameColumn: return QString::fromStdString(e.name);
        case FolderColumn: return QString::fromStdString(e.folder);
        case PrefixColumn: return QString::fromStdString(e.prefix);
        case UploadedColumn: return e.uploaded ? QStringLiteral("1") : QString();
        }
        return {};
    case Qt::ForegroundRole: return QBrush(QColor(0, 0, 255));
    case Qt::BackgroundRole: return QBrush(QColor(204, 232, 207));
    }
    return {};
}

QVariant RecordListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const captions[ColumnCount] = {"采集日期", "姓名", "目录", "客户组", "已上传"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(captions[section]) : QVariant();
}

void RecordListModel::setEntries(std::vector<RecordEntry> entries)
{
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
}

void RecordListModel::insertTop(RecordEntry entry)
{
    beginInsertRows({}, 0, 0);
    entries_.insert(entries_.begin(), std::move(entry));
    endInsertRows();
}

void RecordListModel::removeEntry(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    beginRemoveRows({}, row, row);
    entries_.erase(entries_.begin() + row);
    endRemoveRows();
}

int RecordListModel::rowOfNumber(const std::string& number) const
{
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].number == number)
            return static_cast<int>(i);
    return -1;
}

void RecordListModel::setFolder(int row, const std::string& folder)
{
    if (row < 0 || row >= rowCount())
        return;
    entries_[static_cast<std::size_t>(row)].folder = folder;
    emit dataChanged(index(row, FolderColumn), index(row, FolderColumn));
}

void RecordListModel::setUploaded(int row, bool uploaded)
{
    if (row < 0 || row >= rowCount())
        return;
    entries_[static_cast<std::size_t>(row)].uploaded = uploaded;
    emit dataChanged(index(row, UploadedColumn), index(row, UploadedColumn));
}

void RecordListModel::setName(int row, const std::string& name)
{
    if (row < 0 || row >= rowCount())
        return;
    entries_[static_cast<std::size_t>(row)].name = name;
    emit dataChanged(index(row, NameColumn), index(row, NameColumn));
}

} // namespace vz::app
