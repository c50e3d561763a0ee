/*
 * Keeps a detail grid filtered to the rows whose link value matches the key of the master grid's
 * current row. The filter installed by setLink reads that key afresh for each row it tests, so
 * following the master only means running the filter again. Signals from the master's selection
 * and from both datasets lead to that one step.
 */
#include "ui/MasterDetailGrid.h"

#include "db/DataSet.h"

#include <QSplitter>
#include <QVBoxLayout>

namespace ui {
namespace {

// An invalid or null key matches nothing, not even another null. Two numbers compare by value, so
// an integer 5 equals 5.0; other pairs compare as text, so 5 equals "5" but not "05".
bool sameKey(const QVariant &a, const QVariant &b)
{
    if (!a.isValid() || !b.isValid() || db::isNull(a) || db::isNull(b)) return false;
    if (db::isNumber(a) && db::isNumber(b)) return a.toDouble() == b.toDouble();
    return a.toString() == b.toString();
}

} // namespace

MasterDetailGrid::MasterDetailGrid(
    const QString &name, const QString &masterName, const QString &detailName, QWidget *parent)
    : QWidget(parent)
    , master_(new DataGrid(masterName, this))
    , detail_(new DataGrid(detailName, this))
{
    setObjectName(name);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(master_);
    split->addWidget(detail_);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);
    // The master's current row moves with the user's pick; the detail follows it.
    connect(master_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this] { followMaster(); });
}

void MasterDetailGrid::setLink(const QString &masterKeyField, const QString &detailLinkField)
{
    keyField_ = masterKeyField;
    linkField_ = detailLinkField;
    // Until both the detail dataset is active and the link field is found, the filter rejects
    // every row.
    detail_->setRowFilter([this](int row) {
        db::DataSet *ds = detail_->dataSet();
        if (!ds || !ds->active()) return false;
        const db::Field *f = ds->findField(linkField_);
        return f && sameKey(ds->valueAt(row, f->index()), masterKey());
    });
    // Moves of the master's current record that come from code (navigation, a reopen), and a
    // reopened detail.
    for (const auto &c : links_)
        disconnect(c);
    links_.clear();
    // These connections belong to the datasets set at this moment, so setLink must be called again
    // after a view gets another dataset.
    if (db::DataSet *m = master_->dataSet()) {
        links_ << connect(m, &db::DataSet::currentChanged, this, [this] { followMaster(); })
               << connect(m, &db::DataSet::layoutReset, this, [this] { followMaster(); });
    }
    if (db::DataSet *d = detail_->dataSet())
        links_ << connect(d, &db::DataSet::layoutReset, this, [this] { followMaster(); });
    followMaster();
}

QVariant MasterDetailGrid::masterKey() const
{
    db::DataSet *ds = master_->dataSet();
    // The invalid value returned here matches no row, which leaves the detail empty when there is
    // no current master row.
    if (!ds || !ds->active() || ds->currentRow() < 0) return {};
    const db::Field *f = ds->findField(keyField_);
    return f ? ds->valueAt(ds->currentRow(), f->index()) : QVariant();
}

void MasterDetailGrid::followMaster()
{
    detail_->refilter();
}

QList<int> MasterDetailGrid::detailRowsOf(int masterRow) const
{
    // Scans the whole detail dataset instead of the filtered view, so it also works for a master
    // row that is not current.
    QList<int> rows;
    db::DataSet *m = master_->dataSet();
    db::DataSet *d = detail_->dataSet();
    if (!m || !d || !m->active() || !d->active()) return rows;
    const db::Field *key = m->findField(keyField_);
    const db::Field *link = d->findField(linkField_);
    if (!key || !link) return rows;
    const QVariant k = m->valueAt(masterRow, key->index());
    for (int r = 0; r < d->recordCount(); ++r)
        if (sameKey(d->valueAt(r, link->index()), k)) rows.append(r);
    return rows;
}

} // namespace ui
