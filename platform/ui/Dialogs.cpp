/*
 * Each public call takes the same route: a live DialogScript answers first, then a run nobody
 * attends gets the refusing answer, and only after that is an application object required and a Qt
 * dialog run modally. The helpers translate in both directions between the library's types and
 * Qt's: buttons, icons, filter strings and the texts of the file list. Two process-wide pointers
 * are shared by the calls, the source of the parent window and the innermost script. Message boxes
 * end in a Button and file dialogs in a path, which is empty when nothing was chosen.
 */
#include "ui/Dialogs.h"

#include "ui/Unattended.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QTreeView>

#include <stdexcept>

namespace ui {

namespace {

// Null stands for the active window. It is a function and not a widget, so the parent is looked up
// anew for each dialog and no pointer to a closed window is kept.
QWidget *(*gParentWindow)() = nullptr;

QWidget *parentWindow()
{
    return gParentWindow ? gParentWindow() : QApplication::activeWindow();
}

// The innermost live script, null outside test mode. Scripts form a stack through previous_, so
// they must be destroyed in the reverse order of their making.
DialogScript *gScript = nullptr;

// Boxes are shown inside the application the library runs in (ui::ensureApplication, at load and
// by every form); without one a widget would abort the host.
void requireApplication()
{
    // The cast fails both without an application object and with a plain QCoreApplication, which
    // cannot show widgets either.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        throw std::logic_error("ui::Dialogs: no application object to show the dialog in");
}

QMessageBox::StandardButton toQt(Button b)
{
    switch (b) {
    case Button::Ok:
        return QMessageBox::Ok;
    case Button::Cancel:
        return QMessageBox::Cancel;
    case Button::Yes:
        return QMessageBox::Yes;
    case Button::No:
        return QMessageBox::No;
    case Button::None:
        break;
    }
    return QMessageBox::NoButton;
}

// The buttons' own words, whatever language Qt's translations are in.
QString captionOf(Button b)
{
    switch (b) {
    case Button::Ok:
        return QStringLiteral("OK");
    case Button::Cancel:
        return QStringLiteral("Cancelar");
    case Button::Yes:
        return QStringLiteral("&Sim");
    case Button::No:
        return QStringLiteral("&Não");
    case Button::None:
        break;
    }
    return {};
}

// Takes the int that QMessageBox::exec() returns. Any value without a counterpart becomes None,
// which message() then replaces by the last button.
Button fromQt(int b)
{
    switch (b) {
    case QMessageBox::Ok:
        return Button::Ok;
    case QMessageBox::Cancel:
        return Button::Cancel;
    case QMessageBox::Yes:
        return Button::Yes;
    case QMessageBox::No:
        return Button::No;
    default:
        return Button::None;
    }
}

QMessageBox::Icon iconOf(MessageKind k)
{
    switch (k) {
    case MessageKind::Warning:
        return QMessageBox::Warning;
    case MessageKind::Information:
        return QMessageBox::Information;
    case MessageKind::Error:
        return QMessageBox::Critical;
    case MessageKind::Confirmation:
        return QMessageBox::Question;
    case MessageKind::Plain:
        break;
    }
    return QMessageBox::NoIcon;
}

// qtFilter is also the key by which saveFileName() finds the entry the user chose, so it must stay
// exactly the string handed to Qt.
struct FilterEntry {
    QString qtFilter;
    QString firstExtension; // without the dot
};

// "Excel XLSX (*.xlsx)|*.XLSX|..." becomes Qt's "Excel XLSX (*.xlsx *.XLSX)" entries; patterns
// match in either case, as they do on the host's file system. The lower-case pattern comes first:
// Qt's save dialog gives the proposed name the first pattern's suffix (".XLSX" otherwise).
QList<FilterEntry> parseFilter(const QString &filter)
{
    QList<FilterEntry> out;
    const QStringList parts = filter.split(u'|');
    // Parts are read in pairs: a last description without patterns is dropped, and an empty
    // filter, which splits into one empty part, gives no entries.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts.at(i);
        // The patterns are appended again below, so the description first loses its own: "Excel
        // XLSX (*.xlsx)" becomes "Excel XLSX".
        description.remove(QRegularExpression(QStringLiteral("\\s*\\([^)]*\\)\\s*$")));
        QStringList patterns;
        // Stays empty when no pattern names a plain extension: "*.*" has a second star at index 2
        // and is passed over. saveFileName() then turns to its default extension.
        QString firstExt;
        for (const QString &p : parts.at(i + 1).split(u';', Qt::SkipEmptyParts)) {
            const QString t = p.trimmed();
            // "*.XLSX" gives "*.xlsx" and "*.XLSX", its upper-case form being a duplicate; "*.Xml"
            // gives three patterns.
            for (const QString &variant : { t.toLower(), t, t.toUpper() })
                if (!patterns.contains(variant)) patterns.append(variant);
            // A name typed without one gets it in lower case, as the host's files are named.
            if (firstExt.isEmpty() && t.startsWith(QLatin1String("*.")) && t.indexOf(u'*', 2) < 0)
                firstExt = t.mid(2).toLower();
        }
        out.append({ description + QStringLiteral(" (") + patterns.join(u' ') + u')', firstExt });
    }
    return out;
}

// The file list's size, type and date in Portuguese: Qt's model writes them in the machine's
// locale (C on many servers: "16 Dec 2026", "9.56 KiB") and names folders in English.
class FileListTexts : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        // The file-system model only understands its own indexes, so the proxy's index is mapped
        // before it is asked.
        const QModelIndex source = mapToSource(index);
        const QFileInfo info = files->fileInfo(source);
        const QLocale portuguese(QLocale::Portuguese, QLocale::Brazil);
        // The columns are QFileSystemModel's: 1 size, 2 type, 3 date. The name, a folder's size
        // and the type of files and links keep Qt's text.
        switch (index.column()) {
        case 1:
            if (info.isFile()) return portuguese.formattedDataSize(info.size());
            break;
        case 2:
            if (info.isDir() && !info.isSymLink()) return QStringLiteral("Pasta");
            break;
        case 3:
            return portuguese.toString(
                files->lastModified(source), QStringLiteral("dd/MM/yyyy HH:mm"));
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// The size the user last gave the dialog, per kind, in the user's own settings; the first time
// one wide enough for the name, size, type and date columns in Portuguese (at 1366x768 too).
const QSize kFileDialogSize(960, 600);

// The user's own settings of the dialogs: ~/.config/R40718_KP63925/dialogos.ini.
class DialogSizes {
public:
    explicit DialogSizes(QFileDialog::AcceptMode mode)
        : settings_(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("R40718_KP63925"),
            QStringLiteral("dialogos"))
        , key_(mode == QFileDialog::AcceptSave ? QStringLiteral("arquivos/salvar")
                                               : QStringLiteral("arquivos/abrir"))
    {
    }
    // An invalid size when nothing was stored yet, which fileDialogSize() takes as the sign to use
    // the default.
    QSize stored() const { return settings_.value(key_).toSize(); }
    void store(QSize size) { settings_.setValue(key_, size); }

private:
    QSettings settings_;
    QString key_;
};

QSize fileDialogSize(QFileDialog::AcceptMode mode, const QWidget *near)
{
    QSize size = DialogSizes(mode).stored();
    if (!size.isValid()) size = kFileDialogSize;
    const QScreen *screen = near ? near->screen() : QGuiApplication::primaryScreen();
    // Each side is cut on its own: a stored 1600x900 opens as 1366x728 where that is the space
    // available.
    if (screen) size = size.boundedTo(screen->availableGeometry().size());
    return size;
}

// The columns after the name take the width of their texts (and titles), the name the rest: Qt's
// own widths are made for English sample texts ("10/29/81 02:02PM").
void fitFileColumns(QFileDialog &dialog)
{
    auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!view) return; // the desktop's own dialog
    QHeaderView *header = view->header();
    // Otherwise the last column would also stretch and take width from the name.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < header->count(); ++c)
        header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
}

// Qt's own file dialog (the desktop's, where there is one, speaks the desktop's language).
QString askFile(QFileDialog::AcceptMode mode, const QString &title, const QString &folder,
    const QStringList &filters, QString *selected)
{
    QFileDialog dialog(parentWindow(), title, folder);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(
        mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The final name may not be known yet: saveFileName() can still add an extension after the
    // dialog has closed.
    if (mode == QFileDialog::AcceptSave) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters(filters);
    // The dialog does not take ownership of a proxy model; as its child, the proxy is deleted with
    // it.
    dialog.setProxyModel(new FileListTexts(&dialog));
    dialog.setViewMode(QFileDialog::Detail);
    fitFileColumns(dialog);
    const QSize opened = fileDialogSize(mode, dialog.parentWidget());
    dialog.resize(opened);
    const int result = dialog.exec();
    // Stored on Cancel too, but only when the user changed it. A size cut down to fit a small
    // screen therefore does not replace the larger one in the settings.
    if (dialog.size() != opened) DialogSizes(mode).store(dialog.size());
    if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    // Written only when a file was chosen; after Cancel the caller's string is untouched.
    if (selected) *selected = dialog.selectedNameFilter();
    return dialog.selectedFiles().constFirst();
}

} // namespace

QString Dialogs::defaultTitle(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Warning:
        return QStringLiteral("Aviso");
    case MessageKind::Information:
        return QStringLiteral("Informação");
    case MessageKind::Error:
        return QStringLiteral("Erro");
    case MessageKind::Confirmation:
        return QStringLiteral("Confirmação");
    case MessageKind::Plain:
        return QGuiApplication::applicationDisplayName();
    }
    return {};
}

