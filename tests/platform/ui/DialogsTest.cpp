#include "ui/Dialogs.h"
#include "ui/Application.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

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

// The real dialog: a name typed without extension gets the chosen filter's extension, and the
// dialog itself never asks about overwriting.
TEST(FileDialog, SavedNameGetsTheFilterExtension)
{
    ui::ensureApplication();
    QTemporaryDir dir;
    QFile existing(dir.filePath(u"relatorio.XLS"_s));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    struct Case {
        const char *label;
        QString typed;
        int filter;
        QString expected;
    };
    const Case cases[] = {
        { "first filter", u"planilha"_s, 0, u"planilha.XLSX"_s },
        { "second filter", u"relatorio"_s, 1, u"relatorio.XLS"_s },
        { "own extension kept", u"dados.xlsx"_s, 1, u"dados.xlsx"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        int tries = 0;
        std::function<void()> accept = [&] {
            auto *fd = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!fd) {
                if (++tries < 200) QTimer::singleShot(10, accept);
                return;
            }
            const QStringList filters = fd->nameFilters();
            fd->selectNameFilter(filters.at(c.filter));
            fd->findChild<QLineEdit *>(u"fileNameEdit"_s)->setText(c.typed);
            QMetaObject::invokeMethod(fd, "accept");
        };
        QTimer::singleShot(10, accept);
        const QString path = ui::Dialogs::saveFileName(u"Exportar dados do grid"_s,
            u"Excel XLSX (*.xlsx)|*.XLSX|Excel XLS (*.xls)|*.XLS"_s, u"Null"_s, dir.path());
        EXPECT_EQ(path, dir.filePath(c.expected));
    }
}

// A plain box, as shown: no icon, the application's name as its title, one OK.
TEST(Dialogs, APlainBoxHasNoIcon)
{
    ui::ensureApplication();
    QMessageBox::Icon icon = QMessageBox::Warning;
    QString title;
    QStringList buttons;
    int tries = 0;
    std::function<void()> look = [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            if (++tries < 200) QTimer::singleShot(10, look);
            return;
        }
        icon = box->icon();
        title = box->windowTitle();
        for (QAbstractButton *b : box->buttons())
            buttons << b->text();
        box->buttons().value(0)->click();
    };
    QTimer::singleShot(10, look);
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
    QStringList buttons;
    int tries = 0;
    std::function<void()> answer = [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            if (++tries < 200) QTimer::singleShot(10, answer);
            return;
        }
        for (QAbstractButton *b : box->buttons())
            buttons << b->text();
        box->button(QMessageBox::No)->click();
    };
    QTimer::singleShot(10, answer);
    EXPECT_FALSE(ui::Dialogs::confirm(u"Deseja Confirmar o Processo de Retorno?"_s));
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList { u"&Não"_s, u"&Sim"_s }));

    QTemporaryDir dir;
    QStringList labels;
    tries = 0;
    std::function<void()> look = [&] {
        auto *fd = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!fd) {
            if (++tries < 200) QTimer::singleShot(10, look);
            return;
        }
        labels << fd->labelText(QFileDialog::LookIn) << fd->labelText(QFileDialog::FileName)
               << fd->labelText(QFileDialog::Accept) << fd->labelText(QFileDialog::Reject);
        EXPECT_EQ(QDir(fd->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
        fd->reject();
    };
    QTimer::singleShot(10, look);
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
