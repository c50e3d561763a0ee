/*
 * Keeps a query result in memory and gives it a cursor, with Field objects that read and convert
 * the cell at the cursor's row. Cells lie in one flat array, row after row, beside a bit mask per
 * row that marks cells still holding a packed reference; cell() unpacks such a cell when it is
 * first read. setContents() installs columns and rows together, and navigation, locate() and
 * editing then work on that state. Field reads pass through current() and writes through
 * setCurrent(), so both depend on where the cursor stands. A write while browsing opens an edit,
 * which moveTo() posts and cancel() undoes.
 */
#include "db/DataSet.h"

#include "db/DataSet_p.h"

#include "text/Numbers.h"

#include <QDateTime>

#include <cmath>

namespace db {

bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::SChar:
        return true;
    default:
        return false;
    }
}

namespace {

bool isDate(const QVariant &v)
{
    return v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate;
}

text::DayCount dayCountOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate) return text::fromDate(v.toDate());
    return text::fromDateTime(v.toDateTime());
}

// Always throws, so the conversions below can end with this call and need no return value after
// it.
[[noreturn]] void notA(const QString &kind, const QVariant &v)
{
    throw Error(Error::Conversion,
        QStringLiteral("\"%1\" não é um valor %2 válido.").arg(v.toString(), kind));
}

// Null counts as 0 and a date becomes its day count, which is what lets sameValue() compare dates
// with plain numbers. Text that does not parse as a number throws.
double toFloat(const QVariant &v)
{
    if (isNull(v) || !v.isValid()) return 0.0;
    if (isNumber(v)) return v.toDouble();
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? 1.0 : 0.0;
    if (isDate(v)) return dayCountOf(v);
    if (auto d = text::tryStrToFloat(v.toString())) return *d;
    notA(QStringLiteral("numérico"), v);
}

qint64 toLargeInt(const QVariant &v)
{
    if (isNull(v) || !v.isValid()) return 0;
    // Fractions are rounded with halves going away from zero: 2.5 gives 3 and -2.5 gives -3. A
    // date goes the same way, so a day count ending in .5 moves up to the next day.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float || isDate(v))
        return std::llround(toFloat(v));
    if (isNumber(v)) return v.toLongLong();
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? 1 : 0;
    bool ok = false;
    // Text must spell a whole number: "12.5" throws here, although a double of 12.5 gives 13.
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    if (!ok) notA(QStringLiteral("inteiro"), v);
    return n;
}

// The order of the tests matters: nulls first, then numbers, dates, a number against text, and
// last text against text. The first argument is the cell and the second the value sought, which
// matters for PartialKey.
bool sameValue(const QVariant &a, const QVariant &b, LocateOptions options)
{
    // A null or invalid value matches only another null or invalid one.
    if (isNull(a) || isNull(b) || !a.isValid() || !b.isValid())
        return (isNull(a) || !a.isValid()) && (isNull(b) || !b.isValid());
    if (isNumber(a) && isNumber(b)) return a.toDouble() == b.toDouble();
    if (isDate(a) || isDate(b)) {
        // A date can match a date or a numeric day count; against text the answer is false, even
        // if the text spells the same day.
        if (!(isDate(a) || isNumber(a)) || !(isDate(b) || isNumber(b))) return false;
        return toFloat(a) == toFloat(b);
    }
    if (isNumber(a) != isNumber(b)) { // "12" finds 12
        const auto other = text::tryStrToFloat(isNumber(a) ? b.toString() : a.toString());
        return other && *other == (isNumber(a) ? a : b).toDouble();
    }
    const QString x = a.toString(), y = b.toString();
    const auto cs = (options & CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // The cell must begin with the sought text: "Santos" is found by "San", but "San" is not found
    // by "Santos". Numbers have been settled above, so a sought "1" does not find the number 12.
    if (options & PartialKey) return x.startsWith(y, cs);
    return x.compare(y, cs) == 0;
}

// Names that findField remembers at most: code that builds names keeps looking them up.
constexpr qsizetype kFoundNames = 64;

} // namespace

// Field

bool Field::isNull() const
{
    const QVariant &v = m_owner->current(m_index);
    return db::isNull(v) || !v.isValid();
}

QVariant Field::value() const
{
    // An invalid cell is turned into db::null(), so callers meet a single form of null.
    return isNull() ? db::null() : m_owner->current(m_index);
}

QString Field::asString() const
{
    const QVariant &v = m_owner->current(m_index);
    if (isNull()) return {};
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return text::floatToStr(v.toDouble());
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        // The column's declared type decides, not the variant's: a QDateTime in a Date column is
        // shown without its time.
        return m_def.type == FieldType::Date ? text::dateToStr(dayCountOf(v))
                                             : text::dateTimeToStr(dayCountOf(v));
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray:
        // Latin-1 maps each byte to one character, so no byte is lost or rejected on the way to
        // text.
        return QString::fromLatin1(v.toByteArray());
    default:
        return v.toString();
    }
}