void Dialogs::setParentWindow(QWidget *(*parent)())
{
    gParentWindow = parent;
}

// The order of `buttons` carries meaning: the first is the default that Enter presses, the last is
// the refusal, returned when the box is closed without an answer or may not wait for one.
Button Dialogs::message(MessageKind kind, const QString &text, const QList<Button> &buttons,
    const QString &title, const QString &details)
{
    const QString caption = title.isEmpty() ? defaultTitle(kind) : title;
    // Comes before the application check, so scripted boxes need no widgets.
    if (gScript) return gScript->take({ kind, caption, text, buttons, Button::None, details });
    if (!mayWaitFor(
            QMessageBox::staticMetaObject, [&] { return caption + QStringLiteral(": ") + text; }))
        return buttons.isEmpty() ? Button::None : buttons.last();

    requireApplication();
    QMessageBox box(iconOf(kind), caption, text, QMessageBox::NoButton, parentWindow());
    // Standard buttons keep their roles, by which Qt places them and finds the escape button; only
    // their words are replaced.
    for (Button b : buttons)
        box.addButton(toQt(b))->setText(captionOf(b));
    if (!buttons.isEmpty()) box.setDefaultButton(toQt(buttons.first()));
    box.setDetailedText(details);
    const int result = box.exec();
    // Closing the box from its title bar answers with its escape button (No or Cancel).
    const Button answer = fromQt(result);
    return answer == Button::None && !buttons.isEmpty() ? buttons.last() : answer;
}

