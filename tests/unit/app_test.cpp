/*
 * Exercises the window-level services: the typed event bus, key-value local storage and the JSON
 * Store built on it, the coroutine owner guard, notifications, sounds, themes, first-frame
 * scheduling, the virtual scheduler, log redaction and secret storage. Most tests build a
 * test::Window whose context hands out one instance of each store per window. Some windows are
 * backed by a LocalStorage file inside a QTemporaryDir, so two windows can share saved state.
 * Coroutine APIs are run to completion with test::await. Timed behaviour is driven by advancing
 * the window's virtual scheduler rather than waiting in real time, except where a real QTimer or a
 * real paint is the point of the test.
 */
#include "LogCapture.h"
#include "TestSupport.h"

#include <client/app/EventBus.h>
#include <client/app/FirstFrame.h>
#include <client/app/Logging.h>
#include <client/app/NotificationService.h>
#include <client/app/SoundCache.h>
#include <client/app/SoundService.h>
#include <client/app/Store.h>
#include <client/app/SystemColorScheme.h>
#include <client/app/TaskGuard.h>
#include <client/app/ThemeStore.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>

using namespace qb;
using qb::test::Window;

namespace {

// Places the SQLite file inside the temporary directory so it is removed with it. The same dir
// always gives the same path, which lets the write-failure test open the storage's own file
// through a second connection.
QString tempDb(QTemporaryDir &dir)
{
    return dir.filePath(QStringLiteral("storage.sqlite"));
}

} // namespace

// ---- event bus ----

namespace {

// Each event type carries a static kName; name listeners receive that string on every publish of
// the type.
struct Ping
{
    static constexpr auto kName = "test:ping";
    QString text;
};

// n defaults to 0, so Pong{} publishes an event with n equal to 0.
struct Pong
{
    static constexpr auto kName = "test:pong";
    int n = 0;
};

} // namespace

// Typed listeners run in the order they subscribed, not grouped by context, and a name listener
// hears events of every type.
TEST(EventBus, ListenersRunInSubscriptionOrderAndNamesHearEveryEvent)
{
    EventBus bus;
    QObject a, b;
    QStringList calls, names;
    bus.subscribe<Ping>(&a, [&](const Ping &e) { calls << "a1:" + e.text; });
    bus.subscribe<Pong>(&a, [&](const Pong &e) { calls << "pong:" + QString::number(e.n); });
    bus.subscribe<Ping>(&b, [&](const Ping &e) { calls << "b:" + e.text; });
    // Subscribed last, on context a, so it runs after b's listener: a1, b, a2 for each Ping.
    bus.subscribe<Ping>(&a, [&](const Ping &e) { calls << "a2:" + e.text; });
    bus.subscribeNames(&b, [&](const QString &name) { names << name; });
    bus.publish(Ping{"x"});
    bus.publish(Pong{7});
    bus.publish(Ping{"y"});
    // Pong's listener runs between the two Ping publishes, showing each publish reaches only
    // listeners of its own type.
    EXPECT_EQ(calls, (QStringList{"a1:x", "b:x", "a2:x", "pong:7", "a1:y", "b:y", "a2:y"}));
    EXPECT_EQ(names, (QStringList{"test:ping", "test:pong", "test:ping"}));

    // An event nobody listens to is still named.
    EventBus quiet;
    names.clear();
    quiet.subscribeNames(&b, [&](const QString &name) { names << name; });
    quiet.publish(Pong{});
    EXPECT_EQ(names, QStringList{"test:pong"});
}

// A publish takes its listener list when it starts: a listener added during the publish waits for
// the next one, and a context destroyed mid-publish does not make later listeners be skipped.
TEST(EventBus, APublishWorksOnTheListenersItStartedWith)
{
    EventBus bus;
    QStringList calls;
    // Heap-allocated because its own listener deletes it during the publish, which takes its
    // subscriptions with it.
    auto *self = new QObject;
    QObject other;
    bus.subscribe<Ping>(self, [&](const Ping &) {
        calls << "first";
        bus.subscribe<Ping>(&other, [&](const Ping &) { calls << "added"; });
        delete self; // leaves the list while it is being published
    });
    bus.subscribe<Ping>(&other, [&](const Ping &) { calls << "second"; });
    bus.publish(Ping{});
    EXPECT_EQ(calls, (QStringList{"first", "second"})); // none skipped, the new one waits
    calls.clear();
    // Second round: self's listener is gone with its context, and "added" runs after "second"
    // because it subscribed later.
    bus.publish(Ping{});
    EXPECT_EQ(calls, (QStringList{"second", "added"}));
}

