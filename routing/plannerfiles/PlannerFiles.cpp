#include "routing/plannerfiles/PlannerFiles.h"

#include "db/Query.h"
#include "framework/LibrarySettings.h"
#include "framework/U_FuncoesString.h"
#include "net/FailureText.h"
#include "text/CodePage.h"
#include "text/Numbers.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/ErrorText.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QSysInfo>
#include <QUuid>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

QString rejectedName(const QString &name, const QString &temporary, int error)
{
    const QString reason = error == EEXIST
        ? u"outro programa gravou um arquivo com esse nome enquanto ele era gerado"_s
        : net::fileFailureReason(net::FileAction::Write, name, error);
    return u"o arquivo %1 não recebeu o seu nome (%2); o seu conteúdo ficou em %3"_s.arg(
        QDir::toNativeSeparators(name), reason, QDir::toNativeSeparators(temporary));
}

QByteArray jsonLine(const QJsonObject &line)
{
    return QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
}

QString firstLine(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readLine()).trimmed() : QString();
}

// When a process started, in clock ticks after the boot; empty when there is none (or it has
// ended and waits to be reaped).
QString processStart(qint64 pid)
{
    QFile f(u"/proc/%1/stat"_s.arg(pid));
    if (pid <= 0 || !f.open(QIODevice::ReadOnly)) return {};
    const QByteArray stat = f.readAll();
    // The fields after the command's name, which may hold blanks and brackets: its state first,
    // its start the 20th.
    const qsizetype name = stat.lastIndexOf(')');
    const QList<QByteArray> fields
        = name < 0 ? QList<QByteArray> {} : stat.mid(name + 2).split(' ');
    if (fields.size() < 20 || fields[0] == "Z" || fields[0] == "X") return {};
    return QString::fromLatin1(fields[19]);
}

// A station file's id may hold this much at most.
constexpr qsizetype kStationIdLength = 128;

// What a station file holds: its id, kept as it is written; or why it cannot be used.
struct StationFile {
    bool exists = false;
    QString id, refused;
};

StationFile readStationFile(const QString &path)
{
    StationFile f;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) return f;
    f.exists = true;
    if (fd < 0) {
        f.refused = net::fileFailureReason(net::FileAction::Read, path, errno);
        return f;
    }
    // Room for the longest id in UTF-8 and its line's end, and one byte more.
    char buffer[4 * kStationIdLength + 3];
    qsizetype size = 0;
    while (size < qsizetype(sizeof buffer)) {
        const ssize_t n = ::read(fd, buffer + size, sizeof buffer - size_t(size));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        size += n;
    }
    ::close(fd);
    QByteArray bytes(buffer, size);
    const bool whole = size < qsizetype(sizeof buffer);
    if (bytes.endsWith('\n')) bytes.chop(1);
    if (bytes.endsWith('\r')) bytes.chop(1);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString id = QString(utf8(bytes)).trimmed();
    if (id.isEmpty())
        f.refused = u"está vazio"_s;
    else if (utf8.hasError())
        f.refused = u"não é um texto em UTF-8"_s;
    else if (id.contains(u'\n') || id.contains(u'\r'))
        f.refused = u"tem mais de uma linha"_s;
    else if (!whole || id.size() > kStationIdLength)
        f.refused = u"tem mais de %1 caracteres"_s.arg(kStationIdLength);
    else if (std::any_of(id.begin(), id.end(),
                 [](QChar c) { return c.category() == QChar::Other_Control; }))
        f.refused = u"tem caracteres de controle"_s;
    else
        f.id = id;
    return f;
}

// Makes a random id for a station whose machine has none, kept in `path` (never over a file
// there); empty when it cannot be made there.
QString makeStationFile(const QString &path)
{
    const QByteArray made = QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + '\n';
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return {};
    const QString temporary = path + u".nova"_s;
    QFile f(temporary);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(made) != made.size()
        || !f.flush()) {
        f.remove();
        return {};
    }
    f.close();
    // Another process of the station may have made it first: that one is kept.
    renameNoReplace(temporary, path);
    QFile::remove(temporary);
    return readStationFile(path).id;
}

} // namespace