double Field::asFloat() const
{
    return toFloat(m_owner->current(m_index));
}

int Field::asInteger() const
{
    const qint64 n = asLargeInt();
    // The check is made on the 64-bit value before narrowing, so 3000000000 throws instead of
    // wrapping to a negative number.
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        notA(QStringLiteral("inteiro"), m_owner->current(m_index));
    return static_cast<int>(n);
}

qint64 Field::asLargeInt() const
{
    return toLargeInt(m_owner->current(m_index));
}

bool Field::asBoolean() const
{
    const QVariant &v = m_owner->current(m_index);
    if (isNull()) return false;
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    if (isNumber(v)) return v.toDouble() != 0;
    // Text is accepted as true/false in either case or as 1/0, with outer spaces ignored; other
    // text throws rather than counting as false.
    const QString s = v.toString().trimmed();
    if (s.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0 || s == u"1") return true;
    if (s.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0 || s == u"0") return false;
    notA(QStringLiteral("lógico"), v);
}

text::DayCount Field::asDateTime() const
{
    const QVariant &v = m_owner->current(m_index);
    if (isNull()) return 0;
    if (isDate(v)) return dayCountOf(v);
    if (isNumber(v)) return v.toDouble();
    if (auto d = text::tryStrToDateTime(v.toString())) return *d;
    notA(QStringLiteral("de data e hora"), v);
}

QByteArray Field::asBytes() const
{
    const QVariant &v = m_owner->current(m_index);
    if (isNull()) return {};
    if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
    // Cells that are not byte arrays are formatted by asString() first, so a number yields the
    // bytes of its written form.
    return asString().toUtf8();
}

void Field::setValue(const QVariant &v)
{
    m_owner->setCurrent(m_index, v);
}

void Field::setDateTime(text::DayCount v)
{
    setValue(text::toDateTime(v));
}

// DataSet

DataSet::DataSet(QObject *parent)
    : QObject(parent)
{
}

DataSet::~DataSet() = default;

// Destroys the previous Field objects, so pointers and references obtained from findField() or
// field() do not outlive this call.
void DataSet::setContents(QList<FieldDef> defs, Rows rows)
{
    m_defs = std::move(defs);
    m_fields.clear();
    // Both look-up caches depend on the old layout: m_found holds column indexes and m_last points
    // at a Field just destroyed.
    m_found.clear();
    m_last = nullptr;
    m_lastName = {};
    for (int i = 0; i < m_defs.size(); ++i)
        m_fields.emplace_back(new Field(this, m_defs[i], i));
    m_rows = std::move(rows);
    m_state = State::Browse;
    m_saved = {};
    // With no rows the cursor is -1 and both end flags are set; otherwise it starts on row 0 with
    // only m_bof set.
    m_row = isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = isEmpty();
    // Signals go out after the members are consistent, since a listener may read the data set at
    // once.
    emit layoutReset();
    emit currentChanged(m_row);
}

void DataSet::createDataSet(const QList<FieldDef> &defs)
{
    setContents(defs, {});
}

void DataSet::close()
{
    // A second close does nothing and emits no second layoutReset.
    if (m_state == State::Inactive) return;
    m_state = State::Inactive;
    m_fields.clear();
    m_found.clear();
    m_last = nullptr;
    m_lastName = {};
    m_defs.clear();
    m_rows = {};
    m_saved = {};
    m_row = -1;
    m_bof = m_eof = true;
    emit layoutReset();
}

void DataSet::requireActive() const
{
    if (!active())
        throw Error(Error::State,
            QStringLiteral(
                "A consulta está fechada: abra-a antes de ler ou alterar os seus registros."));
}

Field &DataSet::field(int index)
{
    requireActive();
    if (index < 0 || index >= fieldCount())
        throw Error(
            Error::Field, QStringLiteral("A consulta não tem campo na posição %1.").arg(index));
    return *m_fields[static_cast<size_t>(index)];
}

// Returns null for an unknown name instead of throwing, also on a closed data set, where there are
// no fields to search. Misses are not remembered.
Field *DataSet::findField(const QString &name)
{
    // A walk looks the same few names up at every row; comparing without regard to case costs
    // more than a look-up by the exact spelling, and hashing the name more than comparing it
    // with the last one looked up.
    if (m_last && name == m_lastName) return m_last;
    Field *const f = findFieldByName(name);
    if (f) {
        m_last = f;
        m_lastName = name;
    }
    return f;
}

