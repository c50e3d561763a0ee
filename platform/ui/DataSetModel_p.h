#pragma once
// The item model behind DataGrid: one row per dataset row, one column per grid column.

#include "ui/DataGrid.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

#include <functional>

namespace ui {

class DataSetModel : public QAbstractTableModel {
public:
    static constexpr int SortRole = Qt::UserRole + 1;

    explicit DataSetModel(DataGrid *grid);

    void setDataSet(db::DataSet *ds);
    db::DataSet *dataSet() const { return ds_; }
    QList<GridColumn> columns;
    QList<int> fieldIndex; // per column, -1 when unbound
    void resolveFields();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    QVariant rawValue(int row, int column) const; // null for unbound columns
    bool isTicked(int row, int column) const;

    void reset();

    // While the grid's display is suspended the dataset's notices are not passed on: `owed` says
    // that the rows changed since, and one reset tells them when the display resumes (or when
    // the grid is asked for its rows before).
    int suspended = 0;
    bool owed = false;
    void settle()
    {
        if (owed) reset();
    }

private:
    DataGrid *grid_;
    QPointer<db::DataSet> ds_;
    QList<QMetaObject::Connection> links_;
};

// The grid's sort proxy, which also hides the rows a row filter refuses.
class RowFilterProxy : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    std::function<bool(int)> accepts;
    void refilter() { invalidateFilter(); }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        return !accepts || accepts(row) || parent.isValid();
    }
};

} // namespace ui
