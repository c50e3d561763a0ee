/*
 * Explains a failed file operation in Portuguese from the action, the path and the errno the
 * caller saved. fileFailure() picks the verb and wraps fileFailureReason(), which inspects the
 * path on disk first and falls back to errnoReason(). The inspection comes after the failure, so
 * it describes the disk as it is then.
 */
#include "net/FileFailure.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace net {

namespace {

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString errnoReason(FileAction action, const QString &path, int err)
{
    switch (err) {
    case EACCES:
    case EPERM:
        // Write, Create and Remove all need write access, so they share the second text.
        return action == FileAction::Read ? QStringLiteral("sem permissão de leitura")
                                          : QStringLiteral("sem permissão de gravação");
    case ENOSPC:
#ifdef EDQUOT
    // Not every platform defines EDQUOT, hence the guard; a used-up quota reads as a full disk.
    case EDQUOT:
#endif
        return QStringLiteral("não há espaço livre no disco");
    case EROFS:
        return QStringLiteral("o disco está protegido contra gravação");
    case ENAMETOOLONG:
        return QStringLiteral("o nome ou o caminho do arquivo é longo demais");
    case EMFILE:
    case ENFILE:
        return QStringLiteral(
            "há arquivos abertos demais no sistema; feche outros programas e tente novamente");
    case EIO:
        return QStringLiteral("erro de leitura ou gravação no disco");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("o arquivo está em uso");
    case ENOENT:
        // Writing or creating can make the file itself, so what is missing then is its folder.
        return action == FileAction::Read ? QStringLiteral("o arquivo não existe")
                                          : QStringLiteral("a pasta não existe");
    case ENOTDIR:
        return QStringLiteral("parte do caminho não é uma pasta");
    case EISDIR:
        return QStringLiteral("%1 é uma pasta").arg(nativePath(path));
    case 0:
        break;
    default:
        return QStringLiteral("erro do sistema operacional (código %1)").arg(err);
    }
    return QStringLiteral("motivo desconhecido");
}

} // namespace

QString fileFailureReason(FileAction action, const QString &path, int err)
{
    const QFileInfo file(path);
    // A folder at the path explains the failure whatever errno says, except for Remove, which goes
    // on to the checks below.
    if (file.isDir() && action != FileAction::Remove)
        return QStringLiteral("%1 é uma pasta").arg(nativePath(path));
    // Walk up to the first part of the path that exists: a missing folder, or a file where a
    // folder should be, is named.
    QString missing;
    QFileInfo up(file.absolutePath());
    // `missing` ends as the topmost absent folder: for /a/b/c/f.txt with only /a present it goes
    // from /a/b/c to /a/b, and /a/b is reported.
    while (!up.exists() && !up.isRoot()) {
        missing = up.absoluteFilePath();
        const QString parent = up.absolutePath();
        // A path that is its own parent would keep the loop running forever.
        if (parent == up.absoluteFilePath()) break;
        up = QFileInfo(parent);
    }
    // Tested before `missing`: with a file /a/b, the path /a/b/c/f.txt also leaves /a/b/c missing,
    // but the file is the real obstacle.
    if (up.exists() && !up.isDir())
        return QStringLiteral("%1 é um arquivo, não uma pasta").arg(nativePath(up.filePath()));
    if (!missing.isEmpty()) return QStringLiteral("a pasta %1 não existe").arg(nativePath(missing));
    // With EACCES the file may only look absent because its folder cannot be searched, so the
    // permission reason is kept.
    if (action == FileAction::Read && !file.exists() && err != EACCES)
        return QStringLiteral("o arquivo não existe");
    // errno may be gone by now; a file the process may not read says so itself.
    if (err == 0 && action == FileAction::Read && file.exists() && !file.isReadable())
        return errnoReason(action, path, EACCES);
    return errnoReason(action, path, err);
}

QString fileFailure(FileAction action, const QString &path, int err)
{
    QString verb;
    switch (action) {
    case FileAction::Read:
        verb = QStringLiteral("ler");
        break;
    case FileAction::Write:
        verb = QStringLiteral("gravar");
        break;
    case FileAction::Create:
        verb = QStringLiteral("criar");
        break;
    case FileAction::Remove:
        verb = QStringLiteral("excluir");
        break;
    }
    // One arg() call fills all three markers in a single pass, so a file name holding "%3" is
    // shown as it is.
    return QStringLiteral("Não foi possível %1 o arquivo %2: %3.")
        .arg(verb, nativePath(path), fileFailureReason(action, path, err));
}

} // namespace net
