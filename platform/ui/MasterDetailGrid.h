#pragma once
// A master-detail grid: a master view of one dataset and, under it, a detail view of another
// that shows only the rows belonging to the master's current row (the detail's link field equals
// the master's key field). Both views are DataGrids; neither owns its dataset.

#include "ui/DataGrid.h"

#include <QWidget>

class QLabel;

namespace ui {

class MasterDetailGrid : public QWidget {
    Q_OBJECT
public:
    // `name` is the grid's component name; the views are named `masterName` and `detailName`.
    MasterDetailGrid(
        const QString &name, const QString &masterName, const QString &detailName, QWidget *parent);

    DataGrid *master() const { return master_; }
    DataGrid *detail() const { return detail_; }

    // Links the detail rows to the master row: detail.linkField == master.keyField. Call it
    // once both views have their datasets.
    void setLink(const QString &masterKeyField, const QString &detailLinkField);

    // The detail rows of a master row, in the order the detail view shows them.
    QList<int> detailRowsOf(int masterRow) const;

private:
    void followMaster();
    QVariant masterKey() const;

    DataGrid *master_;
    DataGrid *detail_;
    QString keyField_, linkField_;
    QList<QMetaObject::Connection> links_;
};

} // namespace ui