// Destroying a context removes all of its typed and name listeners at once, without waiting for a
// publish.
TEST(EventBus, ListenersEndWithTheirContext)
{
    EventBus bus;
    QStringList calls;
    QObject stays;
    auto *goes = new QObject;
    bus.subscribe<Ping>(goes, [&](const Ping &) { calls << "goes"; });
    bus.subscribe<Ping>(&stays, [&](const Ping &) { calls << "stays"; });
    bus.subscribe<Pong>(goes, [&](const Pong &) { calls << "goes:pong"; });
    bus.subscribeNames(goes, [&](const QString &name) { calls << "goes:" + name; });
    // Two Ping listeners (goes and stays) and one Pong listener, all counted before anything is
    // destroyed.
    EXPECT_EQ(bus.listenerCount<Ping>(), 2);
    EXPECT_EQ(bus.listenerCount<Pong>(), 1);
    // One delete drops goes's Ping, Pong and name listeners together, so the counts fall to 1 and
    // 0 straight away.
    delete goes;
    EXPECT_EQ(bus.listenerCount<Ping>(), 1);
    EXPECT_EQ(bus.listenerCount<Pong>(), 0);
    bus.publish(Ping{});
    bus.publish(Pong{});
    EXPECT_EQ(calls, QStringList{"stays"});

    // A context destroyed by an earlier listener of the same publish hears nothing more of it.
    calls.clear();
    auto *victim = new QObject;
    QObject killer;
    // Killer subscribes first so it runs first in the publish; victim's typed and name listeners
    // must then both be skipped.
    bus.subscribe<Pong>(&killer, [&](const Pong &) {
        calls << "killer";
        delete victim;
    });
    bus.subscribe<Pong>(victim, [&](const Pong &) { calls << "victim"; });
    bus.subscribeNames(victim, [&](const QString &name) { calls << "victim:" + name; });
    bus.publish(Pong{});
    EXPECT_EQ(calls, QStringList{"killer"});
    // Only killer's Pong listener is left, since victim's went with its context.
    EXPECT_EQ(bus.listenerCount<Pong>(), 1);
}

// ---- local storage ----

TEST(LocalStorage, FileAndMemoryKindsKeepTheSameContract)
{
    QTemporaryDir dir;
    // One pass with a file path and one with an empty path, the memory kind; both must behave the
    // same.
    for (const QString &path : {tempDb(dir), QString()}) {
        LocalStorage storage(path);
        ASSERT_TRUE(storage.isOpen());
        QStringList changes;
        // changed fires with the key for each successful setValue or remove, overwrites included;
        // reads fire nothing.
        QObject::connect(&storage, &LocalStorage::changed, [&](const QString &key) { changes << key; });
        EXPECT_FALSE(storage.value("b").has_value());
        EXPECT_TRUE(storage.setValue("b", "1"));
        EXPECT_TRUE(storage.setValue("a", ""));
        EXPECT_TRUE(storage.setValue("b", "2"));
        EXPECT_EQ(storage.value("b"), QString("2"));
        EXPECT_EQ(storage.value("a"), QString()); // an empty value is still a value
        // "a" comes back before "b" although "b" was written first, so the order is not the order
        // of writes.
        EXPECT_EQ(storage.keys(), (QStringList{"a", "b"}));
        EXPECT_TRUE(storage.remove("b"));
        EXPECT_FALSE(storage.value("b").has_value());
        // Four changes: b set, a set, b overwritten, b removed. The path is printed so a failure
        // names the kind that broke.
        EXPECT_EQ(changes, (QStringList{"b", "a", "b", "b"})) << path.toStdString();
    }
}

// A failed read must be told apart from an absent key, and a Store that saw a failed read must not
// write over the saved text.
TEST(LocalStorage, UnreadableIsNotAbsentAndStoresNeverWriteOverIt)
{
    QTemporaryDir dir;
    LocalStorage storage(tempDb(dir));
    storage.setValue("@trader/demo", R"({"a":5})");
    // From here every read reports failure, standing in for an unreadable database.
    storage.setReadsFail(true);
    EXPECT_TRUE(storage.read("@trader/demo").failed);
    EXPECT_FALSE(storage.read("@trader/demo").value.has_value());

    // The store runs on its defaults for this run and keeps its changes in memory.
    Store store("demo", QJsonObject{{"a", 1}}, &storage);
    // The Store saw the failed read while loading and fell back to its defaults, a=1.
    EXPECT_TRUE(store.storageUnreadable());
    EXPECT_EQ(store.get("a").toInt(), 1);
    // The change lives only in the Store's memory.
    store.set("a", 2);
    EXPECT_EQ(store.get("a").toInt(), 2);
    storage.setReadsFail(false);
    // With reads working again the saved text is still the original {"a":5}, so the set above
    // wrote nothing.
    EXPECT_EQ(storage.value("@trader/demo"), QString(R"({"a":5})"));
    EXPECT_FALSE(storage.read("@trader/missing").failed); // absent is not a failure

    // The user is told once per run.
    const QStringList problems = storage.takeUnreportedProblems();
    // Exactly one problem although reads failed more than once, inside the Store and directly.
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].startsWith("Could not read saved settings:")) << problems[0].toStdString();
    // A failure after the problem was taken adds nothing new: the user is told at most once per
    // run.
    storage.setReadsFail(true);
    EXPECT_TRUE(storage.read("@trader/demo").failed);
    EXPECT_TRUE(storage.takeUnreportedProblems().isEmpty());
}

