#pragma once
// The forms' database tests: "Data_Base" connected to this test's database, a small customer
// table, and modal steps that are cancelled when a test ends.

#include "tests/framework/forms/FormDriver.h"

#include "db/Database.h"
#include "tests/support/database/TestDatabase.h"
#include "ui/Application.h"

#include <gtest/gtest.h>

#include <memory>

class FormsOnDatabase : public ::testing::Test {
protected:
    // Four customers of which number 3 is inactive, in table `sd_cliente`.
    static void SetUpTestSuite()
    {
        testdb::psql(QStringLiteral("DROP TABLE IF EXISTS sd_cliente; "
                                    "CREATE TABLE sd_cliente (codigo numeric(6), nome varchar(60), "
                                    "cidade varchar(40), ativo numeric(1)); "
                                    "INSERT INTO sd_cliente VALUES "
                                    "(1, 'Açougue Central', 'Chapecó', 1), "
                                    "(2, 'Frigorífico d''Oeste', 'Xanxerê', 1), "
                                    "(3, 'Mercado Bom Preço', 'Chapecó', 0), "
                                    "(4, 'Casa de Carnes Sul', 'Concórdia', 1)"));
    }
    void SetUp() override
    {
        ui::ensureApplication();
        database = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
        database->params() = testdb::params();
        database->open();
    }
    void TearDown() override
    {
        for (auto &p : polls)
            delete p.data();
        database.reset();
    }
    template<typename T> void whenShown(std::function<void(T *)> step)
    {
        polls.append(testsupport::whenModal<T>(std::move(step)));
    }

    std::unique_ptr<db::Database> database;
    QList<QPointer<QTimer>> polls;
};
