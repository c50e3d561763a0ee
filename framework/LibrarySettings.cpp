/*
 * Finds the library's INI file and reads single keys from it as text; wcfNamespaces builds on
 * value, which asks filePath for the file at each read.
 */
#include "framework/LibrarySettings.h"

#include <QFileInfo>
#include <QSettings>

#include <dlfcn.h>

namespace LibrarySettings {

QString filePath()
{
    const QByteArray fromEnv = qgetenv("R40718_KP63925_SETTINGS");
    if (!fromEnv.isEmpty()) return QString::fromLocal8Bit(fromEnv);
    // Looking up this function's own address yields the path of the library that holds it, not the
    // host program's. If that fails, the bare name is taken relative to the working directory.
    Dl_info info {};
    if (dladdr(reinterpret_cast<void *>(&filePath), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath()
            + QStringLiteral("/R40718_KP63925.ini");
    return QStringLiteral("R40718_KP63925.ini");
}

QString value(const QString &key)
{
    const QSettings settings(filePath(), QSettings::IniFormat);
    return settings.value(key).toString();
}

WcfNamespaces wcfNamespaces(const QString &section)
{
    auto setting = [&](const QString &key, const QString &fallback) {
        // A value of blanks counts as not set.
        const QString v = value(section + u'/' + key).trimmed();
        return v.isEmpty() ? fallback : v;
    };
    return { setting(QStringLiteral("serviceNamespace"), QStringLiteral("http://tempuri.org/")),
        setting(QStringLiteral("dataContractRoot"),
            QStringLiteral("http://schemas.datacontract.org/2004/07/")) };
}

} // namespace LibrarySettings
