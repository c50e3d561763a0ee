#pragma once
// A cached dataset: all rows in memory, a current record, navigation, Locate by key, and edits
// that change only the memory copy (nothing is ever written back to the database). Query fills
// one from a statement; a dataset made from field definitions (createDataSet) is an in-memory
// table.
//
// Values are QVariants: QString (String, Memo), int (Integer), qlonglong (LargeInt), double
// (Float), bool (Boolean), QDateTime (Date, DateTime; local, no zone), QByteArray (Blob), and
// db::null() for SQL NULL. A query leaves a date in its cell as the driver gave it and the
// dataset makes its QDateTime when it is first read, so reading a value may change the cell:
// a dataset is read from one thread at a time.

#include "db/DbError.h"
#include "db/DbVariant.h"

#include "text/DateTime.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace db {

enum class FieldType {
    Unknown,
    String,
    Integer,
    LargeInt,
    Float,
    Boolean,
    Date,
    DateTime,
    Memo,
    Blob
};

struct FieldDef {
    QString name;
    FieldType type = FieldType::String;
    int size = 0; // characters for String, 0 when not known
};

class DataSet;

// A column of a dataset, read and written at the dataset's current record. Owned by the dataset
// and valid until it is closed or given other fields.
class Field {
public:
    const QString &fieldName() const { return m_def.name; }
    FieldType dataType() const { return m_def.type; }
    int size() const { return m_def.size; }
    int index() const { return m_index; }

    bool isNull() const;
    QVariant value() const; // db::null() for NULL

    // Typed reads. NULL reads as "", 0, false or day 0. Throws Error(Conversion) for a value
    // that cannot be read as the type (a text that is not a number, say). Numbers become text
    // with the process's format settings.
    QString asString() const;
    double asFloat() const;
    int asInteger() const; // a Float is rounded
    qint64 asLargeInt() const;
    bool asBoolean() const;
    text::DayCount asDateTime() const; // a Date or DateTime as a day count
    QByteArray asBytes() const;

    // Writes into the current record of the dataset (memory only).
    void setValue(const QVariant &v);
    void setNull() { setValue(db::null()); }
    void setString(const QString &v) { setValue(v); }
    void setFloat(double v) { setValue(v); }
    void setInteger(int v) { setValue(v); }
    void setBoolean(bool v) { setValue(v); }
    void setDateTime(text::DayCount v);

private:
    friend class DataSet;
    Field(DataSet *owner, FieldDef def, int index)
        : m_owner(owner)
        , m_def(std::move(def))
        , m_index(index)
    {
    }
    DataSet *m_owner;
    FieldDef m_def;
    int m_index;
};

enum LocateOption { CaseInsensitive = 1, PartialKey = 2 };
using LocateOptions = int;

class DataSet : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };

    // Rows as a query hands them over: the cells of every row in one array, row after row (no
    // allocation of a row's own). A query may leave a date or a text in a cell as the driver
    // gave it, the cell's bit set in its row's `pending`, for the dataset to make when the cell
    // is first read (DataSet_p.h); such a text's characters are in `texts`.
    struct Rows {
        std::vector<QVariant> cells;
        std::vector<quint64> pending; // one a row
        std::vector<char16_t> texts;
    };

    explicit DataSet(QObject *parent = nullptr);
    ~DataSet() override;

    bool active() const { return m_state != State::Inactive; }
    State state() const { return m_state; }

    // An in-memory table with these fields and no rows.
    void createDataSet(const QList<FieldDef> &defs);
    // Drops rows and fields.
    virtual void close();

    const QList<FieldDef> &fieldDefs() const { return m_defs; }
    int fieldCount() const { return static_cast<int>(m_fields.size()); }
    Field &field(int index);
    Field *findField(const QString &name);   // names compare without regard to case
    Field &fieldByName(const QString &name); // throws Error(Field) for an unknown name

    // Navigation. recNo counts from 1 (0 when there is no row).
    void first();
    void last();
    void next();  // past the last row sets eof
    void prior(); // before the first row sets bof
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const { return m_rows.pending.empty(); }
    int recordCount() const { return static_cast<int>(m_rows.pending.size()); }
    int recNo() const { return m_row + 1; }
    void setRecNo(int recNo);

    // Moves to the first row whose key fields ("A;B") equal the values; false leaves the
    // current record where it was. Numbers compare as numbers, dates as dates, texts as texts
    // (optionally ignoring case, optionally as prefixes).
    bool locate(const QString &keyFields, const QVariantList &values, LocateOptions options = 0);
    bool locate(const QString &keyField, const QVariant &value, LocateOptions options = 0)
    {
        return locate(keyField, QVariantList { value }, options);
    }

    // Edits of the memory copy. Setting a field in Browse state edits the current row at once.
    void edit();
    void append(); // a new row of NULLs at the end, made current
    void post();
    void cancel(); // undoes the pending edit or drops the appended row
    void deleteRecord();

    // Row-and-column access for views; rows count from 0.
    int currentRow() const { return m_row; }
    QVariant valueAt(int row, int column) const;
    void setValueAt(int row, int column, const QVariant &value);

signals:
    void layoutReset();       // opened, closed or refilled
    void rowChanged(int row); // a value of the row changed
    void rowInserted(int row);
    void rowRemoved(int row);
    void currentChanged(int row);

protected:
    void setContents(QList<FieldDef> defs, Rows rows);
    void requireActive() const;
    // Lets go of a statement held on the connection (a prepared query's); the database calls
    // it before the connection goes or changes.
    virtual void dropStatement() { }
    friend class Database;

private:
    friend class Field;
    const QVariant &current(int column) const;
    const QVariant &cell(size_t row, size_t column) const; // made, when a query left it pending
    void setCell(size_t row, size_t column, const QVariant &v);
    void setCurrent(int column, const QVariant &v);
    void moveTo(int row);

    State m_state = State::Inactive;
    QList<FieldDef> m_defs;
    std::vector<std::unique_ptr<Field>> m_fields;
    Field *findFieldByName(const QString &name);
    QHash<QString, int> m_found; // names looked up, as spelled: their field's index
    Field *m_last = nullptr;     // the last name found, as spelled
    QString m_lastName;
    // Mutable: a cell a query left as the driver gave it is made into its value when first read.
    mutable Rows m_rows;
    int m_row = -1;
    bool m_eof = true;
    bool m_bof = true;
    struct SavedRow {
        std::vector<QVariant> cells;
        quint64 pending = 0;
    };
    SavedRow m_saved; // the row before edit()
    QVariant *rowCells(size_t row) const
    {
        return m_rows.cells.data() + row * static_cast<size_t>(m_defs.size());
    }
};

} // namespace db