void Dialogs::warning(const QString &text, const QString &title)
{
    message(MessageKind::Warning, text, { Button::Ok }, title);
}

void Dialogs::information(const QString &text, const QString &title)
{
    message(MessageKind::Information, text, { Button::Ok }, title);
}

void Dialogs::error(const QString &text, const QString &title, const QString &details)
{
    message(MessageKind::Error, text, { Button::Ok }, title, details);
}

void Dialogs::plain(const QString &text, const QString &title)
{
    message(MessageKind::Plain, text, { Button::Ok }, title);
}

bool Dialogs::confirm(const QString &text, const QString &title)
{
    // No has to stay last: a closed box, an unattended run and a script without an answer all
    // yield the last button, and so count as a refusal.
    return message(MessageKind::Confirmation, text, { Button::Yes, Button::No }, title)
        == Button::Yes;
}

QString Dialogs::saveFileName(const QString &title, const QString &filter,
    const QString &defaultExt, const QString &folder, const QString &name)
{
    // A scripted path is returned as it stands; no extension is added to it.
    if (gScript) return gScript->takeFile({ true, title, filter, defaultExt, {}, folder, name });
    if (!mayWaitFor(QFileDialog::staticMetaObject, [&] { return title; })) return {};

    requireApplication();
    const QList<FilterEntry> entries = parseFilter(filter);
    QStringList qtFilters;
    for (const FilterEntry &e : entries)
        qtFilters.append(e.qtFilter);
    QString selected;
    // With both given, "/tmp" and "pedido.xlsx" open the dialog at "/tmp/pedido.xlsx"; with one
    // empty, the other is used alone.
    const QString start = name.isEmpty() ? folder
        : folder.isEmpty()               ? name
                                         : QDir(folder).filePath(name);
    QString path = askFile(QFileDialog::AcceptSave, title, start, qtFilters, &selected);
    // Any suffix counts as an extension, so "relatorio.v2" stays as typed. Without a default
    // extension nothing is added, whatever the filter.
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty() || defaultExt.isEmpty()) return path;
    QString ext;
    for (const FilterEntry &e : entries)
        if (e.qtFilter == selected) ext = e.firstExtension;
    if (ext.isEmpty()) ext = defaultExt.left(3);
    // "/tmp/pedido" saved under the "*.XLSX" filter becomes "/tmp/pedido.xlsx".
    return path + u'.' + ext;
}

