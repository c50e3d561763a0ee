#pragma once
// The library loaded as the host loads it, with a host connection of the test's own.

#include "framework/U_Datamodule_Library.h"
#include "framework/U_Library.h"

#include "tests/support/database/TestDatabase.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settingsDir.isValid());
        qputenv("R40718_KP63925_SETTINGS",
            (settingsDir.path() + QStringLiteral("/lib.ini")).toLocal8Bit());
        LibraryLoad();
        host = std::make_unique<testdb::HostConnection>();
    }
    void TearDown() override { LibraryUnload(); }

    // What the host writes into its session table before DBSync.
    void writeSessionRow(const QString &name, const QString &value, int order)
    {
        host->exec(QStringLiteral(
            "INSERT INTO velka.velka_session (name, c_value, n_value) VALUES ('%1', '%2', %3)")
                       .arg(name, value)
                       .arg(order));
    }
    db::Database &database() { return DataModule_Library->Database1; }

    QTemporaryDir settingsDir;
    std::unique_ptr<testdb::HostConnection> host;
};