TEST(LocalStorage, FailedWritesAreWarningsAndToldOncePerRun)
{
    QTemporaryDir dir;
    LocalStorage storage(tempDb(dir));
    int told = 0;
    // Counts problem signals; two failed writes below must raise it only once.
    QObject::connect(&storage, &LocalStorage::problem, [&] { ++told; });
    {
        // Another program turned the table into something that cannot be written.
        auto db = QSqlDatabase::addDatabase("QSQLITE", "saboteur");
        // A separate connection name opens the same file while the storage's own connection stays
        // open.
        db.setDatabaseName(tempDb(dir));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // Replacing the kv table by a view of the same name leaves the name readable but makes
        // writes to it fail, since SQLite views without triggers cannot be written.
        ASSERT_TRUE(q.exec("DROP TABLE kv"));
        ASSERT_TRUE(q.exec("CREATE VIEW kv AS SELECT 'k' AS key, 'v' AS value"));
        db.close();
    }
    // The inner block has already destroyed the QSqlDatabase handle; Qt expects no handle to be
    // alive when a connection is removed.
    QSqlDatabase::removeDatabase("saboteur");

    test::LogCapture log;
    // setValue reports the failure by returning false rather than throwing.
    EXPECT_FALSE(storage.setValue("a", "1"));
    EXPECT_FALSE(storage.setValue("b", "2"));
    // Each failed write logs its own key, while the problem below is raised once.
    EXPECT_TRUE(log.contains("Could not write a to local storage"));
    EXPECT_TRUE(log.contains("Could not write b to local storage"));
    EXPECT_EQ(told, 1);
    const QStringList problems = storage.takeUnreportedProblems();
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].startsWith("Could not save settings: ")) << problems[0].toStdString();
}

// whileAlive passes the inner task's result or exception to the caller only while the owner object
// exists; once it is gone the caller never resumes.
TEST(TaskGuard, CallerResumesOnlyWhileItsOwnerLives)
{
    // Real 5 ms timer, then marks the end, and either throws for a negative value or returns it.
    const auto later = [](int value, bool &ended) -> QCoro::Task<int> {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(5);
        co_await &timer;
        ended = true;
        if (value < 0)
            throw std::runtime_error("refused");
        co_return value;
    };
    // Input (ownerLives, value) and the expected outcome (resumed, seen, threw) for one run.
    struct Case
    {
        bool ownerLives;
        int value;
        bool resumed;
        int seen;
        bool threw;
    };
    // Owner lives and 5 comes back; owner deleted first so nothing resumes and seen stays 0; owner
    // lives but the task throws, so the caller catches and still resumes.
    for (const Case c : {Case{true, 5, true, 5, false}, Case{false, 5, false, 0, false}, Case{true, -1, true, 0, true}}) {
        auto *owner = new QObject;
        bool resumed = false;
        bool threw = false;
        bool ended = false;
        int seen = 0;
        // The coroutine lambda has no captures and takes everything as parameters, so its frame
        // does not depend on the lambda object, which is a temporary that dies at the end of this
        // statement.
        [](QObject *o, QCoro::Task<int> inner, bool &r, int &v, bool &t) -> QCoro::Task<> {
            try {
                v = co_await whileAlive(o, std::move(inner));
            } catch (const std::runtime_error &) {
                t = true;
            }
            r = true;
        }(owner, later(c.value, ended), resumed, seen, threw);
        // Deleted while the inner task is still waiting on its timer.
        if (!c.ownerLives)
            delete owner;
        // The inner task must reach its end in every case, so the dead-owner case shows the work
        // ran but the caller was left behind.
        ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 10000));
        if (c.resumed)
            ASSERT_TRUE(QTest::qWaitFor([&] { return resumed; }, 10000));
        else
            QTest::qWait(20); // a caller would resume on the next pass of the event loop
        EXPECT_EQ(resumed, c.resumed) << c.ownerLives << c.value;
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(threw, c.threw);
        // Surviving owners are deleted only after the checks so they stay alive while the caller
        // resumes.
        if (c.ownerLives)
            delete owner;
    }
}

// ---- test support ----

TEST(TestAwait, ReturnsTheValueOrRethrowsEvenWhenTheTaskThrowsAtOnce)
{
    const auto later = [](int value) -> QCoro::Task<int> {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(1);
        co_await &timer;
        co_return value;
    };
    // await runs the event loop until the task returns, here after a 1 ms timer.
    EXPECT_EQ(test::await(later(7)), 7);
    // The co_return makes this lambda a coroutine, so the throw is stored in the task instead of
    // escaping the call; await must still rethrow it.
    const auto throwsAtOnce = []() -> QCoro::Task<int> {
        throw std::runtime_error("at once");
        co_return 0;
    };
    EXPECT_THROW(test::await(throwsAtOnce()), std::runtime_error);
}