StationId stationId(
    const QStringList &machineIdFiles, const QStringList &stores, const QString &hostName)
{
    StationId station;
    QString machine;
    for (const QString &f : machineIdFiles)
        if (machine.isEmpty()) machine = firstLine(f);
    // A station file IT made (or one made before on a machine without a machine id) tells
    // apart stations cloned with one machine id; one that cannot be used is left for IT to mend.
    QString kept;
    for (const QString &path : stores) {
        const StationFile f = readStationFile(path);
        if (!f.refused.isEmpty() && station.refused.isEmpty())
            station.refused
                = u"O arquivo de identificação desta estação, %1, não pode ser usado "
                  u"(%2) e foi deixado como está: as gerações de arquivos desta "
                  u"estação são identificadas sem ele. Peça ao administrador do "
                  u"sistema que o corrija: uma só linha, de até %3 caracteres, sem "
                  u"caracteres de controle."_s.arg(QDir::toNativeSeparators(path), f.refused)
                      .arg(kStationIdLength);
        if (!f.id.isEmpty()) {
            kept = f.id;
            break;
        }
    }
    // Without a machine id (containers, minimal images) the station keeps an id of its own, in
    // the first store where none was refused that takes it.
    if (machine.isEmpty() && kept.isEmpty())
        for (const QString &path : stores)
            if (kept.isEmpty() && !readStationFile(path).exists) kept = makeStationFile(path);
    QStringList parts;
    if (!machine.isEmpty()) parts << machine;
    if (!kept.isEmpty()) parts << kept;
    if (parts.isEmpty()) parts << firstLine(u"/proc/sys/kernel/random/boot_id"_s);
    // The host name keeps apart two stations cloned from one image.
    station.id = parts.join(u'/') + u'/' + hostName;
    return station;
}

const StationId &stationId()
{
    static const StationId id = stationId({ u"/etc/machine-id"_s, u"/var/lib/dbus/machine-id"_s },
        { QFileInfo(LibrarySettings::filePath()).absolutePath() + u"/R40718_KP63925.estacao"_s,
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                + u"/R40718_KP63925/estacao"_s },
        QSysInfo::machineHostName());
    return id;
}

namespace {

// When this boot began, in seconds since the epoch.
qint64 bootTime()
{
    struct timespec up { };
    ::clock_gettime(CLOCK_BOOTTIME, &up);
    return QDateTime::currentSecsSinceEpoch() - qint64(up.tv_sec);
}

// Who this process is in its lists, and when this boot began.
struct Me : RunOwner {
    qint64 booted = 0;
};

const Me &thisProcess()
{
    static const Me me = [] {
        Me o;
        o.boot = firstLine(u"/proc/sys/kernel/random/boot_id"_s);
        o.machine = stationId().id;
        o.station = QSysInfo::machineHostName();
        o.pid = ::getpid();
        o.start = processStart(o.pid);
        o.booted = bootTime();
        return o;
    }();
    return me;
}

QJsonObject ownerLine(const RunOwner &o)
{
    return { { u"run"_s,
        QJsonObject { { u"machine"_s, o.machine }, { u"boot"_s, o.boot },
            { u"station"_s, o.station }, { u"pid"_s, QString::number(o.pid) },
            { u"start"_s, o.start } } } };
}

// Which file a descriptor is: its device, inode and (where the file system keeps it) birth, as
// text; its size and whether it is a plain file.
struct FileStat {
    QString dev, ino, birth;
    qint64 size = 0;
    bool regular = false;
    // Which file it is within one boot, as a run keeps it between its commit and its names.
    QString key() const { return dev + u'/' + ino; }
    QJsonObject id() const
    {
        return { { u"dev"_s, dev }, { u"ino"_s, ino }, { u"birth"_s, birth } };
    }
};

std::optional<FileStat> statOf(int fd)
{
    struct statx s { };
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_INO | STATX_SIZE | STATX_BTIME, &s) != 0)
        return std::nullopt;
    FileStat f;
    f.dev = u"%1:%2"_s.arg(s.stx_dev_major).arg(s.stx_dev_minor);
    f.ino = QString::number(s.stx_ino);
    if (s.stx_mask & STATX_BTIME)
        f.birth = u"%1.%2"_s.arg(s.stx_btime.tv_sec).arg(s.stx_btime.tv_nsec);
    f.size = qint64(s.stx_size);
    f.regular = S_ISREG(s.stx_mode);
    return f;
}