QString Dialogs::openFileName(const QString &title, const QString &filter, const QString &folder)
{
    if (gScript) return gScript->takeFile({ false, title, filter, {}, {}, folder, {} });
    if (!mayWaitFor(QFileDialog::staticMetaObject, [&] { return title; })) return {};

    requireApplication();
    QStringList qtFilters;
    for (const FilterEntry &e : parseFilter(filter))
        qtFilters.append(e.qtFilter);
    // The chosen filter is not needed: an existing file already has its full name.
    return askFile(QFileDialog::AcceptOpen, title, folder, qtFilters, nullptr);
}

DialogScript::DialogScript()
    : previous_(gScript)
{
    gScript = this;
}

DialogScript::~DialogScript()
{
    // Gives the dialogs back to the enclosing script, or to the screen when there was none.
    gScript = previous_;
}

DialogScript *DialogScript::current()
{
    return gScript;
}

void DialogScript::answer(Button b)
{
    answers_.append(b);
}

void DialogScript::answerFile(const QString &path)
{
    fileAnswers_.append(path);
}

Button DialogScript::take(Message m)
{
    // A box without a choice leaves the queue alone: with Yes queued, a notice gets its OK and the
    // question after it gets the Yes.
    if (m.buttons.size() <= 1) {
        m.answer = m.buttons.isEmpty() ? Button::None : m.buttons.first();
    } else if (!answers_.isEmpty()) {
        m.answer = answers_.takeFirst();
    } else {
        m.answer = m.buttons.last();
        ++unanswered;
    }
    // Recorded after the answer is set, so a test reads the question and its reply together.
    messages.append(m);
    return m.answer;
}

// Unlike boxes, each file dialog uses up an answer. With none left, r.answer stays as it came,
// empty from Dialogs, and the request counts as unanswered; a queued empty path is a Cancel that
// does not count.
QString DialogScript::takeFile(FileRequest r)
{
    if (!fileAnswers_.isEmpty())
        r.answer = fileAnswers_.takeFirst();
    else
        ++unanswered;
    files.append(r);
    return r.answer;
}

} // namespace ui
