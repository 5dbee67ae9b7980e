#include "TestSupport.h"

#include <client/app/EventBus.h>

#include <gtest/gtest.h>

using namespace qb;

TEST(EventBus, Placeholder)
{
    EventBus bus;
    int calls = 0;
    bus.on(QStringLiteral("a"), [&](const QJsonValue &) { ++calls; });
    bus.emit(QStringLiteral("a"));
    EXPECT_EQ(calls, 1);
}
