#include "ui/Dialogs.h"
#include "ui/Application.h"
#include "ui/Unattended.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using ui::Button;

namespace {

TEST(DialogScript, RecordsAndAnswersInOrder)
{
    ui::ensureApplication();
    ui::DialogScript script;
    script.answer(Button::No);
    script.answer(Button::Yes);
    ui::Dialogs::warning(u"Cuidado"_s);
    EXPECT_FALSE(ui::Dialogs::confirm(u"Substituir?"_s));
    ui::Dialogs::information(u"Pronto"_s, u"Integração Roteirização"_s);
    EXPECT_TRUE(ui::Dialogs::confirm(u"De novo?"_s));
    EXPECT_FALSE(ui::Dialogs::confirm(u"Sem resposta?"_s));

    ASSERT_EQ(script.messages.size(), 5);
    EXPECT_EQ(script.messages[0].title, u"Aviso"_s);
    EXPECT_EQ(script.messages[0].answer, Button::Ok);
    EXPECT_EQ(script.messages[1].kind, ui::MessageKind::Confirmation);
    EXPECT_EQ(script.messages[1].buttons, (QList<Button> { Button::Yes, Button::No }));
    EXPECT_EQ(script.messages[2].title, u"Integração Roteirização"_s);
    EXPECT_EQ(script.messages[2].kind, ui::MessageKind::Information);
    EXPECT_EQ(script.unanswered, 1);
}

TEST(DialogScript, FileDialogsAnswerPathsOrCancel)
{
    ui::DialogScript script;
    script.answerFile(u"/tmp/a.xlsx"_s);
    script.answerFile(QString());
    EXPECT_EQ(ui::Dialogs::saveFileName(u"Exportar"_s, u"Excel XLSX (*.xlsx)|*.XLSX"_s, u"x"_s),
        u"/tmp/a.xlsx"_s);
    EXPECT_TRUE(ui::Dialogs::openFileName(u"Abrir"_s, u"Texto|*.txt"_s).isEmpty());
    ASSERT_EQ(script.files.size(), 2);
    EXPECT_TRUE(script.files[0].save);
    EXPECT_EQ(script.files[0].filter, u"Excel XLSX (*.xlsx)|*.XLSX"_s);
    EXPECT_FALSE(script.files[1].save);
}

// Runs `step` on the modal dialog of type T once it is up; gives up after two seconds (the test
// then fails on what the step would have seen).
template<typename T> void whenUp(std::function<void(T *)> step)
{
    auto *poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(
        poll, &QTimer::timeout, poll, [poll, step = std::move(step), tries = 0]() mutable {
            auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
            if (!dialog && ++tries < 200) return;
            poll->stop();
            poll->deleteLater();
            if (dialog) step(dialog);
        });
    poll->start();
}

// The real dialog: a name typed without extension gets the chosen filter's extension, and the
// dialog itself never asks about overwriting.
TEST(FileDialog, SavedNameGetsTheFilterExtension)
{
    ui::ensureApplication();
    // The real dialog, answered by the steps below.
    const ui::ModalWatch answered(QFileDialog::staticMetaObject);
    QTemporaryDir dir;
    QFile existing(dir.filePath(u"relatorio.xls"_s));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    struct Case {
        const char *label;
        QString typed;
        int filter;
        QString expected;
    };
    const Case cases[] = {
        // The extension in lower case, whatever the filter's patterns say.
        { "first filter", u"planilha"_s, 0, u"planilha.xlsx"_s },
        { "second filter", u"relatorio"_s, 1, u"relatorio.xls"_s },
        { "own extension kept", u"dados.xlsx"_s, 1, u"dados.xlsx"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        whenUp<QFileDialog>([&](QFileDialog *fd) {
            const QStringList filters = fd->nameFilters();
            fd->selectNameFilter(filters.at(c.filter));
            fd->findChild<QLineEdit *>(u"fileNameEdit"_s)->setText(c.typed);
            QMetaObject::invokeMethod(fd, "accept");
        });
        const QString path = ui::Dialogs::saveFileName(u"Exportar dados do grid"_s,
            u"Excel XLSX (*.xlsx)|*.XLSX|Excel XLS (*.xls)|*.XLS"_s, u"Null"_s, dir.path());
        EXPECT_EQ(path, dir.filePath(c.expected));
    }
}

// The real dialog proposes the caller's name with the suffix of the type chosen, in lower case as
// the host's files are named (not the host's "*.XLSX"), also when the user changes the type; in
// an export folder of a long accented path.
TEST(FileDialog, TheProposedNameTakesTheChosenTypesSuffix)
{
    ui::ensureApplication();
    // The real dialog, answered by the steps below.
    const ui::ModalWatch answered(QFileDialog::staticMetaObject);
    QTemporaryDir root;
    const QString folder = root.filePath(u"Área de Trabalho/Roteirização São José dos Campos/"
                                         u"Exportação dos pedidos de dezembro/Conferência"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_GT(folder.toUtf8().size(), 100);
    struct Case {
        const char *label;
        QList<int> filters;   // chosen in turn
        QStringList proposed; // the name shown after each
    };
    const QString name = u"Pedidos Pendentes 17-12-2026"_s;
    const Case cases[] = {
        { "as opened", {}, { name + u".xlsx"_s } },
        { "XLS chosen", { 1 }, { name + u".xlsx"_s, name + u".xls"_s } },
        { "XLS, then XLSX again", { 1, 0 },
            { name + u".xlsx"_s, name + u".xls"_s, name + u".xlsx"_s } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QStringList proposed;
        whenUp<QFileDialog>([&](QFileDialog *fd) {
            auto *edit = fd->findChild<QLineEdit *>(u"fileNameEdit"_s);
            proposed << edit->text();
            for (int f : c.filters) {
                fd->selectNameFilter(fd->nameFilters().at(f));
                proposed << edit->text();
            }
            QMetaObject::invokeMethod(fd, "accept");
        });
        const QString path = ui::Dialogs::saveFileName(u"Exportar dados do grid"_s,
            u"Excel XLSX (*.xlsx)|*.XLSX|Excel XLS (*.xls)|*.XLS"_s, u"Null"_s, folder,
            name + u".xlsx"_s);
        EXPECT_EQ(proposed.join(u" | "_s).toStdString(), c.proposed.join(u" | "_s).toStdString());
        EXPECT_EQ(path.toStdString(), QDir(folder).filePath(c.proposed.last()).toStdString());
    }
}

// Waits for the file dialog with its list read, hands it to `look` and closes it.
void whenFileDialog(const std::function<void(QFileDialog *)> &look)
{
    auto *poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, look, tries = 0]() mutable {
        auto *fd = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        auto *view = fd ? fd->findChild<QTreeView *>(u"treeView"_s) : nullptr;
        const bool listed = view && view->model() && view->model()->rowCount(view->rootIndex()) > 0;
        if (!listed && ++tries < 300) return;
        poll->stop();
        poll->deleteLater();
        if (listed) look(fd);
        if (fd) fd->reject();
    });
    poll->start();
}

// The dialog opens wide enough to show the file list's columns whole (their Portuguese titles
// and texts), and at the size the user gave it last, per kind, from the user's own settings.
TEST(FileDialog, OpensWithWholeColumnsAndAtTheSizeTheUserGave)
{
    ui::ensureApplication();
    const ui::ModalWatch answered(QFileDialog::staticMetaObject);
    QTemporaryDir settings, dir;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    QFile file(dir.filePath(u"retorno-roadnet-16-12-2026.txt"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(227'000, 'x'));
    file.close();
    QFile sheet(dir.filePath(u"Pedidos Pendentes 16-12-2026.xlsx"_s));
    ASSERT_TRUE(sheet.open(QIODevice::WriteOnly));
    sheet.close();
    struct Seen {
        QSize size;
        QStringList cut; // columns narrower than their title or texts
        QStringList filters;
    };
    const auto open = [&](bool save, QSize resizeTo = {}) {
        Seen seen;
        whenFileDialog([&](QFileDialog *fd) {
            QApplication::processEvents();
            seen.size = fd->size();
            seen.filters = fd->nameFilters();
            auto *view = fd->findChild<QTreeView *>(u"treeView"_s);
            QHeaderView *header = view->header();
            for (int c = 0; c < header->count(); ++c) {
                const int needs = std::max(header->sectionSizeHint(c),
                    static_cast<QAbstractItemView *>(view)->sizeHintForColumn(c));
                if (header->sectionSize(c) < needs)
                    seen.cut << u"%1 (%2 < %3)"_s
                                    .arg(view->model()->headerData(c, Qt::Horizontal).toString())
                                    .arg(header->sectionSize(c))
                                    .arg(needs);
            }
            if (header->length() > view->viewport()->width()) seen.cut << u"wider than the list"_s;
            if (resizeTo.isValid()) fd->resize(resizeTo);
        });
        if (save)
            ui::Dialogs::saveFileName(u"Exportar dados do grid"_s, u"Excel XLSX (*.xlsx)|*.XLSX"_s,
                u"Null"_s, dir.path());
        else
            ui::Dialogs::openFileName(u"Arquivo de retorno"_s,
                u"Arquivos de Texto (*.txt)|*.TXT|Todos os arquivos (*)|*"_s, dir.path());
        return seen;
    };
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    const Seen first = open(false, QSize(720, 480));
    EXPECT_EQ(first.size, QSize(960, 600).boundedTo(screen));
    EXPECT_TRUE(first.cut.isEmpty()) << first.cut.join(u", "_s).toStdString();
    EXPECT_EQ(first.filters,
        (QStringList { u"Arquivos de Texto (*.txt *.TXT)"_s, u"Todos os arquivos (*)"_s }));
    EXPECT_EQ(open(false).size, QSize(720, 480));
    // The save dialog keeps its own.
    EXPECT_EQ(open(true).size, QSize(960, 600).boundedTo(screen));
}

// A plain box, as shown: no icon, the application's name as its title, one OK.
TEST(Dialogs, APlainBoxHasNoIcon)
{
    ui::ensureApplication();
    const ui::ModalWatch answered(QMessageBox::staticMetaObject);
    QMessageBox::Icon icon = QMessageBox::Warning;
    QString title;
    QStringList buttons;
    whenUp<QMessageBox>([&](QMessageBox *box) {
        icon = box->icon();
        title = box->windowTitle();
        for (QAbstractButton *b : box->buttons())
            buttons << b->text();
        box->buttons().value(0)->click();
    });
    ui::Dialogs::plain(u"ATENÇÃO! Nada a imprimir"_s);
    EXPECT_EQ(icon, QMessageBox::NoIcon);
    EXPECT_EQ(title, QGuiApplication::applicationDisplayName());
    EXPECT_FALSE(title.isEmpty());
    EXPECT_EQ(buttons, QStringList { u"OK"_s });
}

// Everything a user reads in the library's dialogs is Portuguese: the boxes' buttons by their own
// texts, Qt's file dialog through its translation.
TEST(Dialogs, SpeakPortuguese)
{
    ui::ensureApplication();
    const ui::ModalWatch box(QMessageBox::staticMetaObject), files(QFileDialog::staticMetaObject);
    QStringList buttons;
    whenUp<QMessageBox>([&](QMessageBox *box) {
        for (QAbstractButton *b : box->buttons())
            buttons << b->text();
        box->button(QMessageBox::No)->click();
    });
    EXPECT_FALSE(ui::Dialogs::confirm(u"Deseja Confirmar o Processo de Retorno?"_s));
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList { u"&Não"_s, u"&Sim"_s }));

    QTemporaryDir dir;
    QStringList labels;
    whenUp<QFileDialog>([&](QFileDialog *fd) {
        labels << fd->labelText(QFileDialog::LookIn) << fd->labelText(QFileDialog::FileName)
               << fd->labelText(QFileDialog::Accept) << fd->labelText(QFileDialog::Reject);
        EXPECT_EQ(QDir(fd->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
        fd->reject();
    });
    ui::Dialogs::openFileName(
        u"Arquivo de retorno"_s, u"Arquivos de Texto (*.txt)|*.TXT"_s, dir.path());
    ASSERT_EQ(labels.size(), 4);
    for (const char *english : { "Look in:", "File &name:", "&Open", "Cancel" })
        EXPECT_FALSE(labels.contains(QString::fromLatin1(english))) << english;
}

// The file list reads Portuguese whatever the machine's locale (C.UTF-8 on many servers):
// folders are "Pasta", sizes have a decimal comma, dates are dd/mm/yyyy.
TEST(FileDialog, ListsSizesTypesAndDatesInPortuguese)
{
    ui::ensureApplication();
    const ui::ModalWatch answered(QFileDialog::staticMetaObject);
    EXPECT_EQ(QLocale().name(), u"pt_BR"_s);
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"remessas"_s));
    QFile file(dir.filePath(u"retorno.txt"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(2000, 'x'));
    file.flush(); // the time set below is the last change
    const QDateTime stamp(QDate(2026, 12, 16), QTime(7, 5));
    ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    file.close();
    QMap<QString, QStringList> rows;
    int tries = 0;
    std::function<void()> look = [&] {
        auto *fd = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        auto *view = fd ? fd->findChild<QTreeView *>(u"treeView"_s) : nullptr;
        QAbstractItemModel *m = view ? view->model() : nullptr;
        const QModelIndex root = view ? view->rootIndex() : QModelIndex();
        if (!m || m->rowCount(root) < 2) {
            if (++tries < 300)
                QTimer::singleShot(10, look);
            else if (fd)
                fd->reject();
            return;
        }
        for (int r = 0; r < m->rowCount(root); ++r) {
            QStringList cells;
            for (int c = 0; c < 4; ++c)
                cells << m->index(r, c, root).data().toString();
            rows.insert(cells.takeFirst(), cells);
        }
        fd->reject();
    };
    QTimer::singleShot(10, look);
    ui::Dialogs::openFileName(
        u"Arquivo de retorno"_s, u"Arquivos de Texto (*.txt)|*.TXT"_s, dir.path());
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.value(u"remessas"_s).value(1), u"Pasta"_s);
    EXPECT_EQ(rows.value(u"retorno.txt"_s).value(0), u"1,95 KiB"_s);
    EXPECT_EQ(rows.value(u"retorno.txt"_s).value(2), u"16/12/2026 07:05"_s)
        << rows.value(u"retorno.txt"_s).join(u" | "_s).toStdString();
}

} // namespace
