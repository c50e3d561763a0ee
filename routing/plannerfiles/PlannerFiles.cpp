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

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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
    // The bar and the label at once: every showing repaints them.
    m_progress.show(0, count, label);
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
    FileRun *run = FileRun::current();
    for (int n = 0;; ++n) {
        const QString path = dir.filePath(
            n == 0 ? base + u".txt"_s : base + u"_"_s + QString::number(n) + u".txt"_s);
        if (run ? run->claim(path)
                : !QFileInfo::exists(path) && !QFileInfo::exists(path + u".gerando"_s))
            return path;
    }
}

namespace {

// What a clerk does when the export folder is missing or may not be written.
QString withFolderAdvice(const QString &failure, int err)
{
    if (err != ENOENT && err != ENOTDIR && err != EACCES && err != EPERM && err != EROFS)
        return failure;
    return failure
        + u" Confira a pasta em \"Caminho Arquivo Exportação\" nos Parâmetros Venda, aba "
          u"\"Roteirização\", ou peça ao administrador do sistema permissão de gravação nela."_s;
}

} // namespace

void createFolder(const QString &folder)
{
    if (folder.trimmed().isEmpty())
        throw std::runtime_error("A pasta de gravação dos arquivos não está configurada: "
                                 "configure o \"Caminho Arquivo Exportação\" nos Parâmetros "
                                 "Venda, aba \"Roteirização\".");
    errno = 0;
    if (!QDir().mkpath(folder)) {
        const int err = errno;
        throw std::runtime_error(withFolderAdvice(
            u"Não foi possível criar a pasta %1: %2."_s.arg(QDir::toNativeSeparators(folder),
                net::fileFailureReason(
                    net::FileAction::Create, QDir(folder).filePath(u"x"_s), err)),
            err)
                                     .toStdString());
    }
}

namespace {

FileRun *g_run = nullptr;

// Renames `from` to `to` only when no file is named `to`, atomically; 0 or the errno.
int renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray f = QFile::encodeName(from), t = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
    // A file system without it (some network shares): the name is claimed empty, create-
    // exclusive, and the content moved over the claim.
    const int claim = ::open(t.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (claim < 0) return errno;
    ::close(claim);
    if (::rename(f.constData(), t.constData()) == 0) return 0;
    const int error = errno;
    ::unlink(t.constData());
    return error;
}

int renameOver(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0
        ? 0
        : errno;
}

// Flushes a file (or a folder's names) to the disk; 0 or the errno. close() is checked too: a
// network share may report a write it could not make only there.
int syncPath(const QString &path, bool folder = false)
{
    const int fd = ::open(
        QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0) return errno;
    int error = ::fsync(fd) == 0 ? 0 : errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

// A folder whose names cannot be flushed (some shares refuse it) is flushed by its server.
void syncFolder(const QString &folder)
{
    syncPath(folder, true);
}

bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= n;
    }
    return true;
}

[[noreturn]] void failWriting(const QString &path, int error)
{
    throw std::runtime_error(net::fileFailure(net::FileAction::Write, path, error).toStdString());
}

constexpr auto kListPattern = u".gerar_*.lista";

} // namespace

FileRun::FileRun()
    : m_previous(g_run)
{
    g_run = this;
}

FileRun::~FileRun()
{
    g_run = m_previous;
    if (!m_published)
        for (const File &f : m_files)
            QFile::remove(f.temporary);
    dropList();
}

// The list is made under another name and locked before it takes its own, so that no one finds
// it unlocked while the run lives.
void FileRun::note(const QString &folder, const QString &line)
{
    if (m_listFd < 0) {
        const QString base = QDir(folder).filePath(
            u".gerar_%1_%2"_s.arg(QDateTime::currentMSecsSinceEpoch()).arg(qint64(::getpid())));
        const QByteArray made = QFile::encodeName(base + u".tmp"_s);
        const int fd = ::open(made.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) failWriting(base + u".lista"_s, errno);
        if (::flock(fd, LOCK_EX) != 0
            || ::rename(made.constData(), QFile::encodeName(base + u".lista"_s).constData()) != 0) {
            const int error = errno;
            ::unlink(made.constData());
            ::close(fd);
            failWriting(base + u".lista"_s, error);
        }
        m_list = base + u".lista"_s;
        m_listFd = fd;
    }
    const QByteArray bytes = (line + u'\n').toUtf8();
    if (!writeAll(m_listFd, bytes.constData(), bytes.size())) failWriting(m_list, errno);
}

// Unlinked before it is closed: never left unlocked under its name.
void FileRun::dropList()
{
    if (m_listFd < 0) return;
    ::unlink(QFile::encodeName(m_list).constData());
    ::close(m_listFd);
    m_listFd = -1;
}

void FileRun::syncFiles()
{
    if (m_synced) return;
    for (const File &f : m_files)
        if (const int error = syncPath(f.temporary)) failWriting(f.name, error);
    m_synced = true;
}

void FileRun::prepareCommit(const QString &recorded)
{
    syncFiles();
    if (m_listFd < 0) return; // no file staged
    note(QString(), u"N "_s + recorded);
    if (::fsync(m_listFd) != 0) failWriting(m_list, errno);
    syncFolder(QFileInfo(m_list).absolutePath());
}

FileRun *FileRun::current()
{
    return g_run;
}

const FileRun::File *FileRun::find(const QString &path) const
{
    for (const File &f : m_files)
        if (f.name == path) return &f;
    return nullptr;
}

