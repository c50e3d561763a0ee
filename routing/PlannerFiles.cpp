/*
 * Holds the helpers shared by the code that writes planner files: names and folders, progress
 * display, values as text, and the opening of source queries. A writer's body is run through
 * runWriter, which does the clean-up and turns a failure into one error box, so the helpers here
 * can simply throw.
 */
#include "routing/PlannerFiles.h"

#include "db/Query.h"
#include "framework/U_FuncoesString.h"
#include "net/FailureText.h"
#include "text/CodePage.h"
#include "text/Numbers.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cmath>

using namespace Qt::StringLiterals;

namespace routing {

QString folded(QStringView value)
{
    return RemoveAcentos(value.toString(), true);
}

ProgressSteps::ProgressSteps(const PlannerProgress &progress, int count, const QString &label)
    : m_progress(progress)
{
    if (!m_progress.show) return;
    m_progress.show(-1, count, u"..."_s);
    m_progress.show(0, -1, label);
    m_last = QDateTime::currentMSecsSinceEpoch();
}

void ProgressSteps::step(int position)
{
    if (!m_progress.show) return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // At most one update in 50 ms, counted from the constructor's: a step at 20 ms is dropped and
    // one at 60 ms is shown. The last position may therefore never be displayed.
    if (now - m_last < 50) return;
    m_last = now;
    m_progress.show(position, -1, QString());
}

QString plannerFilePath(const QString &folder, const QString &prefix, text::DayCount serverDay)
{
    const QString day = text::toDate(serverDay).toString(u"dd-MM-yyyy"_s);
    const QDir dir(folder);
    const QString base = prefix + u"-"_s + day;
    QString path = dir.filePath(base + u".txt"_s);
    // Never returns the name of an existing file: after X-day.txt come X-day_1.txt and
    // X-day_2.txt.
    for (int n = 1; QFileInfo::exists(path); ++n)
        path = dir.filePath(base + u"_"_s + QString::number(n) + u".txt"_s);
    return path;
}

void createFolder(const QString &folder)
{
    if (folder.trimmed().isEmpty() || !QDir().mkpath(folder))
        throw std::runtime_error(
            (u"Não foi possível criar a pasta \""_s + folder + u"\"."_s).toStdString());
}

void savePlannerFile(const QString &path, const QString &text)
{
    const QByteArray bytes = text::toWindows1252(text);
    // QSaveFile writes to a temporary file and replaces the target in commit, so a failed write
    // leaves an earlier file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw std::runtime_error(
            net::fileFailure(net::FileAction::Write, path, errno).toStdString());
}

QString fieldText(const db::Field &field)
{
    return valueText(field.value());
}

QString valueText(const QVariant &v)
{
    if (db::isNull(v) || !v.isValid()) return {};
    if (db::isNumber(v)) {
        const double d = v.toDouble();
        // Whole numbers lose their decimals, 12.0 giving 12, while 12.5 gives 12.5 with a point in
        // any locale. Below 1e15 the conversion to qint64 is exact.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        text::FormatSettings point;
        point.decimalSeparator = u'.';
        return text::floatToStr(d, point);
    }
    return v.toString();
}

double fieldNumber(const db::Field &field)
{
    return field.isNull() ? 0 : field.asFloat();
}

void openSource(db::Query &query, int codigoEmpresa)
{
    // Closed first so that the new company takes effect; a statement without this parameter is
    // opened as it is.
    query.close();
    for (int i = 0; i < query.paramCount(); ++i)
        if (query.paramAt(i).name().compare(u"CODIGO_EMPRESA"_s, Qt::CaseInsensitive) == 0)
            query.paramAt(i).setFloat(codigoEmpresa);
    query.open();
}

void runWriter(
    const QString &what, const std::function<void()> &body, const std::function<void()> &cleanup)
{
    try {
        body();
    } catch (const ui::Abort &) {
        // An Abort passes on without a box, but the clean-up still comes first.
        cleanup();
        throw;
    } catch (const std::exception &e) {
        cleanup();
        ui::Dialogs::error(u"Não foi possível gerar o arquivo de remessa para "_s + what
            + u"! \rOcorreu o seguinte erro: "_s + QString::fromUtf8(e.what()));
        ui::silentAbort();
    }
    cleanup();
}

void recordFailed(const QString &record, const text::RecordError &e)
{
    throw text::RecordError(record + u": "_s + e.message());
}

} // namespace routing
