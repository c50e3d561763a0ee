#pragma once
// The planner files against the test database: the fixture of fixtures/planner.sql loaded
// before each test, the library's "Data_Base" connection, a temporary export folder, answered
// dialogs, and the golden files of tests/routing/files/golden (VK_UPDATE_GOLDEN=1 rewrites
// them from the files the test wrote).

#include "db/Database.h"
#include "db/Query.h"
#include "framework/U_Funcoes.h"
#include "tests/support/database/TestDatabase.h"
#include "text/CodePage.h"
#include "text/DateTime.h"
#include "text/FormatSettings.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Readable QStrings in test failures.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace files_test {

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

class FilesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ui::ensureApplication();
        database = new db::Database(QStringLiteral("Data_Base"));
        database->params() = testdb::params();
        database->open();
    }
    static void TearDownTestSuite()
    {
        delete database;
        database = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        execScript(QString::fromUtf8(readFile(QStringLiteral(VK_FIXTURES "/planner.sql"))));
        text::formatSettings() = text::FormatSettings {};
        folder = dir.filePath(QStringLiteral("exportacao/roteirizador"));
    }

    // Statements separated by ";" outside quotes; "--" comments to the end of the line.
    static void execScript(const QString &sql)
    {
        QString statement;
        bool quoted = false;
        for (qsizetype i = 0; i < sql.size(); ++i) {
            const QChar c = sql.at(i);
            if (!quoted && c == u'-' && i + 1 < sql.size() && sql.at(i + 1) == u'-') {
                while (i < sql.size() && sql.at(i) != u'\n')
                    ++i;
                continue;
            }
            if (c == u'\'') quoted = !quoted;
            if (c == u';' && !quoted) {
                if (!statement.trimmed().isEmpty()) exec(statement);
                statement.clear();
            } else {
                statement += c;
            }
        }
        if (!statement.trimmed().isEmpty()) exec(statement);
    }
    static void exec(const QString &sql)
    {
        db::Query q(*database);
        q.setSql(sql);
        q.execSql();
    }
    static QString scalar(const QString &sql)
    {
        db::Query q(*database);
        q.setSql(sql);
        q.open();
        if (q.isEmpty() || q.field(0).isNull()) return {};
        return q.field(0).asString();
    }
    // The orders under IN-clause key 1, the vehicles under key 2.
    static void pedidos(std::initializer_list<int> numeros)
    {
        LimpaClausulaIn(1);
        for (int n : numeros)
            InsereClausulaIn(1, n);
    }
    static void veiculos(std::initializer_list<int> codigos)
    {
        LimpaClausulaIn(2);
        for (int c : codigos)
            InsereClausulaIn(2, c);
    }

    // The file's name as the server's day makes it ("REMESSA_PEDIDO-15-12-2026.txt").
    QString expectedName(const QString &prefix, const QString &suffix = {}) const
    {
        return QDir(folder).filePath(prefix + QStringLiteral("-")
            + text::toDate(DataHoraServidor()).toString(QStringLiteral("dd-MM-yyyy")) + suffix
            + QStringLiteral(".txt"));
    }

    // Compares a written file with its golden file, byte for byte.
    static void expectGolden(const QString &path, const QString &golden)
    {
        const QString goldenPath = QStringLiteral(VK_GOLDEN "/") + golden;
        const QByteArray written = readFile(path);
        ASSERT_FALSE(written.isEmpty()) << path.toStdString() << " is empty or missing";
        if (qEnvironmentVariableIsSet("VK_UPDATE_GOLDEN")) {
            QFile f(goldenPath);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(written);
            return;
        }
        EXPECT_EQ(written, readFile(goldenPath))
            << "written:\n"
            << text::fromWindows1252(written).toStdString() << "\nexpected ("
            << goldenPath.toStdString() << "):\n"
            << text::fromWindows1252(readFile(goldenPath)).toStdString();
    }

    QStringList shown() const
    {
        QStringList texts;
        for (const ui::Message &m : script.messages)
            texts << m.text;
        return texts;
    }

    static inline db::Database *database = nullptr;
    QTemporaryDir dir;
    QString folder;
    ui::DialogScript script;
};

} // namespace files_test
