#include "routing/plannerfiles/PlannerFiles.h"

#include "db/Query.h"
#include "framework/U_FuncoesString.h"
#include "net/FailureText.h"
#include "text/CodePage.h"
#include "text/Numbers.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/ErrorText.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <filesystem>

#include <cmath>

using namespace Qt::StringLiterals;

namespace routing {

QString folded(QStringView value)
{
    // Trimmed again after folding: a symbol removed at an end must not leave its blank.
    const QString f = RemoveAcentos(value.toString(), true);
    qsizetype b = 0, e = f.size();
    while (b < e && f[b].unicode() <= 0x20)
        ++b;
    while (e > b && f[e - 1].unicode() <= 0x20)
        --e;
    return f.mid(b, e - b);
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
    const FileRun *run = FileRun::current();
    for (int n = 1; QFileInfo::exists(path) || (run && run->holds(path)); ++n)
        path = dir.filePath(base + u"_"_s + QString::number(n) + u".txt"_s);
    return path;
}

void createFolder(const QString &folder)
{
    if (folder.trimmed().isEmpty() || !QDir().mkpath(folder))
        throw std::runtime_error(
            (u"Não foi possível criar a pasta \""_s + folder + u"\"."_s).toStdString());
}

namespace {
FileRun *g_run = nullptr;
}

FileRun::FileRun()
    : m_previous(g_run)
{
    g_run = this;
}

FileRun::~FileRun()
{
    g_run = m_previous;
    if (m_published) return;
    for (const auto &[temporary, name] : m_files)
        QFile::remove(temporary);
}

FileRun *FileRun::current()
{
    return g_run;
}

QString FileRun::stage(const QString &path)
{
    const QString temporary = path + u".gerando"_s;
    m_files.emplace_back(temporary, path);
    return temporary;
}

bool FileRun::holds(const QString &path) const
{
    for (const auto &[temporary, name] : m_files)
        if (name == path) return true;
    return false;
}

void FileRun::publish()
{
    m_published = true;
    QStringList failed;
    for (const auto &[temporary, name] : m_files) {
        std::error_code error;
        std::filesystem::rename(QFile::encodeName(temporary).toStdString(),
            QFile::encodeName(name).toStdString(), error);
        if (error) {
            QFile::remove(temporary);
            failed << name + u": "_s
                    + net::fileFailureReason(net::FileAction::Write, name, error.value());
        }
    }
    if (!failed.isEmpty())
        throw std::runtime_error(
            (u"Não foi possível gravar o arquivo "_s + failed.join(u"; "_s)).toStdString());
}

void writeWholeFile(const QString &path, const QByteArray &bytes)
{
    if (FileRun *run = FileRun::current()) {
        QFile f(run->stage(path));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()
            || !f.flush())
            throw std::runtime_error(
                net::fileFailure(net::FileAction::Write, path, errno).toStdString());
        return;
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw std::runtime_error(
            net::fileFailure(net::FileAction::Write, path, errno).toStdString());
}

void savePlannerFile(const QString &path, const QString &text)
{
    writeWholeFile(path, text::toWindows1252(text));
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
        cleanup();
        throw;
    } catch (const std::exception &e) {
        cleanup();
        const ui::ErrorText error = ui::errorText(e);
        ui::Dialogs::error(u"Não foi possível gerar o arquivo de remessa para "_s + what
                + u"! \rOcorreu o seguinte erro: "_s + error.text,
            {}, error.detail);
        ui::silentAbort();
    }
    cleanup();
}

void recordFailed(const QString &record, const text::RecordError &e)
{
    throw text::RecordError(record + u": "_s + e.message());
}

} // namespace routing