TEST(TestAwait, ATaskThatNeverEndsFailsTheTestInsteadOfHanging)
{
    QTimer never;
    // An hour-long timer that will not fire during the test, so the task below never finishes.
    never.start(3600 * 1000);
    const auto endless = [](QTimer *timer) -> QCoro::Task<> { co_await timer; };
    bool gaveUp = false;
    // EXPECT_NONFATAL_FAILURE requires the block to record exactly one non-fatal failure
    // containing the given text; await also throws runtime_error, caught here so the block ends.
    EXPECT_NONFATAL_FAILURE(
        {
            try {
                // The second argument is the timeout in milliseconds, matched by the expected
                // message.
                test::await(endless(&never), 50);
            } catch (const std::runtime_error &) {
                gaveUp = true;
            }
        },
        "did not finish within 50 ms");
    EXPECT_TRUE(gaveUp);
}

// ---- persisted stores ----

TEST(Store, MergesStoredStateOverDefaultsAndWritesBackEveryChange)
{
    QTemporaryDir dir;
    LocalStorage storage(tempDb(dir));
    const QJsonObject defaults{{"a", 1}, {"nested", QJsonObject{{"x", 1}, {"y", 2}}}, {"list", QJsonArray{1, 2}}};
    // The saved state sets only nested.y, replaces the list and adds an unknown key.
    storage.setValue("@trader/demo", R"({"nested":{"y":5},"list":[9],"extra":true})");

    // Nested objects merge key by key (x from the defaults, y saved), an array is replaced whole,
    // and a top-level key missing from the saved state comes from the defaults.
    Store store("demo", defaults, &storage);
    EXPECT_EQ(store.get("a").toInt(), 1);
    EXPECT_EQ(store.get("nested").toObject(), (QJsonObject{{"x", 1}, {"y", 5}}));
    EXPECT_EQ(store.get("list").toArray(), QJsonArray{9});

    store.set("a", 7);
    // The storage key is "@trader/" followed by the store's name.
    const auto written = QJsonDocument::fromJson(storage.value("@trader/demo")->toUtf8()).object();
    EXPECT_EQ(written.value("a").toInt(), 7);
    EXPECT_EQ(written.value("nested").toObject().value("y").toInt(), 5); // whole state, not just the field

    // reset writes the defaults back exactly, so the unknown saved key is gone too.
    store.reset();
    const auto afterReset = QJsonDocument::fromJson(storage.value("@trader/demo")->toUtf8()).object();
    EXPECT_EQ(afterReset, defaults);
}

TEST(Store, DamagedStoredStateFallsBackToDefaultsAndIsRepairedOnNextWrite)
{
    QTemporaryDir dir;
    LocalStorage storage(tempDb(dir));
    // Text that is not JSON, a JSON array, a JSON string and an empty value: none is an object.
    for (const char *damaged : {"{not json", "[1,2,3]", "\"text\"", ""}) {
        storage.setValue("@trader/demo", QString::fromLatin1(damaged));
        Store store("demo", QJsonObject{{"a", 1}}, &storage);
        // Whatever the damage, the state is just the defaults.
        EXPECT_EQ(store.state(), (QJsonObject{{"a", 1}})) << damaged;
        store.set("a", 2);
        // The next write replaces the damaged text with the whole state as compact JSON.
        EXPECT_EQ(*storage.value("@trader/demo"), R"({"a":2})") << damaged;
    }
}

TEST(Store, SecondWindowReadsWhatTheFirstStored)
{
    QTemporaryDir dir;
    LocalStorage storage(tempDb(dir));
    Window first(&storage);
    first.ctx->store<ThemeStore>().setTheme("ocean");
    // A second window with its own name and path reads the same storage.
    Window second(&storage, "window_tab-1", "/window/trade/tab-1");
    EXPECT_EQ(second.ctx->store<ThemeStore>().currentThemeId(), "ocean");
    // The theme store is the only one that wrote, under a single key.
    EXPECT_EQ(storage.keys(), QStringList{"@trader/theme"});
}

// ---- notifications ----

TEST(Notifications, NothingIsQueuedWithoutAHost)
{
    // No storage behind this window.
    Window w(nullptr);
    auto &n = w.ctx->notifications();
    // Without a toast host nothing is posted and the call returns false.
    EXPECT_FALSE(n.toastSuccess("saved"));
    QObject host;
    // Any QObject serves as host; attaching it lets toasts be posted.
    n.attachToastHost(&host);
    QList<Notification> shown;
    QObject::connect(&n, &NotificationService::notificationPosted, [&](const Notification &x) { shown << x; });
    EXPECT_TRUE(n.toastWarn("careful"));
    EXPECT_TRUE(n.toastInfo("fyi", "Title", 1234));
    ASSERT_EQ(shown.size(), 2);
    // The summary defaults to the severity with a capital first letter, and the life to 4000 ms; a
    // title and a life given by the caller replace both.
    EXPECT_EQ(shown[0].severity, "warn");
    EXPECT_EQ(shown[0].summary, "Warn");
    EXPECT_EQ(shown[0].life, 4000);
    EXPECT_EQ(shown[1].summary, "Title");
    EXPECT_EQ(shown[1].life, 1234);
}

