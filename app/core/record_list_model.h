// The record list of the main window: five columns over the record entries.
#pragma once

#include "app/core/record_store.h"

#include <QAbstractTableModel>

#include <vector>

namespace vz::app {

class RecordListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NumberColumn, NameColumn, FolderColumn, PrefixColumn, UploadedColumn, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void setEntries(std::vector<RecordEntry> entries);
    void insertTop(RecordEntry entry);
    void removeEntry(int row);
    // Row of the entry whose record number is `number`, or -1.
    int rowOfNumber(const std::string& number) const;
    const RecordEntry& entry(int row) const { return entries_.at(static_cast<std::size_t>(row)); }
    void setFolder(int row, const std::string& folder);
    void setName(int row, const std::string& name);
    void setUploaded(int row, bool uploaded);

private:
    std::vector<RecordEntry> entries_;
};

} // namespace vz::app
