/*
 * Tests the desktop shell. Shell commands take a name and JSON arguments and open, focus and close
 * windows by label or report machine facts; the tests call them through invokeNow or awaited
 * invoke. Other tests cover the label, asset and route helpers, and start-up behaviour: the
 * restart environment, and confirming or rolling back an installed update. ShellFixture gives each
 * test a new Shell in a temporary data directory with in-memory secrets.
 */
#include "TestSupport.h"

#include <client/instance/ClientInstance.h>
#include <client/instance/Router.h>
#include <shell/AssetStore.h>
#include <shell/CommandArgs.h>
#include <shell/PackedAssets.h>
#include <shell/Shell.h>
#include <shell/ShellWindow.h>
#include <shell/Updater.h>

#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QSysInfo>
#include <QTest>

#include <gtest/gtest.h>

using namespace qb;

namespace {

// Holds the six keys create_window requires, each of the right type; tests remove or retype one at
// a time.
QJsonObject windowArgs(const QString &label)
{
    return {{"label", label}, {"url", "/window/trade/" + label}, {"width", 800}, {"height", 600},
            {"title", "Trade - Quorbex"}, {"center", true}};
}

struct ShellFixture : ::testing::Test
{
    // Declared before shell, so the Shell is destroyed before its data directory is deleted.
    QTemporaryDir dir;
    std::unique_ptr<Shell> shell;
    void SetUp() override
    {
        ShellOptions options;
        options.dataDir = dir.path();
        options.secretMode = SecretStore::Mode::Memory;
        shell = std::make_unique<Shell>(options);
    }
};

} // namespace

// Each error must name the key in backticks and the command, then say what was wrong: missing, or
// expected and actual type. An Undefined case drops the key instead of setting it.
TEST_F(ShellFixture, CreateWindowRejectsMissingOrMistypedArgumentsByName)
{
    struct Case
    {
        const char *name;
        QJsonValue bad; // undefined: leave the argument out
        const char *expect;
    };
    const Case cases[] = {
        {"label", QJsonValue::Undefined, "missing required key label"},
        {"url", QJsonValue::Undefined, "missing required key url"},
        {"width", QJsonValue::Undefined, "missing required key width"},
        {"height", QJsonValue::Undefined, "missing required key height"},
        {"title", QJsonValue::Undefined, "missing required key title"},
        {"center", QJsonValue::Undefined, "missing required key center"},
        {"width", QStringLiteral("800"), "expected a number, got a string"},
        {"center", 1, "expected a boolean, got a number"},
        {"label", QJsonValue::Null, "expected a string, got null"},
    };
    for (const auto &c : cases) {
        QJsonObject args = windowArgs("tab-1");
        if (c.bad.isUndefined())
            args.remove(c.name);
        else
            args.insert(c.name, c.bad);
        const ShellResult r = shell->invokeNow("create_window", args);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_TRUE(r.error.contains(QString("`%1`").arg(c.name))) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains("create_window")) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(c.expect)) << r.error.toStdString();
    }
    EXPECT_TRUE(shell->windowLabels().isEmpty()); // nothing was opened
    // The key is misspelled, so the error must name the missing `label`.
    const ShellResult close = shell->invokeNow("close_window", {{"lable", "x"}});
    EXPECT_FALSE(close.ok);
    EXPECT_TRUE(close.error.contains("`label`") && close.error.contains("close_window"));
}

TEST_F(ShellFixture, WindowsByLabelWithTheirOwnClient)
{
    // Duplicate labels are refused as "already exists", and a label with a space and "!" is
    // refused too.
    ASSERT_TRUE(shell->invokeNow("create_window", windowArgs("window_tab-1")).ok);
    const ShellResult again = shell->invokeNow("create_window", windowArgs("window_tab-1"));
    EXPECT_FALSE(again.ok);
    EXPECT_TRUE(again.error.contains("already exists"));
    EXPECT_FALSE(shell->invokeNow("create_window", windowArgs("bad label!")).ok);

    ASSERT_TRUE(shell->invokeNow("create_window", windowArgs("modal_1700000000000_abc123xyz")).ok);
    ShellWindow *a = shell->window("window_tab-1");
    ShellWindow *b = shell->window("modal_1700000000000_abc123xyz");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->windowTitle(), "Trade - Quorbex");
    EXPECT_EQ(a->size(), QSize(800, 600));
    // Each window gets its own client context and event bus; a trade window URL routes to
    // floating-window.
    EXPECT_NE(&a->client().context(), &b->client().context());
    EXPECT_NE(&a->client().context().bus(), &b->client().context().bus());
    EXPECT_EQ(a->client().routeName(), "floating-window");

    EXPECT_TRUE(shell->invokeNow("focus_window", {{"label", "window_tab-1"}}).ok);
    EXPECT_TRUE(shell->invokeNow("close_window", {{"label", "window_tab-1"}}).ok);
    // Closing completes later, so the test polls the label list for up to 10 s.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->windowLabels() == QStringList{"modal_1700000000000_abc123xyz"}; }, 10000))
        << shell->windowLabels().join(' ').toStdString();
    // Closing or focusing a window that is not open is a success that does nothing.
    EXPECT_TRUE(shell->invokeNow("close_window", {{"label", "window_tab-1"}}).ok);
    EXPECT_TRUE(shell->invokeNow("focus_window", {{"label", "nope"}}).ok);
}