TEST(Notifications, ErrorPayloadRules)
{
    struct Case
    {
        const char *payload;
        QString title;
        QString summary;
        QString detail;
        bool recognised;
    };
    // An errors array makes a bulleted list of "field: message" or message, with other entries as
    // compact JSON or plain text and "Validation errors" as summary; a top-level array gives
    // "Errors"; a string or an object with message gives "Error"; a title replaces the summary;
    // anything else gets the generic text and counts as not recognised.
    const Case cases[] = {
        {R"({"errors":[{"field":"login","message":"is required"},{"message":"bad password"}]})", {}, "Validation errors",
         "• login: is required\n• bad password", true},
        {R"({"errors":[{"code":7}, "plain"]})", "Form", "Form", "• {\"code\":7}\n• plain", true},
        {R"(["one", {"field":"f","message":"m"}])", {}, "Errors", "• one\n• f: m", true},
        {R"("just text")", {}, "Error", "just text", true},
        {R"({"message":"Insufficient margin","statusCode":400})", {}, "Error", "Insufficient margin", true},
        {R"({})", {}, "Error", "An unexpected error occurred.", false},
        {R"({"error":"x"})", "Order", "Order", "An unexpected error occurred.", false},
    };
    for (const auto &c : cases) {
        // Wrapping in brackets lets fromJson parse a bare string or value, since a QJsonDocument
        // holds only an array or an object.
        const auto doc = QJsonDocument::fromJson(QByteArray("[") + c.payload + "]");
        const auto [n, recognised] = NotificationService::errorPayloadNotification(doc.array().at(0), c.title);
        EXPECT_EQ(n.summary, c.summary) << c.payload;
        EXPECT_EQ(n.detail, c.detail) << c.payload;
        // Every error notification lasts 6000 ms with severity "error", whatever the payload.
        EXPECT_EQ(n.life, 6000);
        EXPECT_EQ(n.severity, "error");
        EXPECT_EQ(recognised, c.recognised) << c.payload;
    }
}

TEST(Notifications, ConfirmationDefaultsAndMissingDialogAcceptsAtOnce)
{
    Window w(nullptr);
    auto &n = w.ctx->notifications();
    int confirmed = 0;
    ConfirmOptions options;
    options.onConfirm = [&] { ++confirmed; };
    // With no confirm host the callback runs at once, as if the user had accepted.
    n.toastConfirmation(options);
    EXPECT_EQ(confirmed, 1);

    QObject host;
    // After a host is attached the request is emitted instead, with every unset option filled with
    // its default.
    n.attachConfirmHost(&host);
    ConfirmOptions asked;
    QObject::connect(&n, &NotificationService::confirmationRequested, [&](const ConfirmOptions &o) { asked = o; });
    n.toastConfirmation(options);
    EXPECT_EQ(confirmed, 1); // waits for the user now
    EXPECT_EQ(asked.message, "Do you want to continue?");
    EXPECT_EQ(asked.header, "Confirmation required");
    EXPECT_EQ(asked.icon, "pi pi-exclamation-triangle");
    EXPECT_EQ(asked.acceptLabel, "Accept");
    EXPECT_EQ(asked.rejectLabel, "Cancel");
}

// ---- sounds ----

namespace {

// Shared record of what the fake backend loaded and what its clips played, in order.
struct SoundLog
{
    QStringList loads;
    QList<std::pair<QString, double>> plays;
};

// Records the path and volume of each play and always reports success; the other play arguments
// are ignored.
class FakeClip final : public SoundClip
{
public:
    FakeClip(SoundLog &log, QString path)
        : m_log(log)
        , m_path(std::move(path))
    {
    }
    bool play(double volume, double, QString *) override
    {
        m_log.plays.append({m_path, volume});
        return true;
    }

private:
    SoundLog &m_log;
    QString m_path;
};

// Each load is logged and returns a new fake clip; loading never fails.
class FakeBackend final : public SoundBackend
{
public:
    explicit FakeBackend(SoundLog &log)
        : m_log(log)
    {
    }
    std::unique_ptr<SoundClip> load(const QString &path, QString *) override
    {
        m_log.loads << path;
        return std::make_unique<FakeClip>(m_log, path);
    }

private:
    SoundLog &m_log;
};

} // namespace