Field *DataSet::findFieldByName(const QString &name)
{
    if (const auto found = m_found.constFind(name); found != m_found.constEnd())
        return m_fields[static_cast<size_t>(*found)].get();
    for (auto &f : m_fields) {
        if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0) {
            // The key is the spelling asked for, so "id" and "ID" take two entries for one column.
            // Once the table is full, further spellings are still found, by the scan.
            if (m_found.size() < kFoundNames) m_found.insert(name, f->index());
            return f.get();
        }
    }
    return nullptr;
}

Field &DataSet::fieldByName(const QString &name)
{
    requireActive();
    if (Field *f = findField(name)) return *f;
    throw Error(Error::Field, QStringLiteral("A consulta não tem o campo \"%1\".").arg(name));
}

const QVariant &DataSet::current(int column) const
{
    requireActive();
    static const QVariant nothing = db::null();
    // An empty data set reads as null instead of failing. The value is static because a reference
    // to it is returned.
    if (m_row < 0 || m_row >= recordCount()) return nothing;
    return cell(static_cast<size_t>(m_row), static_cast<size_t>(column));
}

// Although const, this may rewrite the cell. The reference points into the row storage, so do not
// keep it across append() or deleteRecord().
const QVariant &DataSet::cell(size_t row, size_t column) const
{
    QVariant &v = rowCells(row)[column];
    quint64 &pending = m_rows.pending[row];
    // The bound comes first because shifting a 64-bit mask by 64 or more is undefined. For column
    // 3, a mask of binary 1000 shifted right by 3 leaves 1, meaning still packed.
    if (column < detail::kPendingColumns && (pending >> column & 1)) {
        const qulonglong left = v.toULongLong();
        const FieldType type = m_defs[static_cast<qsizetype>(column)].type;
        // The packed number gives an offset and a length into the shared text buffer; QString
        // copies those characters, so the cell no longer relies on the buffer.
        if (type == FieldType::String || type == FieldType::Memo)
            v = QString(
                reinterpret_cast<const QChar *>(m_rows.texts.data() + detail::textOffset(left)),
                static_cast<qsizetype>(detail::textLength(left)));
        else
            v = detail::dateTimeOf(detail::unpacked(left));
        // Without this the next read would take the unpacked value for a packed number.
        pending &= ~(quint64(1) << column);
    }
    return v;
}

void DataSet::setCell(size_t row, size_t column, const QVariant &v)
{
    rowCells(row)[column] = v;
    // A written value is already in its final form; a bit left set would make cell() decode it as
    // a reference.
    if (column < detail::kPendingColumns) m_rows.pending[row] &= ~(quint64(1) << column);
}

void DataSet::setCurrent(int column, const QVariant &v)
{
    requireActive();
    if (m_row < 0) throw Error(Error::State, QStringLiteral("A consulta não tem registro atual."));
    // edit() must run before the write, since it copies the row that cancel() puts back. An
    // inserted row needs no copy, because cancelling removes it.
    if (m_state == State::Browse) edit();
    setCell(static_cast<size_t>(m_row), static_cast<size_t>(column), v);
    emit rowChanged(m_row);
}

// Posts an open edit or insert even when the target is the current row, but emits currentChanged
// only when the row differs.
void DataSet::moveTo(int row)
{
    if (m_state == State::Edit || m_state == State::Insert) post();
    if (row != m_row) {
        m_row = row;
        emit currentChanged(m_row);
    }
}

void DataSet::first()
{
    requireActive();
    moveTo(isEmpty() ? -1 : 0);
    m_bof = true;
    m_eof = isEmpty();
}

void DataSet::last()
{
    requireActive();
    moveTo(recordCount() - 1);
    m_eof = true;
    m_bof = isEmpty();
}

// On the last row the cursor stays and only m_eof is set. With three rows, calls from row 0 give
// 1, 2, then 2 with m_eof, so a loop until the end sees each row once.
void DataSet::next()
{
    requireActive();
    m_bof = false;
    if (m_row + 1 < recordCount())
        moveTo(m_row + 1);
    else
        m_eof = true;
}

void DataSet::prior()
{
    requireActive();
    m_eof = false;
    if (m_row > 0)
        moveTo(m_row - 1);
    else
        m_bof = true;
}

void DataSet::setRecNo(int recNo)
{
    requireActive();
    // Record numbers start at 1, so 1 means row 0; a number out of range is ignored and the cursor
    // stays.
    if (recNo < 1 || recNo > recordCount()) return;
    moveTo(recNo - 1);
    m_bof = m_eof = false;
}