TEST_F(ShellFixture, MachineFactsAndVersion)
{
    // get_device_info is awaited through invoke, while the other commands here answer through
    // invokeNow.
    const ShellResult device = test::await(shell->invoke("get_device_info", {}));
    ASSERT_TRUE(device.ok);
    const QJsonObject d = device.value.toObject();
#if defined(Q_OS_LINUX)
    EXPECT_EQ(d.value("os_name").toString(), "Linux");
#endif
    // A build architecture of "arm64" is reported as "aarch64"; any other is passed through
    // unchanged.
    const QString expectedArch = QSysInfo::buildCpuArchitecture() == "arm64" ? "aarch64" : QSysInfo::buildCpuArchitecture();
    EXPECT_EQ(d.value("arch").toString(), expectedArch);
    EXPECT_EQ(d.value("hostname").toString(), QSysInfo::machineHostName());
    for (const char *key : {"os_version", "os_type", "locale", "hardware_id"})
        EXPECT_TRUE(d.contains(key)) << key;

    const ShellResult hardware = shell->invokeNow("get_hardware_info", {});
    ASSERT_TRUE(hardware.ok);
    // The hardware command must return a null hardware_id and an empty MAC list here.
    EXPECT_TRUE(hardware.value.toObject().value("hardware_id").isNull());
    EXPECT_EQ(hardware.value.toObject().value("macs").toArray(), QJsonArray{});

    // open_devtools is refused.
    EXPECT_FALSE(shell->invokeNow("open_devtools", {}).ok);
    EXPECT_EQ(shell->appVersion(), "1.0.5");
    EXPECT_EQ(shell->platformName(), "linux");
}

TEST(CommandArgs, WindowLabels)
{
    // Letters, digits, underscore, hyphen, slash and colon pass; an empty label, a space, a dot, a
    // non-ASCII letter and a semicolon fail.
    for (const char *ok : {"main", "window_tab-1", "modal_1700000000000_a1b2c3d4e", "a/b:c"})
        EXPECT_TRUE(isValidWindowLabel(ok)) << ok;
    for (const char *bad : {"", "with space", "dot.ted", "ñ", "semi;colon"})
        EXPECT_FALSE(isValidWindowLabel(QString::fromUtf8(bad))) << bad;
}

TEST(Assets, LookupRule)
{
    // Lookup order: the exact path, then the path plus ".html", then the start page. The query
    // string is ignored, and a folder path like "/assets/sound/" falls back to the start page.
    const std::pair<const char *, const char *> cases[] = {
        {"/index.html", "/index.html"},
        {"/", "/index.html"},
        {"/index", "/index.html"},                       // path + ".html"
        {"/icons/icon.svg", "/icons/icon.svg"},          // exact
        {"/window/trade/tab-1", "/index.html"},          // any route falls back to the start page
        {"/auth/connect?data=%7B%7D", "/index.html"},    // the query plays no part
        {"/assets/sound/error.wav", "/assets/sound/error.wav"},
        {"/assets/sound/", "/index.html"},
    };
    for (const auto &[request, expected] : cases)
        EXPECT_EQ(AssetStore::resolve(request), expected) << request;
}

TEST(Assets, PackedFilesDecodeToTheirSources)
{
    const std::pair<const char *, const char *> files[] = {
        {"/index.html", "assets/index.html"},
        {"/icons/128x128@2x.png", "assets/icons/128x128@2x.png"},
        {"/assets/sound/success.mp3", "assets/sound/success.mp3"},
        {"/assets/sound/error.wav", "assets/sound/error.wav"},
    };
    // Each packed file must decode byte for byte to its source file; an unknown path gives
    // nullopt.
    for (const auto &[packed, source] : files) {
        QFile f(QStringLiteral(QUORBEX_SOURCE_DIR "/") + source);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << source;
        EXPECT_EQ(AssetStore::file(packed), std::optional<QByteArray>(f.readAll())) << packed;
    }
    EXPECT_EQ(AssetStore::file("/nope.js"), std::nullopt);

    // A truncated stream is refused rather than served short.
    const packed::Entry *icon = nullptr;
    // Searches the packed entry table linearly for the icon.
    for (std::size_t i = 0; i < packed::kEntryCount; ++i)
        if (QByteArray(packed::kEntries[i].path) == "/icons/128x128@2x.png")
            icon = &packed::kEntries[i];
    ASSERT_NE(icon, nullptr);
    // Half the compressed bytes, with the full raw size expected, must yield nullopt rather than a
    // short file.
    EXPECT_EQ(AssetStore::decompress(icon->data, icon->size / 2, icon->rawSize), std::nullopt);
}