TEST(Sound, VolumeIsClamped)
{
    Window w(nullptr);
    SoundService sound(*w.ctx);
    // Pairs of volume set and volume read back: values above 1 read 1, below 0 read 0, the rest
    // unchanged.
    const std::pair<double, double> cases[] = {{1.7, 1.0}, {-2, 0.0}, {0.25, 0.25}, {1.0, 1.0}, {0.0, 0.0}};
    for (const auto &[in, out] : cases) {
        sound.setVolume(in);
        EXPECT_DOUBLE_EQ(sound.volume(), out) << in;
    }
}

TEST(Sound, DisabledServiceNeitherLoadsNorPlaysAndCacheIsShared)
{
    Window w(nullptr);
    SoundLog log;
    // Sounds are registered on the window's shared cache before its backend is swapped for the
    // fake.
    w.ctx->sounds().registerDefaultSounds();
    w.ctx->sounds().setBackend(std::make_unique<FakeBackend>(log));

    SoundService muted(*w.ctx);
    // Services start enabled (a and b below play without a toggle), so one toggle mutes this one.
    muted.toggle();
    muted.playSuccess();
    muted.playError();
    EXPECT_TRUE(log.loads.isEmpty());
    EXPECT_TRUE(log.plays.isEmpty());

    // Both services use the window's cache, so the success sound is loaded once for both.
    SoundService a(*w.ctx), b(*w.ctx);
    a.setVolume(0.2);
    a.playSuccess();
    SoundOptions loud;
    loud.volume = 0.9;
    // An explicit option volume overrides the service's own, 0.9 instead of b's default.
    b.playSuccess(loud);
    b.play("fanfare"); // unknown type: warning only
    EXPECT_EQ(log.loads, QStringList{"/assets/sound/success.mp3"});
    ASSERT_EQ(log.plays.size(), 2);
    EXPECT_DOUBLE_EQ(log.plays[0].second, 0.2);
    EXPECT_DOUBLE_EQ(log.plays[1].second, 0.9);

    // The first preloadAll loads only the error sound that was not yet cached; the second loads
    // nothing.
    b.preloadAll();
    b.preloadAll();
    EXPECT_EQ(log.loads, (QStringList{"/assets/sound/success.mp3", "/assets/sound/error.wav"}));
}

TEST(Sound, RealBackendWithoutAudioDeviceNeverRaises)
{
    test::LogCapture log;
    Window w(nullptr);
    w.ctx->sounds().registerDefaultSounds();
    SoundService sound(*w.ctx);
    sound.preloadAll();
    sound.playSuccess();
    sound.playError();
    // Both sounds are cached after preload and play, whether or not an audio device exists.
    EXPECT_TRUE(w.ctx->sounds().isCached("success"));
    EXPECT_TRUE(w.ctx->sounds().isCached("error"));
    // Once the terminal has said sounds stay silent, a silent sound is no error.
    if (QMediaDevices::audioOutputs().isEmpty()) {
        EXPECT_FALSE(log.contains("Error playing sound"));
    }
}

// ---- themes ----

TEST(Theme, ToggleAndUnknownIds)
{
    Window w(nullptr);
    auto &theme = w.ctx->store<ThemeStore>();
    // Toggling turns light into dark and every other theme, ocean and sunset included, into light.
    const std::pair<const char *, const char *> toggles[] = {
        {"light", "dark"}, {"dark", "light"}, {"ocean", "light"}, {"sunset", "light"}};
    for (const auto &[from, to] : toggles) {
        theme.setTheme(from);
        theme.toggleTheme();
        EXPECT_EQ(theme.currentThemeId(), to) << from;
    }
    theme.setTheme("ocean");
    // An unknown id is ignored: the chosen and the applied theme stay ocean.
    theme.setTheme("neon");
    EXPECT_EQ(theme.currentThemeId(), "ocean");
    EXPECT_EQ(theme.appliedThemeId(), "ocean");
}

TEST(Theme, SunsetReachesTheWindow)
{
    Window w(nullptr);
    QWidget window;
    // Gives the theme store a widget to apply themes to.
    w.ctx->setWindow(&window);
    w.ctx->store<ThemeStore>().setTheme("sunset");
    // The theme reaches the window as properties, the palette's window colour and the style sheet.
    EXPECT_EQ(window.property("dataTheme").toString(), "sunset");
    EXPECT_TRUE(window.property("dark").toBool());
    EXPECT_EQ(window.property("themeColor").toString(), "#451a03");
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor("#451a03"));
    EXPECT_TRUE(window.styleSheet().contains("#451a03"));
    EXPECT_TRUE(w.ctx->store<ThemeStore>().isDarkMode());

    // Switching back to light clears the dark property and resets the window colour.
    w.ctx->store<ThemeStore>().setTheme("light");
    EXPECT_FALSE(window.property("dark").toBool());
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor("#ffffff"));
}