bool FileRun::claim(const QString &path, Existing existing)
{
    if (find(path)) return true;
    const bool keep = existing == Existing::Keep;
    if (keep && QFileInfo::exists(path)) return false;
    const QString temporary = path + u".gerando"_s;
    const int fd = ::open(
        QFile::encodeName(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST) return false; // another run is writing it
        const int err = errno;
        throw std::runtime_error(
            withFolderAdvice(net::fileFailure(net::FileAction::Write, path, err), err)
                .toStdString());
    }
    ::close(fd);
    // A run that published the name between the test above and the claim took it first.
    if (keep && QFileInfo::exists(path)) {
        QFile::remove(temporary);
        return false;
    }
    m_files.push_back({ temporary, path, existing });
    try {
        note(QFileInfo(path).absolutePath(),
            (keep ? u"K "_s : u"R "_s)
                + QFileInfo(m_list.isEmpty() ? path : m_list).absoluteDir().relativeFilePath(path));
    } catch (...) {
        QFile::remove(temporary);
        m_files.pop_back();
        throw;
    }
    return true;
}

QString FileRun::stage(const QString &path, Existing existing)
{
    if (!claim(path, existing))
        throw std::runtime_error(
            (u"Não foi possível gravar o arquivo "_s + QDir::toNativeSeparators(path)
                + u": já existe um arquivo com esse nome, ou outra estação o está gerando agora. "
                  u"Gere os arquivos novamente."_s)
                .toStdString());
    return find(path)->temporary;
}

void FileRun::publish()
{
    // A file the disk did not take whole never takes its name.
    syncFiles();
    m_published = true;
    QStringList failed;
    for (const File &f : m_files) {
        const int error = f.existing == Existing::Replace ? renameOver(f.temporary, f.name)
                                                          : renameNoReplace(f.temporary, f.name);
        if (error == 0) continue;
        const QString reason = error == EEXIST
            ? u"outro programa gravou um arquivo com esse nome enquanto ele era gerado"_s
            : net::fileFailureReason(net::FileAction::Write, f.name, error);
        failed << u"o arquivo %1 não recebeu o seu nome (%2); o seu conteúdo ficou em %3"_s.arg(
            QDir::toNativeSeparators(f.name), reason, QDir::toNativeSeparators(f.temporary));
    }
    QStringList folders;
    for (const File &f : m_files)
        if (const QString folder = QFileInfo(f.name).absolutePath(); !folders.contains(folder))
            folders << folder;
    for (const QString &folder : folders)
        syncFolder(folder);
    dropList();
    if (!failed.isEmpty())
        throw std::runtime_error((u"Não foi possível gravar os arquivos com os seus nomes: "_s
            + failed.join(u"; "_s) + u"."_s)
                                     .toStdString());
}

void writeStaged(const QString &path, FileRun::Existing existing,
    const std::function<void(const QString &written)> &write)
{
    // Outside a Gerar run (the initial loads) the file is published at once.
    std::optional<FileRun> alone;
    FileRun *run = FileRun::current();
    if (!run) run = &alone.emplace();
    write(run->stage(path, existing));
    if (alone) alone->publish();
}

void writeWholeFile(const QString &path, const QByteArray &bytes)
{
    writeStaged(path, FileRun::Existing::Keep, [&](const QString &written) {
        const int fd
            = ::open(QFile::encodeName(written).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0) failWriting(path, errno);
        const bool wrote = writeAll(fd, bytes.constData(), bytes.size());
        const int error = errno;
        if (::close(fd) != 0 && wrote) failWriting(path, errno);
        if (!wrote) failWriting(path, error);
    });
}

QStringList publishStagedFiles(
    const QString &folder, const std::function<bool(const QString &recorded)> &recorded)
{
    QStringList published;
    const QDir dir(folder);
    if (folder.trimmed().isEmpty() || !dir.exists()) return published;
    for (const QString &entry :
        dir.entryList({ QString::fromUtf16(kListPattern) }, QDir::Files | QDir::Hidden)) {
        const QString list = dir.filePath(entry);
        const int fd = ::open(QFile::encodeName(list).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) { // a run still going
            ::close(fd);
            continue;
        }
        QByteArray bytes;
        char buffer[4096];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, n);
        QString name;
        QList<std::pair<QString, FileRun::Existing>> files;
        for (const QByteArray &raw : bytes.split('\n')) {
            const QString line = QString::fromUtf8(raw);
            if (line.startsWith(u"N "_s)) name = line.mid(2);
            if (line.startsWith(u"K "_s) || line.startsWith(u"R "_s))
                files.append({ QDir::cleanPath(dir.filePath(line.mid(2))),
                    line[0] == u'R' ? FileRun::Existing::Replace : FileRun::Existing::Keep });
        }
        bool committed = false;
        try {
            committed = !name.isEmpty() && recorded(name);
        } catch (...) {
            ::close(fd);
            throw;
        }
        for (const auto &[final, existing] : files) {
            const QString temporary = final + u".gerando"_s;
            if (!QFileInfo::exists(temporary)) continue;
            if (!committed)
                QFile::remove(temporary);
            else if ((existing == FileRun::Existing::Replace ? renameOver(temporary, final)
                                                             : renameNoReplace(temporary, final))
                == 0)
                published << final;
        }
        if (committed) syncFolder(folder);
        ::unlink(QFile::encodeName(list).constData());
        ::close(fd);
    }
    return published;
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
            query.paramAt(i).setInteger(codigoEmpresa);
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