// Field names are separated by semicolons and pair with the values by position, so "A;B" needs two
// values.
bool DataSet::locate(const QString &keyFields, const QVariantList &values, LocateOptions options)
{
    requireActive();
    const QStringList names = keyFields.split(u';', Qt::SkipEmptyParts);
    if (names.size() != values.size())
        throw Error(Error::Field,
            QStringLiteral("A busca na consulta tem %1 campos de chave e %2 valores.")
                .arg(names.size())
                .arg(values.size()));
    // Names are resolved before the scan, so an unknown one throws before the cursor has moved.
    std::vector<int> columns;
    for (const auto &n : names)
        columns.push_back(fieldByName(n.trimmed()).index());
    // The search starts at row 0 wherever the cursor stands, and the first match wins. A miss
    // leaves the cursor, its flags and an open edit untouched.
    for (int r = 0; r < recordCount(); ++r) {
        bool match = true;
        for (size_t k = 0; k < columns.size() && match; ++k)
            match = sameValue(cell(static_cast<size_t>(r), static_cast<size_t>(columns[k])),
                values[static_cast<qsizetype>(k)], options);
        if (match) {
            moveTo(r);
            m_bof = m_eof = false;
            return true;
        }
    }
    return false;
}

void DataSet::edit()
{
    requireActive();
    // An edit already open keeps its first copy, so cancel() returns to the values from before the
    // first change.
    if (m_state != State::Browse) return;
    if (m_row < 0) throw Error(Error::State, QStringLiteral("A consulta não tem registro atual."));
    const auto row = static_cast<size_t>(m_row);
    m_saved.cells.assign(rowCells(row), rowCells(row) + fieldCount());
    // The copied cells may still be packed, so the mask has to be saved and restored along with
    // them.
    m_saved.pending = m_rows.pending[row];
    m_state = State::Edit;
}

void DataSet::append()
{
    requireActive();
    if (m_state != State::Browse) post();
    m_rows.cells.insert(m_rows.cells.end(), static_cast<size_t>(fieldCount()), db::null());
    // The new cells are real nulls, so their mask starts clear. Cells and masks must grow
    // together, one mask per row.
    m_rows.pending.push_back(0);
    m_row = recordCount() - 1;
    m_state = State::Insert;
    m_bof = m_eof = false;
    emit rowInserted(m_row);
    emit currentChanged(m_row);
}

void DataSet::post()
{
    requireActive();
    // Changes were written straight into the row, so posting only drops the saved copy and returns
    // to Browse.
    m_saved = {};
    m_state = State::Browse;
}

void DataSet::cancel()
{
    requireActive();
    if (m_state == State::Edit) {
        const auto row = static_cast<size_t>(m_row);
        std::move(m_saved.cells.begin(), m_saved.cells.end(), rowCells(row));
        m_rows.pending[row] = m_saved.pending;
        m_state = State::Browse;
        emit rowChanged(m_row);
    } else if (m_state == State::Insert) {
        m_state = State::Browse;
        // append() left the cursor on the new last row, so this removes exactly that row: with
        // five rows before, row 5 goes and the cursor lands on row 4.
        deleteRecord();
    }
    m_saved = {};
}

void DataSet::deleteRecord()
{
    requireActive();
    if (m_row < 0) throw Error(Error::State, QStringLiteral("A consulta não tem registro atual."));
    m_state = State::Browse;
    const int removed = m_row;
    const auto width = static_cast<std::ptrdiff_t>(fieldCount());
    // With four columns, row 2 occupies cells 8 to 11.
    const auto first = m_rows.cells.begin() + removed * width;
    m_rows.cells.erase(first, first + width);
    m_rows.pending.erase(m_rows.pending.begin() + removed);
    // m_row still has its old number here, so a listener reading the current row gets the one that
    // followed, or null if the last row was removed.
    emit rowRemoved(removed);
    // Uses the count after removal: deleting row 2 of three moves to row 1, and deleting a sole
    // row gives -1.
    m_row = std::min(removed, recordCount() - 1);
    m_eof = isEmpty();
    emit currentChanged(m_row);
}

QVariant DataSet::valueAt(int row, int column) const
{
    // Out of range gives an invalid variant, not an exception, unlike setValueAt().
    if (row < 0 || row >= recordCount() || column < 0 || column >= fieldCount()) return {};
    return cell(static_cast<size_t>(row), static_cast<size_t>(column));
}

// Writes to a given row without moving the cursor or opening an edit. On a row being edited,
// cancel() will overwrite this value with the saved copy.
void DataSet::setValueAt(int row, int column, const QVariant &value)
{
    requireActive();
    if (row < 0 || row >= recordCount() || column < 0 || column >= fieldCount())
        throw Error(Error::State,
            QStringLiteral("A consulta não tem a linha %1 ou a coluna %2.").arg(row).arg(column));
    setCell(static_cast<size_t>(row), static_cast<size_t>(column), value);
    emit rowChanged(row);
}

} // namespace db