TEST(Theme, DamagedStoredIdAppliesNothingButReportsLight)
{
    QTemporaryDir dir;
    LocalStorage storage(tempDb(dir));
    // A saved id that no theme has, with auto-detect off.
    storage.setValue("@trader/theme", R"({"currentThemeId":"neon","autoDetect":false})");
    Window w(&storage);
    auto &theme = w.ctx->store<ThemeStore>();
    theme.initializeTheme();
    // Nothing is applied, yet the store reports the light theme and not dark mode.
    EXPECT_TRUE(theme.appliedThemeId().isEmpty());
    EXPECT_EQ(theme.currentTheme().id, "light");
    EXPECT_FALSE(theme.isDarkMode());
    theme.setTheme("dark"); // a choice from the menu repairs it
    // The repaired choice is written back to the same key.
    EXPECT_TRUE(storage.value("@trader/theme")->contains("\"dark\""));
}

TEST(Theme, AutoDetectFollowsTheSystemWithLightOrDarkOnly)
{
    QTemporaryDir dir;
    LocalStorage storage(tempDb(dir));
    // Saved as sunset, but with auto-detect on.
    storage.setValue("@trader/theme", R"({"currentThemeId":"sunset","autoDetect":true})");
    Window w(&storage);
    auto &system = w.ctx->store<SystemColorScheme>();
    // The system preference is set before initialising so the first applied theme follows it.
    system.setPrefersDark(false);
    auto &theme = w.ctx->store<ThemeStore>();
    theme.initializeTheme();
    // Auto-detect picks only light or dark, overriding the saved sunset.
    EXPECT_EQ(theme.currentThemeId(), "light");
    system.setPrefersDark(true);
    EXPECT_EQ(theme.currentThemeId(), "dark");
    theme.setAutoDetect(false);
    // This change is ignored while auto-detect is off.
    system.setPrefersDark(false);
    EXPECT_EQ(theme.currentThemeId(), "dark"); // no longer following
    theme.setAutoDetect(true);                 // switching on applies the current choice once
    EXPECT_EQ(theme.currentThemeId(), "light");
}

// ---- clock, logging ----

// ---- work held for the first frame ----

TEST(FirstFrame, HeldWorkRunsOnlyOnceTheWindowHasPaintedAndAfterWhatTheFramePosted)
{
    QTemporaryDir dir;
    LocalStorage storage(tempDb(dir));
    Window w(&storage);
    QWidget window;
    // A non-zero size so the window really paints when shown.
    window.resize(320, 200);
    w.ctx->setWindow(&window);
    FirstFrame &frame = w.ctx->store<FirstFrame>();
    QStringList order;
    // Registered before the window is shown, so it must wait for the first paint.
    frame.whenPainted(&window, [&] { order << QStringLiteral("held"); });
    // Running pending events alone does not run it: nothing has painted.
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame.isPainted());
    EXPECT_TRUE(order.isEmpty()) << "a window not yet shown has painted nothing";

    // Something the frame posts while it paints (as the start-up figure does) runs first.
    class PostOnPaint final : public QWidget
    {
    public:
        // Child widget whose paint posts zero-delay work, so the test can see whether held work
        // runs after it.
        PostOnPaint(QStringList &order, QWidget *parent) : QWidget(parent), m_order(order) {}
    protected:
        void paintEvent(QPaintEvent *) override
        {
            // Posted during the paint; held work must run after this, so it cannot be queued at
            // the moment of painting.
            QTimer::singleShot(0, this, [this] { m_order << QStringLiteral("posted by the frame"); });
        }
    private:
        QStringList &m_order;
    };
    // Covers the whole window so it paints when the window is shown.
    auto *child = new PostOnPaint(order, &window);
    child->resize(window.size());
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() == 2; }, 10000));
    EXPECT_TRUE(frame.isPainted());
    EXPECT_EQ(order, (QStringList{QStringLiteral("posted by the frame"), QStringLiteral("held")}));

    // Once painted, new work waits only for the next turn of the event loop.
    bool later = false;
    // Already painted, yet the work is not run inside the call itself.
    frame.whenPainted(&window, [&] { later = true; });
    EXPECT_FALSE(later);
    EXPECT_TRUE(QTest::qWaitFor([&] { return later; }, 10000));
}

