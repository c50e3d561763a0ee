// XLSX through libxlsxwriter, in its constant-memory mode: rows go out as they are written, so a
// large grid does not sit twice in memory.

#include "office/SheetValues_p.h"
#include "office/Spreadsheet.h"

#include "net/FailureText.h"
#include "text/CNumeric.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <xlsxwriter.h>

#include <cerrno>

namespace office {
namespace {

using namespace detail;

uint8_t alignOf(Column::Align a)
{
    switch (a) {
    case Column::Align::Left:
        return LXW_ALIGN_LEFT;
    case Column::Align::Center:
        return LXW_ALIGN_CENTER;
    case Column::Align::Right:
        return LXW_ALIGN_RIGHT;
    case Column::Align::General:
        break;
    }
    return LXW_ALIGN_NONE;
}

[[noreturn]] void fail(const QString &path, lxw_error e)
{
    // The writer's own words are English: the file's failures are told as any other file's.
    const int err = errno;
    switch (e) {
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        throw Error(net::fileFailure(net::FileAction::Write, path, err).toStdString());
    case LXW_ERROR_CREATING_TMPFILE:
        throw Error(
            QStringLiteral("Não foi possível gravar o arquivo %1: a pasta temporária "
                           "%2 não aceita arquivos (%3).")
                .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(QDir::tempPath()),
                    net::fileFailureReason(
                        net::FileAction::Create, QDir::tempPath() + QStringLiteral("/x"), err))
                .toStdString());
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        throw Error(
            QStringLiteral("Não foi possível gravar o arquivo %1: memória insuficiente. Feche "
                           "outros programas e tente novamente.")
                .arg(QDir::toNativeSeparators(path))
                .toStdString());
    default:
        throw Error(QStringLiteral("Não foi possível gravar o arquivo %1: erro interno ao montar a "
                                   "planilha (código %2). Contate o suporte.")
                        .arg(QDir::toNativeSeparators(path))
                        .arg(int(e))
                        .toStdString());
    }
}

// The workbook is closed (and so written) exactly once, also when a write fails midway.
struct WorkbookCloser {
    lxw_workbook *wb;
    ~WorkbookCloser()
    {
        if (wb) workbook_close(wb);
    }
};

} // namespace

void writeXlsx(const QString &path, const Sheet &sheet)
{
    // libxlsxwriter prints numbers, widths and margins with snprintf("%.16G"), as the rows are
    // written (to its temporary file) and when the workbook is closed: "1265,34" in a cell is
    // not a number to a reader. The scope outlives the closer.
    const text::CNumericScope cNumbers;
    lxw_workbook_options options {};
    options.constant_memory = LXW_TRUE;
    const QByteArray file = QFile::encodeName(path);
    WorkbookCloser wb { workbook_new_opt(file.constData(), &options) };
    if (!wb.wb) fail(path, LXW_ERROR_MEMORY_MALLOC_FAILED);

    const QByteArray name = sheetName(sheet).toUtf8();
    lxw_worksheet *ws = workbook_add_worksheet(wb.wb, name.constData());
    if (!ws) fail(path, workbook_validate_sheet_name(wb.wb, name.constData()));

    lxw_format *bold = workbook_add_format(wb.wb);
    format_set_bold(bold);

    QList<lxw_format *> formats;
    for (int c = 0; c < sheet.columns.size(); ++c) {
        const Column &col = sheet.columns.at(c);
        lxw_format *f = workbook_add_format(wb.wb);
        const QByteArray fmt = col.numberFormat.toUtf8();
        if (!fmt.isEmpty()) format_set_num_format(f, fmt.constData());
        format_set_align(f, alignOf(col.align));
        formats.append(f);
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), columnWidth(sheet, c), nullptr);
    }
    // Dates without a column format still have to look like dates.
    lxw_format *dateFormat = workbook_add_format(wb.wb);
    format_set_num_format(dateFormat, kDefaultDateFormat);

    for (int c = 0; c < sheet.columns.size(); ++c) {
        const QByteArray caption = sheet.columns.at(c).caption.toUtf8();
        if (lxw_error e = worksheet_write_string(
                ws, 0, lxw_col_t(c), caption.constData(), sheet.boldHeader ? bold : nullptr))
            fail(path, e);
    }
    for (qsizetype r = 0; r < sheet.rows.size(); ++r) {
        const QVariantList &row = sheet.rows.at(r);
        const auto xr = lxw_row_t(r + 1);
        for (int c = 0; c < sheet.columns.size() && c < row.size(); ++c) {
            const QVariant &v = row.at(c);
            lxw_format *f = formats.at(c);
            lxw_error e = LXW_NO_ERROR;
            switch (kindOf(v)) {
            case CellKind::Empty:
                break;
            case CellKind::Number:
                e = worksheet_write_number(ws, xr, lxw_col_t(c), numberOf(v), f);
                break;
            case CellKind::Date:
                e = worksheet_write_number(ws, xr, lxw_col_t(c), numberOf(v),
                    sheet.columns.at(c).numberFormat.isEmpty() ? dateFormat : f);
                break;
            case CellKind::Text: {
                const QByteArray t = textOf(v).toUtf8();
                e = worksheet_write_string(ws, xr, lxw_col_t(c), t.constData(), f);
                break;
            }
            }
            if (e != LXW_NO_ERROR) fail(path, e);
        }
    }
    lxw_workbook *done = wb.wb;
    wb.wb = nullptr;
    if (lxw_error e = workbook_close(done)) fail(path, e);
}

} // namespace office