TEST(Router, Routes)
{
    struct Case
    {
        const char *path;
        const char *name; // empty: no route
    };
    // A partial path such as "/window/trade" or "/auth" matches no route.
    const Case cases[] = {
        {"/", "trade-module"},           {"/auth/connect", "connect-account"},
        {"/window/trade/tab-9", "floating-window"}, {"/orders", "orders"},
        {"/orders/positions", "positions"},         {"/window/trade", ""},
        {"/auth", ""},                              {"/nowhere", ""},
    };
    for (const auto &c : cases) {
        const auto m = matchRoute(c.path);
        EXPECT_EQ(m ? m->name : QString(), QString(c.name)) << c.path;
    }
    // The floating route captures the window type and tab id as named parameters.
    const auto floating = matchRoute("/window/chart/tab-42");
    ASSERT_TRUE(floating);
    EXPECT_EQ(floating->params.value("type"), "chart");
    EXPECT_EQ(floating->params.value("tabId"), "tab-42");
}

TEST(Shell, RestartCarriesAScriptedStartsPasswordInTheEnvironmentOnly)
{
    QTemporaryDir dir;
    // Both passes share one data directory; only the scripted pass sets an automatic login.
    for (const bool scripted : {true, false}) {
        ShellOptions options;
        options.dataDir = dir.path();
        options.secretMode = SecretStore::Mode::Memory;
        if (scripted) {
            // A login that never reaches a server: the start takes the password all the same.
            options.autoServer = "127.0.0.1:1";
            options.autoLogin = "5001";
            options.autoPassword = "pw-restart";
        }
        // Clears any inherited value, so the unscripted pass proves the shell adds nothing.
        qunsetenv("QUORBEX_PASSWORD");
        Shell shell(options);
        QString error;
        ASSERT_TRUE(shell.start(&error)) << error.toStdString();
        // The password is carried only in the restart environment, and only for a scripted start.
        const QProcessEnvironment environment = shell.restartEnvironment();
        if (scripted)
            EXPECT_EQ(environment.value("QUORBEX_PASSWORD"), "pw-restart");
        else
            EXPECT_FALSE(environment.contains("QUORBEX_PASSWORD"));
    }
}

TEST(Shell, AnUpdatedVersionConfirmsItsStartAndAnUnconfirmedOneIsUndoneWithANotice)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("quorbex-trader");
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    };
    const auto read = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    ShellOptions options;
    options.dataDir = dir.filePath("profile");
    options.secretMode = SecretStore::Mode::Memory;
    options.installTarget = target;
    const auto noticeShown = [](Shell &shell) {
        for (const QLabel *label : shell.window("main")->findChildren<QLabel *>())
            if (label->text().contains("se restauró la versión anterior"))
                return true;
        return false;
    };

    // The first start of the new version keeps the old one until its window is up and running.
    ASSERT_TRUE(write(target, "previous build"));
    // Installs the new build, keeping the previous one beside the target as ".old" until a start
    // confirms it.
    Updater::install(target, "new build", "1.0.6");
    {
        Shell shell(options);
        QString error;
        ASSERT_TRUE(shell.start(&error)) << error.toStdString();
        // ".old" still exists right after start and disappears once the window is up; the new
        // build stays with no notice.
        EXPECT_TRUE(QFile::exists(target + ".old"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(target + ".old"); }, 10000));
        EXPECT_EQ(read(target), "new build");
        EXPECT_FALSE(noticeShown(shell));
    }

    // A start of the new version that never confirmed (it crashed): the next one puts the
    // previous version back and tells the user.
    ASSERT_TRUE(write(target, "previous build"));
    Updater::install(target, "new build", "1.0.7");
    // Called directly here, checkAtStart plays a start that never confirmed and must report
    // Unconfirmed. The next Shell start then restores the previous build, removes ".old" and shows
    // the notice.
    ASSERT_EQ(Updater::checkAtStart(target).outcome, Updater::StartCheck::Outcome::Unconfirmed);
    Shell shell(options);
    QString error;
    ASSERT_TRUE(shell.start(&error)) << error.toStdString();
    EXPECT_EQ(read(target), "previous build");
    EXPECT_FALSE(QFile::exists(target + ".old"));
    EXPECT_TRUE(noticeShown(shell));
}