TEST(FirstFrame, UnpaintedOrWindowlessContextsStillRunTheirWorkAndGoneContextsAreSkipped)
{
    QTemporaryDir dir;
    LocalStorage storage(tempDb(dir));
    {
        // A window that is never shown (started minimised, say): the fallback runs the work.
        Window w(&storage);
        QWidget window;
        w.ctx->setWindow(&window);
        FirstFrame &frame = w.ctx->store<FirstFrame>();
        int ran = 0;
        // A context that is destroyed before any held work can run.
        auto gone = std::make_unique<QObject>();
        frame.whenPainted(&window, [&] { ++ran; });
        frame.whenPainted(gone.get(), [&] { ran += 100; });
        gone.reset();
        // One millisecond short of the fallback: still nothing runs.
        w.scheduler->advance(FirstFrame::kFallbackMs - 1);
        QCoreApplication::processEvents();
        EXPECT_EQ(ran, 0);
        // The last millisecond makes the fallback treat the window as painted; the work then runs
        // on a later event-loop turn.
        w.scheduler->advance(1);
        EXPECT_TRUE(frame.isPainted());
        EXPECT_TRUE(QTest::qWaitFor([&] { return ran == 1; }, 10000));
        QCoreApplication::processEvents();
        // The gone context's work would have added 100.
        EXPECT_EQ(ran, 1) << "work whose context is gone is skipped";
    }
    {
        // No window at all: nothing to wait for.
        Window w(&storage);
        bool ran = false;
        // No window was set, so there is no paint to wait for and the work runs on the next
        // event-loop turn.
        w.ctx->store<FirstFrame>().whenPainted(nullptr, [&] { ran = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return ran; }, 10000));
    }
}

TEST(VirtualScheduler, FiresInDueOrderAndSkipsDeadContexts)
{
    // The clock starts at 0 and moves only on advance.
    VirtualScheduler clock(0);
    QStringList fired;
    auto *context = new QObject;
    // A null context never blocks a callback from firing.
    clock.singleShot(300, nullptr, [&] { fired << QString("b@%1").arg(clock.now()); });
    clock.singleShot(100, nullptr, [&] { fired << QString("a@%1").arg(clock.now()); });
    // Fires every 250 ms until cancelled through the returned handle.
    const auto rep = clock.repeating(250, nullptr, [&] { fired << QString("r@%1").arg(clock.now()); });
    // Its context is deleted before it is due, so it never fires.
    clock.singleShot(200, context, [&] { fired << "dead"; });
    delete context;
    // Within 550 ms: a@100, r@250, b@300, r@500; now() reports each callback's due time, not the
    // end of the advance.
    clock.advance(550);
    // Cancelled before 750, so r fires no more during the next 1000 ms.
    clock.cancel(rep);
    clock.advance(1000);
    EXPECT_EQ(fired, (QStringList{"a@100", "r@250", "b@300", "r@500"}));
    // 0 + 550 + 1000.
    EXPECT_EQ(clock.now(), 1550);
}

TEST(Redactor, MasksTokensAndRegisteredSecrets)
{
    // Secrets are registered globally, so every later redact call masks this string until it is
    // removed.
    Redactor::addSecret("hunter2-secret");
    // A token query parameter, a bearer header, the registered secret and a JSON token field,
    // mixed with values that must survive.
    const QString out = Redactor::redact(
        "GET wss://srv/app/ws?token=abc.def&x=1 Authorization: Bearer eyJhbGciOi.payload pw hunter2-secret "
        R"({"token":"t0k3n","login":"1001"})");
    EXPECT_FALSE(out.contains("abc.def"));
    EXPECT_FALSE(out.contains("eyJhbGciOi"));
    EXPECT_FALSE(out.contains("hunter2-secret"));
    EXPECT_FALSE(out.contains("t0k3n"));
    // The neighbouring query parameter and the JSON login field are left as they were.
    EXPECT_TRUE(out.contains("&x=1"));
    EXPECT_TRUE(out.contains("\"login\":\"1001\""));
    Redactor::removeSecret("hunter2-secret");
    // After removal the string is no longer masked.
    EXPECT_TRUE(Redactor::redact("hunter2-secret").contains("hunter2-secret"));
}

TEST(SecretStore, MemoryModeKeepsSecretsAndRedactsThem)
{
    SecretStore secrets(SecretStore::Mode::Memory);
    EXPECT_TRUE(test::await(secrets.write("uuid:1001:password", "s3cret-pass")));
    EXPECT_EQ(test::await(secrets.read("uuid:1001:password")), std::optional<QString>("s3cret-pass"));
    // Writing a secret also makes it masked in logs, with no explicit addSecret call.
    EXPECT_FALSE(Redactor::redact("pw=s3cret-pass").contains("s3cret-pass"));
    test::await(secrets.remove("uuid:1001:password"));
    // A removed key reads as absent, not as an empty string.
    EXPECT_EQ(test::await(secrets.read("uuid:1001:password")), std::nullopt);
}

TEST(SecretStore, SystemStoreOrItsFallbackKeepsTheSecret)
{
    // With a credential store the secret lands there; without one the store falls back to memory.
    SecretStore secrets(SecretStore::Mode::System, QStringLiteral("Quorbex Trader tests"));
    ASSERT_TRUE(test::await(secrets.write("test:1001:token", "tok-abcdef")));
    EXPECT_EQ(test::await(secrets.read("test:1001:token")), std::optional<QString>("tok-abcdef"));
    test::await(secrets.remove("test:1001:token"));
    EXPECT_EQ(test::await(secrets.read("test:1001:token")), std::nullopt);
}
