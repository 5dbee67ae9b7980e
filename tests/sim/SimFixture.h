#pragma once

#include "SeedAccounts.h"
#include "SimHttp.h"
#include "SimProcess.h"
#include "SimWs.h"
#include "TestWait.h"

#include <gtest/gtest.h>

#include <memory>

/// One sim per test suite, logged-in tokens of the seeded accounts at hand.
class SimFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_sim = new SimProcess();
    }
    static void TearDownTestSuite()
    {
        delete s_sim;
        s_sim = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_sim->isReady()) << s_sim->startError().toStdString();
        http = std::make_unique<SimHttp>(*s_sim);
    }

    SimProcess &sim() { return *s_sim; }
    /// Logs in a seeded account (index into seedAccounts()) and returns the login payload.
    QJsonObject loginSeed(int index) { return http->login(seedAccounts().at(index).login, seedAccounts().at(index).password); }

    std::unique_ptr<SimHttp> http;
    static inline SimProcess *s_sim = nullptr;
};

inline QString tokenOf(const QJsonObject &login)
{
    return login.value(QStringLiteral("token")).toString();
}

inline qint64 accountIdOf(const QJsonObject &login)
{
    return login.value(QStringLiteral("account")).toObject().value(QStringLiteral("id")).toInteger();
}