// Whether the file now under a staged name is the one recorded. A device number holds within a
// boot only (a share's is its mount's); a birth is compared where both are known.
bool sameFile(const FileStat &now, const QJsonObject &recorded, bool sameBoot)
{
    const QString birth = recorded.value(u"birth"_s).toString();
    return now.ino == recorded.value(u"ino"_s).toString()
        && (!sameBoot || now.dev == recorded.value(u"dev"_s).toString())
        && (birth.isEmpty() || now.birth.isEmpty() || now.birth == birth);
}

// The digest of what a descriptor's file holds; empty when it cannot be read.
QString digestOf(int fd)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    char buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return {};
        if (n == 0) break;
        hash.addData(QByteArrayView(buffer, n));
        at += n;
    }
    return QString::fromLatin1(hash.result().toHex());
}

// The file of a staged name, opened without following a link; -1 when it is none.
int openStaged(const QString &temporary)
{
    return ::open(QFile::encodeName(temporary).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
}

// Which file a name holds, the name not followed when it is a link; nullopt when it holds none.
std::optional<FileStat> statOfStaged(const QString &name)
{
    const int fd = openStaged(name);
    if (fd < 0) return std::nullopt;
    const std::optional<FileStat> s = statOf(fd);
    ::close(fd);
    return s;
}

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

// A folder's list is made under another name, with its owner, and locked before it takes its
// own, so that no one finds it unlocked or without its owner while the run lives. 0 or the errno.
int FileRun::makeList(const QString &folder)
{
    if (std::any_of(
            m_lists.begin(), m_lists.end(), [&](const List &l) { return l.folder == folder; }))
        return 0;
    const QString base = QDir(folder).filePath(
        u".gerar_%1_%2"_s.arg(QDateTime::currentMSecsSinceEpoch()).arg(qint64(::getpid())));
    const QByteArray made = QFile::encodeName(base + u".tmp"_s);
    const int fd = ::open(made.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    const QByteArray owner = jsonLine(ownerLine(thisProcess()));
    if (::flock(fd, LOCK_EX) != 0 || !writeAll(fd, owner.constData(), owner.size())
        || ::rename(made.constData(), QFile::encodeName(base + u".lista"_s).constData()) != 0) {
        const int error = errno;
        ::unlink(made.constData());
        ::close(fd);
        return error;
    }
    m_lists.push_back({ folder, base + u".lista"_s, fd });
    return 0;
}

void FileRun::note(const QString &folder, const QByteArray &line)
{
    if (const int error = makeList(folder))
        failWriting(QDir(folder).filePath(u".gerar.lista"_s), error);
    const auto list = std::find_if(
        m_lists.begin(), m_lists.end(), [&](const List &l) { return l.folder == folder; });
    if (!writeAll(list->fd, line.constData(), line.size())) failWriting(list->path, errno);
}

// Unlinked before they are closed: never left unlocked under their names, but for a committed
// run's kept for the next opening (publish()), whose mark tells it is through.
void FileRun::dropList(bool keep)
{
    // A list kept says that its run committed: whatever its mark tells, its files are to be
    // published.
    const QByteArray committed = jsonLine({ { u"committed"_s, true } });
    for (const List &l : m_lists) {
        if (!keep)
            ::unlink(QFile::encodeName(l.path).constData());
        else if (writeAll(l.fd, committed.constData(), committed.size()))
            ::fsync(l.fd);
        ::close(l.fd);
    }
    m_lists.clear();
}

void FileRun::syncFiles()
{
    if (m_synced) return;
    for (const File &f : m_files)
        if (const int error = syncPath(f.temporary)) failWriting(f.name, error);
    m_synced = true;
}

void FileRun::written(const QString &path)
{
    const File *f = find(path);
    if (!f || m_lists.empty()) return;
    // None there: the flush before the commit says why.
    if (const std::optional<FileStat> now = statOfStaged(f->temporary))
        note(QFileInfo(path).absolutePath(),
            jsonLine({ { u"staged"_s, QFileInfo(path).fileName() }, { u"id"_s, now->id() } }));
}

void FileRun::prepareCommit(const QString &mark)
{
    syncFiles();
    if (m_lists.empty()) return; // no file staged
    // What each file holds now, so that a recovery publishes it only while it is still that.
    for (File &f : m_files) {
        const int fd = openStaged(f.temporary);
        if (fd < 0) failWriting(f.name, errno);
        const std::optional<FileStat> now = statOf(fd);
        const QString digest = now ? digestOf(fd) : QString();
        const int error = errno;
        ::close(fd);
        if (!now || digest.isEmpty()) failWriting(f.name, error);
        f.id = now->key();
        f.size = now->size;
        f.birth = now->birth;
        f.digest = digest;
        note(QFileInfo(f.name).absolutePath(),
            jsonLine({ { u"flushed"_s, QFileInfo(f.name).fileName() }, { u"id"_s, now->id() },
                { u"size"_s, QString::number(now->size) }, { u"sha256"_s, digest } }));
    }
    const QByteArray line = jsonLine({ { u"mark"_s, mark } });
    for (const List &l : m_lists) {
        if (!writeAll(l.fd, line.constData(), line.size())) failWriting(l.path, errno);
        if (::fsync(l.fd) != 0) failWriting(l.path, errno);
        syncFolder(l.folder);
    }
    m_marked = true;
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
    // On the list before the file is made: a run killed between the two leaves no file that no
    // list names. A folder that refuses the list refuses the file.
    if (const int err = makeList(QFileInfo(path).absolutePath()))
        throw std::runtime_error(
            withFolderAdvice(net::fileFailure(net::FileAction::Write, path, err), err)
                .toStdString());
    note(QFileInfo(path).absolutePath(),
        jsonLine({ { u"claiming"_s, QFileInfo(path).fileName() } }));
    const int fd = ::open(
        QFile::encodeName(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST) return false; // another run is writing it
        const int err = errno;
        throw std::runtime_error(
            withFolderAdvice(net::fileFailure(net::FileAction::Write, path, err), err)
                .toStdString());
    }
    const std::optional<FileStat> made = statOf(fd);
    ::close(fd);
    // A run that published the name between the test above and the claim took it first.
    if (keep && QFileInfo::exists(path)) {
        QFile::remove(temporary);
        return false;
    }
    m_files.push_back({ temporary, path, existing, {}, 0, {}, {} });
    try {
        note(QFileInfo(path).absolutePath(),
            jsonLine({ { u"claim"_s, QFileInfo(path).fileName() }, { u"replace"_s, !keep },
                { u"id"_s, made ? made->id() : QJsonObject {} } }));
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

bool FileRun::stillFlushed(const File &f) const
{
    const int fd = openStaged(f.temporary);
    // None there: another station's recovery may have named it (publish() checks that name).
    if (fd < 0) return errno == ENOENT;
    const std::optional<FileStat> now = statOf(fd);
    // An inode number may be given again at once to a file made after one removed: its birth
    // tells them apart where the file system keeps it (to its clock's tick), its digest always.
    const bool same = now && now->regular && now->key() == f.id && now->birth == f.birth
        && now->size == f.size && digestOf(fd) == f.digest;
    ::close(fd);
    return same;
}

void FileRun::publish()
{
    // A file the disk did not take whole never takes its name.
    syncFiles();
    m_published = true;
    QStringList failed;
    for (const File &f : m_files) {
        // What the recovery checks: the staged name still holds the file flushed before the
        // commit, with what it held then.
        if (!f.id.isEmpty() && !stillFlushed(f)) {
            failed << u"o arquivo %1 foi alterado depois de gravado e não recebeu o seu nome; "
                      u"ficou como está"_s.arg(QDir::toNativeSeparators(f.temporary));
            continue;
        }
        int error = f.existing == Existing::Replace ? renameOver(f.temporary, f.name)
                                                    : renameNoReplace(f.temporary, f.name);
        // Another station's recovery, which saw the run's commit, may have named it already.
        if (error == ENOENT && !f.id.isEmpty()) {
            const std::optional<FileStat> there = statOfStaged(f.name);
            if (there && there->key() == f.id) error = 0;
        }
        if (error != 0) failed << rejectedName(f.name, f.temporary, error);
    }
    QStringList folders;
    for (const File &f : m_files)
        if (const QString folder = QFileInfo(f.name).absolutePath(); !folders.contains(folder))
            folders << folder;
    for (const QString &folder : folders)
        syncFolder(folder);
    // A committed run's file left under its temporary name keeps the list: the next opening
    // tries its name again, and says it.
    dropList(m_marked && !failed.isEmpty());
    if (!failed.isEmpty())
        throw PublishFailure(u"Não foi possível gravar os arquivos com os seus nomes: "_s
                + failed.join(u"; "_s) + u"."_s,
            failed.size());
}

void writeStaged(const QString &path, FileRun::Existing existing,
    const std::function<void(const QString &written)> &write)
{
    // Outside a Gerar run (the initial loads) the file is published at once.
    std::optional<FileRun> alone;
    FileRun *run = FileRun::current();
    if (!run) run = &alone.emplace();
    write(run->stage(path, existing));
    run->written(path);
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

namespace {

// Another station's run whose list has not changed for this long is gone.
constexpr qint64 kStaleSeconds = 24 * 60 * 60;

// Whether the staged file holds what the run flushed before its commit, by its size and its
// content: the same on every station, whatever numbers a share's client gives its files.
bool holdsWhatWasFlushed(int fd, const QJsonObject &flushed)
{
    const std::optional<FileStat> now = statOf(fd);
    return now && now->regular && QString::number(now->size) == flushed.value(u"size"_s).toString()
        && digestOf(fd) == flushed.value(u"sha256"_s).toString();
}

// A list found in the folder, read (within kListLimit) while its descriptor holds its lock
// state.
struct FoundList {
    QString path;
    int fd = -1; // held open, with its lock when it took one, until the folder is done
    bool locked = false;
    qint64 changed = 0; // when it last changed (seconds since the epoch)
    qint64 age = 0;     // seconds since then
    bool whole = true;  // within kListLimit
    QByteArray bytes;   // what was read of it
    RunList run;
};

// A descriptor's file up to `limit` bytes, and one byte more when it is longer.
QByteArray readBounded(int fd, qint64 limit)
{
    QByteArray bytes;
    char buffer[65536];
    while (bytes.size() <= limit) {
        const ssize_t n
            = ::read(fd, buffer, size_t(std::min<qint64>(sizeof buffer, limit + 1 - bytes.size())));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buffer, n);
    }
    return bytes;
}

// Every list of the folder, read as far as kListLimit, each held open (and locked, when its run
// is not going) until the folder is done. One killed while it was made, before its first line,
// is removed once it is a day old.
std::vector<FoundList> readLists(const QDir &dir, qint64 now)
{
    std::vector<FoundList> lists;
    for (const QString &entry :
        dir.entryList({ QString::fromUtf16(kListPattern), u".gerar_*.tmp"_s },
            QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        const QString path = dir.filePath(entry);
        const int fd
            = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        auto closeList = qScopeGuard([fd] { ::close(fd); });
        struct stat st { };
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) continue;
        FoundList found;
        found.path = path;
        // Locked: its run is going (on this machine, or on a share that keeps the lock).
        found.locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        found.changed = qint64(st.st_mtim.tv_sec);
        found.age = now - found.changed;
        found.bytes = readBounded(fd, kListLimit);
        found.whole = found.bytes.size() <= kListLimit;
        found.run = readRunList(found.bytes);
        if (!found.run.owner && entry.endsWith(u".tmp"_s)) {
            if (!found.locked && found.age >= kStaleSeconds)
                ::unlink(QFile::encodeName(path).constData());
            continue;
        }
        found.fd = fd;
        closeList.dismiss();
        lists.push_back(std::move(found));
    }
    return lists;
}

// A folder's recovery: its lists, which of them made each staged name, what it did.
struct Recovering {
    const QDir &dir;
    const Me &me;
    QHash<QString, int> madeBy; // name -> lists that made its staged file
    StagedFiles &result;
    bool renamed = false;

    QString shown(const QString &name) const { return dir.filePath(name); }
    // The staged files of a run that are there, by their names: those it made, and those it
    // claimed that no other list made.
    QStringList stagedFiles(const RunList &run) const
    {
        QStringList files;
        for (const RunList::Staged &s : run.files)
            if (QFileInfo::exists(shown(s.name + u".gerando"_s))
                && (s.made || madeBy.value(s.name) == 0))
                files << shown(s.name + u".gerando"_s);
        return files;
    }
    RunState stateOf(const FoundList &found) const;
    void setAside(
        FoundList &found, StagedFiles::SetAside::Why why, const QStringList &files, Commit commit);
    QString writeDecision(FoundList &found, Settle settle, bool asked);
    bool settle(const FoundList &found, Settle settle, StagedFiles::Resumed *resumed);
    void recover(FoundList &found, const std::function<Commit(const QString &mark)> &commit,
        const std::function<Settle(const StagedFiles::Left &)> &ask);
};

RunState Recovering::stateOf(const FoundList &found) const
{
    const RunOwner &owner = *found.run.owner;
    RunState state;
    state.locked = found.locked;
    // A list changed since this boot began under another boot is another machine's: a clone
    // that shares this one's id.
    state.here
        = owner.machine == me.machine && (owner.boot == me.boot || found.changed < me.booted);
    // Gone: this station started again since, or the process has ended (its number may be
    // another's now); another station's, once its list has not changed for a day.
    const QString start = state.here && owner.boot == me.boot ? processStart(owner.pid) : QString();
    state.gone = state.here ? start.isEmpty() || start != owner.start : found.age >= kStaleSeconds;
    state.damaged = !found.whole;
    if (found.run.settled) state.answer = found.run.settled;
    return state;
}

// Renamed "….ignorada" (where it can be), and said with the files it names, which stay.
void Recovering::setAside(
    FoundList &found, StagedFiles::SetAside::Why why, const QStringList &files, Commit commit)
{
    const QString aside = found.path + u".ignorada"_s;
    const bool renamed
        = ::rename(QFile::encodeName(found.path).constData(), QFile::encodeName(aside).constData())
        == 0;
    result.setAside.push_back({ why, renamed ? aside : found.path, files, commit });
}

// Writes on the run's list what is decided for its files, before any of them is touched: the
// list is written again whole, beside it, locked, flushed, and renamed over it, so that it
// holds the decision, or is as it was. Empty, or why it could not be written.
QString Recovering::writeDecision(FoundList &found, Settle settle, bool asked)
{
    const QString copy = found.path + u".nova"_s;
    const QByteArray copyName = QFile::encodeName(copy);
    int fd = ::open(copyName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) {
        // Left by a recovery killed before it took the list's name, unless one writes it now.
        const int old = ::open(copyName.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        const bool left = old >= 0 && ::flock(old, LOCK_EX | LOCK_NB) == 0;
        if (left) ::unlink(copyName.constData());
        if (old >= 0) ::close(old);
        if (left)
            fd = ::open(copyName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        else
            errno = EEXIST;
    }
    const auto failure = [&](int error) {
        return net::fileFailureReason(net::FileAction::Write, found.path, error);
    };
    if (fd < 0) return failure(errno);
    const QByteArray bytes = withSettleLine(found.bytes, settle, asked);
    if (::flock(fd, LOCK_EX) != 0 || !writeAll(fd, bytes.constData(), bytes.size())
        || ::fsync(fd) != 0
        || ::rename(copyName.constData(), QFile::encodeName(found.path).constData()) != 0) {
        const int error = errno;
        ::unlink(copyName.constData());
        ::close(fd);
        return failure(error);
    }
    syncFolder(dir.path());
    ::close(found.fd);
    found.fd = fd;
    return {};
}

// Publishes or removes the files of a run that are still the ones it staged; true when none of
// them is left under its staged name. `resumed`: an earlier opening began it, and what that one
// did is said.
bool Recovering::settle(const FoundList &found, Settle how, StagedFiles::Resumed *resumed)
{
    const RunList &run = found.run;
    const bool sameBoot = run.owner->machine == me.machine && run.owner->boot == me.boot;
    bool settled = true;
    for (const RunList::Staged &s : run.files) {
        const QString name = shown(s.name), temporary = name + u".gerando"_s;
        const int staged = openStaged(temporary);
        if (staged < 0) {
            if (errno != ENOENT) { // a link, or not to be opened: not the run's file
                result.untouched << temporary;
                settled = false;
            } else if (resumed && s.made) {
                resumed->done << (how == Settle::Publish ? name : temporary);
            }
            continue;
        }
        const std::optional<FileStat> st = statOf(staged);
        bool ours = false;
        if (!s.made) {
            // Killed between the claim's line and the file's: the file is the run's only when no
            // other run made it, and it is still empty.
            ours = madeBy.value(s.name) == 0 && st && st->regular && st->size == 0
                && how == Settle::Remove;
            if (madeBy.value(s.name) > 0) {
                ::close(staged);
                continue; // another run's
            }
        } else if (how == Settle::Publish) {
            ours = s.flushed && holdsWhatWasFlushed(staged, *s.flushed);
        } else {
            ours = st && st->regular
                && std::any_of(s.ids.begin(), s.ids.end(),
                    [&](const QJsonObject &id) { return sameFile(*st, id, sameBoot); })
                && (!s.flushed || holdsWhatWasFlushed(staged, *s.flushed));
        }
        ::close(staged);
        // Another run that drew the name since (its list makes it too) owns what is there.
        if (!ours && s.made && madeBy.value(s.name) > 1) continue;
        if (!ours) {
            result.untouched << temporary;
            settled = false;
            continue;
        }
        if (how == Settle::Remove) {
            if (::unlink(QFile::encodeName(temporary).constData()) == 0 || errno == ENOENT) {
                result.removed << temporary;
                if (resumed) resumed->now << temporary;
            } else {
                result.notRemoved << u"o arquivo %1 não pôde ser excluído (%2)"_s.arg(
                    QDir::toNativeSeparators(temporary),
                    net::fileFailureReason(net::FileAction::Remove, temporary, errno));
                settled = false;
            }
            continue;
        }
        const int error
            = s.replace ? renameOver(temporary, name) : renameNoReplace(temporary, name);
        if (error == 0) {
            result.published << name;
            if (resumed) resumed->now << name;
            renamed = true;
        } else if (error != ENOENT) { // ENOENT: its own run named it meanwhile
            result.failed << rejectedName(name, temporary, error);
            settled = false;
        }
    }
    return settled;
}

// Reads what a list's run left, decides, writes the decision on the list and settles its files.
void Recovering::recover(FoundList &found, const std::function<Commit(const QString &mark)> &commit,
    const std::function<Settle(const StagedFiles::Left &)> &ask)
{
    using Why = StagedFiles::SetAside::Why;
    const RunList &run = found.run;
    if (!run.owner) {
        // Written before this format: its files are named and left, not compared; the list is
        // set aside.
        if (found.locked || !found.path.endsWith(u".lista"_s)) return;
        QStringList files;
        for (const QString &name : run.oldFormat)
            if (plainName(name) && QFileInfo::exists(shown(name + u".gerando"_s)))
                files << shown(name + u".gerando"_s);
        setAside(found, Why::OldFormat, files, Commit::Unknown);
        return;
    }
    RunState state = stateOf(found);
    // A list still being made never reached a file.
    if (found.path.endsWith(u".tmp"_s)) {
        if (!state.locked && state.gone) ::unlink(QFile::encodeName(found.path).constData());
        return;
    }
    // The answer of the bookkeeping: a run that never reached its commit did not commit; one
    // whose mark is lost (the list cut) cannot be told.
    if (!state.locked)
        state.commit = run.committed ? Commit::Through
            : run.mark               ? commit(*run.mark)
            : run.flushed            ? Commit::Unknown
                                     : Commit::NotThrough;
    Recovery decided = decideRecovery(state);
    StagedFiles::Left left { decided.why, run.owner->station, state.here, stagedFiles(run), {} };
    bool asked = false;
    if (decided.what == Recovery::Do::Ask) {
        if (left.files.isEmpty()) {
            ::unlink(QFile::encodeName(found.path).constData()); // nothing of it is left
            return;
        }
        state.answer = ask ? ask(left) : Settle::Leave;
        decided = decideRecovery(state);
        asked = true;
    }
    switch (decided.what) {
    case Recovery::Do::Ask:
    case Recovery::Do::Leave:
        left.why = decided.why;
        if (!left.files.isEmpty()) result.left.push_back(left);
        return;
    case Recovery::Do::SetAside:
        setAside(found, state.damaged ? Why::TooLarge : Why::Damaged, left.files, state.commit);
        return;
    case Recovery::Do::Publish:
    case Recovery::Do::Remove:
        break;
    }
    const Settle how = decided.what == Recovery::Do::Publish ? Settle::Publish : Settle::Remove;
    std::optional<StagedFiles::Resumed> resumed;
    if (run.settled) {
        resumed = StagedFiles::Resumed { how, run.asked, {}, {} };
    } else if (const QString error = writeDecision(found, how, asked); !error.isEmpty()) {
        // Nothing is touched that the next opening would not finish the same way.
        left.why = StagedFiles::Left::Why::Unwritten;
        left.reason = error;
        if (!left.files.isEmpty()) result.left.push_back(left);
        return;
    }
    // Kept while a file it names is not settled: the next opening says it again.
    if (settle(found, how, resumed ? &*resumed : nullptr))
        ::unlink(QFile::encodeName(found.path).constData());
    if (resumed && !(resumed->done.isEmpty() && resumed->now.isEmpty()))
        result.resumed.push_back(*resumed);
}

} // namespace

Recovery decideRecovery(const RunState &run)
{
    using Why = StagedFiles::Left::Why;
    using Do = Recovery::Do;
    if (run.locked) return { Do::Leave, Why::Going };
    if (run.damaged || run.commit == Commit::Damaged) return { Do::SetAside };
    const Why why = !run.gone          ? (run.here ? Why::Going : Why::OtherStation)
        : run.commit == Commit::Absent ? Why::NotRecorded
                                       : Why::Uncertain;
    if (run.answer) switch (*run.answer) {
        case Settle::Publish:
            return { Do::Publish };
        case Settle::Remove:
            return { Do::Remove };
        case Settle::Leave:
            return { Do::Leave, why };
        }
    if (run.commit == Commit::Through) return { Do::Publish };
    if (run.commit == Commit::NotThrough && run.gone) return { Do::Remove };
    // This station's live run is never asked about.
    return { why == Why::Going ? Do::Leave : Do::Ask, why };
}

StagedFiles publishStagedFiles(const QString &folder,
    const std::function<Commit(const QString &mark)> &commit,
    const std::function<Settle(const StagedFiles::Left &)> &ask)
{
    StagedFiles result;
    result.stationRefused = stationId().refused;
    const QDir dir(folder);
    if (folder.trimmed().isEmpty() || !dir.exists()) return result;
    // Every list first: a name claimed by one run and made by none may be another list's.
    std::vector<FoundList> lists = readLists(dir, QDateTime::currentSecsSinceEpoch());
    const auto closeLists = qScopeGuard([&lists] {
        for (const FoundList &l : lists)
            ::close(l.fd);
    });
    Recovering recovering { dir, thisProcess(), {}, result };
    for (const FoundList &l : lists)
        if (l.whole)
            for (const RunList::Staged &s : l.run.files)
                if (s.made) ++recovering.madeBy[s.name];
    for (FoundList &found : lists)
        recovering.recover(found, commit, ask);
    if (recovering.renamed) syncFolder(folder);
    return result;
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

QHash<QString, std::pair<int, int>> rowsByOrder(db::DataSet &items)
{
    const int pedido = items.fieldByName(u"SEQUENCIAL_PEDIDO"_s).index();
    QHash<QString, std::pair<int, int>> runs;
    for (int row = 0; row < items.recordCount(); ++row) {
        const QString key = valueText(items.valueAt(row, pedido));
        auto it = runs.find(key);
        if (it == runs.end())
            runs.insert(key, { row, 1 });
        else
            ++it->second;
    }
    return runs;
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
