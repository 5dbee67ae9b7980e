/*
 * Exercises the client's update flow against a scripted shell and a fake HTTP transport: the
 * version check, the screen each server status brings up, the install with its progress rule and
 * storage flags, the confirmation after a restart, and keyboard and accessibility containment
 * behind blocking screens. UpdaterShell stands in for the native updater and records progress
 * samples and restart calls. UpdateWindow wires it, an in-memory secret store, a virtual scheduler
 * and the fake transport into an AppContext, and answers every request with the JSON set by
 * policy(). Tests build a RootView on that context, call mounted() to start the check, and wait
 * with checked() before asserting. KeyboardWindow adds a shown, active window with a field, a BUY
 * button and installed shortcuts, so focus and key routing can be observed.
 */
#include "FakeTransport.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include <client/api/ApiRequest.h>
#include <client/app/DeploymentConfig.h>
#include <client/app/LocalStorage.h>
#include <client/instance/AppUpdate.h>
#include <client/instance/RootView.h>
#include <client/instance/UpdateScreens.h>
#include <client/app/AppEvents.h>
#include <client/app/NotificationService.h>
#include <client/workspace/Shortcuts.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLineEdit>
#include <QVBoxLayout>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace qb;

namespace {

/// A shell whose updater is scripted: an update or none, download events, a failure.
class UpdaterShell final : public ShellBridge
{
public:
    // Shell calls other than the updater's always succeed with an empty result, so only the update
    // path can fail in these tests.
    QCoro::Task<ShellResult> invoke(const QString &, const QJsonObject &) override { co_return ShellResult::success(); }
    // The running version 1.0.5 reappears in the asserted check query and in the blocked screen's
    // text.
    [[nodiscard]] QString appVersion() const override { return QStringLiteral("1.0.5"); }
    [[nodiscard]] QString platformName() const override { return platform; }
    [[nodiscard]] QByteArray asset(const QString &) const override { return {}; }
    void closeWindow(const QString &) override {}
    void restart() override
    {
        // The counter is bumped before the possible throw, so a test sees one attempt even when
        // the restart fails.
        ++restarts;
        if (!restartError.isEmpty())
            throw std::runtime_error(restartError.toStdString());
    }
    QCoro::Task<std::optional<UpdateHandle>> checkUpdate() override
    {
        // A non-empty checkError makes the check fail with that text; otherwise the configured
        // handle is returned, and an empty one means the updater has nothing newer.
        if (!checkError.isEmpty())
            throw std::runtime_error(checkError.toStdString());
        std::optional<UpdateHandle> answer = offered;
        co_return answer;
    }
    QCoro::Task<> downloadAndInstall(UpdateHandle, std::function<void(UpdateEvent, qint64)> onEvent) override
    {
        // Reports Started with 1000, then one Progress event per chunk, sampling progress() after
        // each so the test records the percentage the app exposed at that moment.
        onEvent(UpdateEvent::Started, 1000);
        for (int i = 0; i < chunks; ++i) {
            onEvent(UpdateEvent::Progress, 10);
            progressSeen << progress();
        }
        // The failure comes after every Progress event but before Finished, so a refused package
        // never reaches the Finished step.
        if (!installError.isEmpty())
            throw std::runtime_error(installError.toStdString());
        onEvent(UpdateEvent::Finished, 0);
        co_return;
    }

    // Samples read -1 until a test binds this to the app's downloadProgress.
    std::function<int()> progress = [] { return -1; };
    QString platform = QStringLiteral("macos");
    // Left empty, the updater reports that nothing newer exists.
    std::optional<UpdateHandle> offered;
    QString checkError;
    QString installError;
    QString restartError;
    // Twenty chunks is the count the 5-to-95 expectation in ProgressRuleFlagsAndRestart is built
    // on.
    int chunks = 20;
    QList<int> progressSeen;
    int restarts = 0;
};

// Holds one client context wired to the scripted shell and the fake transport, plus the request
// log and the answer the tests change between checks.
struct UpdateWindow
{
    explicit UpdateWindow(LocalStorage *storage)
    {
        // The scheduler is moved into the context, so only a raw pointer is kept; it stays valid
        // while ctx lives, and tests advance it to fire timers such as the success overlay's
        // auto-close.
        auto clock = std::make_unique<VirtualScheduler>();
        scheduler = clock.get();
        config.centralUrl = QStringLiteral("https://central.example");
        // The context gets addresses of shell, secrets and config; those members are declared
        // before ctx, so they are built before it and destroyed after it.
        ctx = std::make_unique<AppContext>(QStringLiteral("main"), QUrl(QStringLiteral("/")),
                                           ProcessServices{&shell, storage, &secrets, &config}, std::move(clock));
        ctx->store<ApiLayer>().setTransport(transport);
        // The handler reads status and answer at request time, so a test can change either one and
        // then run another check on the same context.
        transport->handler = [this](const HttpRequest &r) {
            asked << r.url;
            return test::FakeTransport::json(status, answer);
        };
    }
    // The answer is rebuilt from scratch each call: current 1.0.6, client 1.0.5, minimum 1.0.3 and
    // the given status. Keys in extra are then inserted, replacing any base key of the same name,
    // e.g. download_url for the blocking screens.
    void policy(const char *standing, QJsonObject extra = {})
    {
        answer = QJsonObject{{"status", standing}, {"current_version", "1.0.6"}, {"client_version", "1.0.5"}, {"min_supported_version", "1.0.3"}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            answer.insert(it.key(), it.value());
    }

    UpdaterShell shell;
    SecretStore secrets{SecretStore::Mode::Memory};
    DeploymentConfig config;
    VirtualScheduler *scheduler = nullptr;
    std::unique_ptr<AppContext> ctx;
    std::shared_ptr<test::FakeTransport> transport = std::make_shared<test::FakeTransport>();
    QJsonObject answer;
    // HTTP status of every answer; 200 unless a test sets a failure such as 503.
    int status = 200;
    // The URL of each request in order, used both to count checks and to inspect the query.
    QList<QUrl> asked;
};

/// Waits until the version check has been asked and answered.
[[nodiscard]] bool checked(const UpdateWindow &w, RootView &root)
{
    // Both conditions must hold, a request recorded and a state other than checking, with a 10 s
    // limit; the result is false on timeout.
    return QTest::qWaitFor([&] { return !w.asked.isEmpty() && root.update().uiState() != "checking"; }, 10000);
}

} // namespace

TEST(VersionCheck, PlatformAndAddress)
{
    test::LogCapture log;
    // Known platform names pass through unchanged and log no warning.
    EXPECT_EQ(version::platformForCheck("macos"), "macos");
    EXPECT_EQ(version::platformForCheck("windows"), "windows");
    EXPECT_EQ(version::platformForCheck("linux"), "linux");
    EXPECT_FALSE(log.contains("Plataforma no reconocida"));
    // An unknown platform maps to windows and logs the warning with the name it got.
    EXPECT_EQ(version::platformForCheck("freebsd"), "windows");
    EXPECT_TRUE(log.contains("Plataforma no reconocida: freebsd, usando 'windows' por defecto"));
    // The query keeps the order app_key, platform, version.
    EXPECT_EQ(version::checkAddress("https://c.example", "quorbex-trader-desk", "macos", "1.0.5"),
              "https://c.example/api/version/check?app_key=quorbex-trader-desk&platform=macos&version=1.0.5");
}

// Each server status maps to a UI state and at most one screen, identified by object name; an
// unknown status is treated like OK.
TEST(VersionCheck, EveryStatusGivesItsStateAndScreen)
{
    struct Case { const char *status; const char *state; const char *screen; };
    const Case cases[] = {
        {"OK", "idle", nullptr},
        {"OPTIONAL_UPDATE", "available", "OptionalUpdateModal"},
        {"FORCED_UPDATE", "forced", "ForcedUpdateModal"},
        {"BLOCKED", "blocked", "BlockedScreen"},
        {"SOMETHING_NEW", "idle", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        LocalStorage storage(QString{});
        UpdateWindow w(&storage);
        w.policy(c.status, {{"changelog", "• Faster charts\n• New ticket"}});
        // Without client_version in the answer, the blocked text must fall back to the running
        // version from the shell.
        w.answer.remove("client_version");
        QWidget window;
        RootView root(*w.ctx, new QWidget, &window);
        root.resize(1280, 800);
        root.mounted();
        ASSERT_TRUE(checked(w, root));
        ASSERT_EQ(w.asked.size(), 1);
        // version comes from UpdaterShell::appVersion and platform from its platform field.
        EXPECT_EQ(w.asked.first().query(), "app_key=quorbex-trader-desk&platform=macos&version=1.0.5");
        EXPECT_EQ(root.update().uiState(), c.state);
        QWidget *screen = root.currentUpdateScreen();
        EXPECT_EQ(screen ? screen->objectName() : QString(), c.screen ? QString::fromLatin1(c.screen) : QString());
        if (screen) {
            // A screenshot of each screen is saved as a test artifact named after it.
            ASSERT_TRUE(root.grab().save(test::artifactPath(QString("update-%1.png").arg(c.screen))));
        }
        if (screen && QString::fromLatin1(c.status) == "BLOCKED") {
            // An answer without the reported version still names the running one.
            const auto *running = screen->findChild<QLabel *>("BlockedVersion");
            ASSERT_NE(running, nullptr);
            // The running version here is 1.0.5, since client_version was removed from the answer.
            EXPECT_EQ(running->text(), "La versión 1.0.5 está bloqueada.");
        }
        if (screen && QString::fromLatin1(c.status) != "BLOCKED") {
            // Every screen other than the blocked one shows the changelog passed to policy.
            const auto *notes = screen->findChild<QLabel *>("UpdateChangelog");
            ASSERT_NE(notes, nullptr);
            EXPECT_EQ(notes->text(), "• Faster charts\n• New ticket");
        }
    }

    // Escape and "Recordar luego" leave the optional dialog; nothing leaves the required one.
    LocalStorage storage(QString{});
    UpdateWindow w(&storage);
    QWidget window;
    RootView root(*w.ctx, new QWidget, &window);
    w.policy("OPTIONAL_UPDATE");
    root.mounted();
    ASSERT_TRUE(checked(w, root));
    // Escape dismisses the optional dialog to idle, yet the fetched version info is kept.
    QTest::keyClick(root.currentUpdateScreen(), Qt::Key_Escape);
    EXPECT_EQ(root.update().uiState(), "idle");
    EXPECT_EQ(root.currentUpdateScreen(), nullptr);
    EXPECT_TRUE(root.update().versionInfo().has_value());
    w.policy("FORCED_UPDATE");
    // A second check on the same view, now forced, brings up the required screen, where Escape
    // leaves the state forced.
    test::await(root.update().checkForUpdates());
    QTest::keyClick(root.currentUpdateScreen(), Qt::Key_Escape);
    EXPECT_EQ(root.update().uiState(), "forced");

    // A failed check shows nothing and lets the user work on; clearError then goes idle.
    w.status = 503;
    // A 503 answer with a message puts the view in error, with that message after the prefix
    // "Failed to check version: ".
    w.answer = {{"message", "Service down"}};
    test::await(root.update().checkForUpdates());
    EXPECT_EQ(root.update().uiState(), "error");
    EXPECT_EQ(root.update().errorMessage().value_or(""), "Failed to check version: Service down");
    EXPECT_EQ(root.currentUpdateScreen(), nullptr);
    root.update().clearError();
    EXPECT_EQ(root.update().uiState(), "idle");
}

TEST(VersionCheck, GoesToTheNetworkOnlyOnceTheWindowHasPaintedItsFirstFrame)
{
    LocalStorage storage(QString{});
    UpdateWindow w(&storage);
    w.policy("OK");
    QWidget window;
    window.resize(640, 400);
    // The context is tied to this window, whose first painted frame gates the check.
    w.ctx->setWindow(&window);
    RootView root(*w.ctx, new QWidget, &window);
    root.mounted();
    // With the window still hidden, a 10 ms wait gives an early check the chance to fire; none
    // may.
    QTest::qWait(10);
    EXPECT_TRUE(w.asked.isEmpty());
    window.show();
    // Showing the window lets the first frame paint, after which exactly one request goes out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.asked.size() == 1; }, 10000));
    EXPECT_EQ(root.update().uiState(), "idle");
}

TEST(VersionCheck, TheBlockingScreenOffersOnlyAWebDownload)
{
    // Only the https address yields a download button; an empty address and a file: address yield
    // none.
    for (const auto &[url, shown] : {std::pair{"https://example.com/download", true}, std::pair{"", false},
                                     std::pair{"file:///etc/passwd", false}}) {
        VersionInfo info;
        info.status = "BLOCKED";
        // An empty address leaves downloadUrl unset instead of setting it to an empty string.
        if (QString::fromLatin1(url).size())
            info.downloadUrl = QString::fromLatin1(url);
        BlockedScreen screen(info);
        EXPECT_EQ(screen.downloadButton() != nullptr, shown) << url;
    }
}

TEST(UpdateInstall, ProgressRuleFlagsAndRestart)
{
    LocalStorage storage(QString{});
    UpdateWindow w(&storage);
    QWidget window;
    RootView root(*w.ctx, new QWidget, &window);
    // Binding progress to the app's own downloadProgress makes each sample the value the UI would
    // show mid-download.
    w.shell.progress = [&root] { return root.update().downloadProgress(); };

    // The updater has nothing newer (a manifest at the running version): back to idle, also when required.
    w.policy("FORCED_UPDATE");
    root.mounted();
    ASSERT_TRUE(checked(w, root));
    // With nothing offered, performUpdate goes back to idle even from forced, and the required
    // screen is removed.
    test::await(root.update().performUpdate());
    EXPECT_EQ(root.update().uiState(), "idle");
    EXPECT_EQ(root.currentUpdateScreen(), nullptr);

    // Twenty chunks: 5, 10, … 95 and no further until Finished; then the flags and the restart.
    w.shell.offered = UpdateHandle{"1.0.6", "1.0.5", "2026-12-01T00:00:00Z", "notes", {}};
    test::await(root.update().performUpdate());
    QList<int> expected;
    // For chunk i the app shows min(5·i, 95): chunk 19 gives 95 and chunk 20 stays at 95, since
    // only Finished brings it to 100.
    for (int i = 1; i <= 20; ++i)
        expected << std::min(5 * i, 95);
    EXPECT_EQ(w.shell.progressSeen, expected);
    EXPECT_EQ(root.update().downloadProgress(), 100);
    EXPECT_EQ(w.shell.restarts, 1);
    // The pending flag and the new version are stored before the restart; the next start reads
    // them to show the success overlay.
    EXPECT_EQ(storage.value(AppUpdate::kPendingKey), std::optional<QString>("true"));
    EXPECT_EQ(storage.value(AppUpdate::kVersionKey), std::optional<QString>("1.0.6"));

    // A refused package (signature) leaves the running version and says nothing.
    storage.remove(AppUpdate::kPendingKey);
    w.shell.installError = "signature does not match the public key";
    test::await(root.update().performUpdate());
    EXPECT_EQ(root.update().uiState(), "error");
    EXPECT_EQ(root.update().errorMessage().value_or(""), "signature does not match the public key");
    // restarts stays at 1: a refused package never reaches a restart.
    EXPECT_EQ(w.shell.restarts, 1);
    EXPECT_FALSE(storage.value(AppUpdate::kPendingKey).has_value());

    // The progress overlay hides its bar at 0.
    UpdatingOverlay overlay;
    // A fresh overlay starts at 0 with its bar hidden; any positive value shows it along with the
    // percent text.
    EXPECT_TRUE(overlay.bar()->isHidden());
    overlay.setProgress(35);
    EXPECT_FALSE(overlay.bar()->isHidden());
    EXPECT_EQ(overlay.percentText()->text(), "35%");
    overlay.resize(1280, 800);
    ASSERT_TRUE(overlay.grab().save(test::artifactPath("update-UpdatingOverlay.png")));
}

TEST(UpdateInstall, OnlyTheFirstWindowAfterTheRestartConfirmsIt)
{
    LocalStorage storage(QString{});
    // Storage is seeded as a previous run leaves it after installing 1.0.6 and asking for a
    // restart.
    storage.setValue(AppUpdate::kPendingKey, "true");
    storage.setValue(AppUpdate::kVersionKey, "1.0.6");
    UpdateWindow first(&storage);
    first.policy("OK");
    QWidget window;
    RootView root(*first.ctx, new QWidget, &window);
    root.resize(1280, 800);
    root.mounted();
    // The success overlay appears right at mount, before any version check has run.
    QWidget *screen = root.currentUpdateScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->objectName(), "UpdateSuccessOverlay");
    EXPECT_TRUE(screen->findChild<QLabel *>("UpdateSuccessLine")->text().endsWith("a la versión 1.0.6"));
    // The first window consumes the pending flag, so the second window on the same storage finds
    // nothing to confirm.
    EXPECT_FALSE(storage.value(AppUpdate::kPendingKey).has_value());

    UpdateWindow second(&storage);
    second.policy("OK");
    QWidget window2;
    RootView other(*second.ctx, new QWidget, &window2);
    other.mounted();
    EXPECT_EQ(other.currentUpdateScreen(), nullptr);

    // A click inside the card keeps it; it closes by itself 5 s after it showed.
    window.show();
    ASSERT_TRUE(checked(first, root));
    auto *overlay = qobject_cast<UpdateSuccessOverlay *>(screen);
    // A click on the card's centre must not dismiss the overlay.
    QTest::mouseClick(overlay, Qt::LeftButton, {}, overlay->card()->geometry().center());
    EXPECT_EQ(root.currentUpdateScreen(), screen);
    // At 4999 ms of virtual time the overlay is still up; one more millisecond reaches 5 s and
    // closes it, possibly through the event loop, hence the wait.
    first.scheduler->advance(4999);
    EXPECT_EQ(root.currentUpdateScreen(), screen);
    first.scheduler->advance(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.currentUpdateScreen() == nullptr; }, 10000));
    EXPECT_EQ(root.currentUpdateScreen(), nullptr);
}

TEST(UpdateInstall, AFailedRestartLeavesTheRunningVersionUsableAndSaysWhy)
{
    LocalStorage storage(QString{});
    UpdateWindow w(&storage);
    QWidget window;
    // The routed view is kept so the test can check it is usable again after the failure.
    auto *routed = new QWidget;
    RootView root(*w.ctx, routed, &window);
    root.resize(1280, 800);
    QList<Notification> shown;
    QObject host;
    w.ctx->notifications().attachToastHost(&host);
    // Every posted notification is collected, to check that exactly one error notice with the
    // restart message appears.
    QObject::connect(&w.ctx->notifications(), &NotificationService::notificationPosted, [&](const Notification &n) { shown << n; });
    w.policy("FORCED_UPDATE");
    root.mounted();
    ASSERT_TRUE(checked(w, root));
    ASSERT_EQ(root.update().uiState(), "forced");

    // Installed, but the new build cannot be started (a no-exec mount, another platform's binary).
    w.shell.offered = UpdateHandle{"1.0.6", "1.0.5", "2026-12-01T00:00:00Z", "notes", {}};
    // The install succeeds and only the restart throws, so restarts ends at 1 and the error text
    // is the restart message verbatim.
    w.shell.restartError = "the new version could not be started (/opt/q/quorbex-trader: execv: Exec format error)";
    test::await(root.update().performUpdate());
    EXPECT_EQ(w.shell.restarts, 1);
    EXPECT_EQ(root.update().uiState(), "error");
    EXPECT_EQ(root.update().errorMessage().value_or(""), w.shell.restartError);
    // The forced screen is gone and the routed view is enabled, so the running version stays
    // usable.
    EXPECT_EQ(root.currentUpdateScreen(), nullptr);
    EXPECT_TRUE(routed->isEnabled());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().severity, "error");
    EXPECT_EQ(shown.first().detail, w.shell.restartError);
    // Nothing claims at the next start that an update happened.
    EXPECT_FALSE(storage.value(AppUpdate::kPendingKey).has_value());
    // Neither key is left behind, so the next start has no update to confirm.
    EXPECT_FALSE(storage.value(AppUpdate::kVersionKey).has_value());
}

namespace {

/// A window with a routed view that has a field, a BUY button and the window's shortcuts.
struct KeyboardWindow
{
    // Builds a shown, active window whose routed view holds a field and a BUY button, counting
    // button clicks and shortcut-panel toggles.
    explicit KeyboardWindow(LocalStorage *storage)
        : w(storage)
    {
        auto *layout = new QVBoxLayout(routed);
        field = new QLineEdit(routed);
        buy = new QPushButton(QStringLiteral("BUY"), routed);
        layout->addWidget(field);
        layout->addWidget(buy);
        QObject::connect(buy, &QPushButton::clicked, [this] { ++buys; });
        // The RootView wraps the routed view and then fills the window through a margin-free
        // layout.
        root = new RootView(*w.ctx, routed, &window);
        auto *outer = new QVBoxLayout(&window);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(root);
        window.resize(1280, 800);
        w.ctx->setWindow(&window);
        // Shortcuts are installed and ShortcutsTogglePanel is counted; Ctrl+/ is the key the tests
        // use to detect it.
        w.ctx->store<Shortcuts>().install();
        w.ctx->bus().subscribe<ShortcutsTogglePanel>(&window, [this](const ShortcutsTogglePanel &) { ++shortcutHelp; });
        // The window must be shown and active so focus changes and key delivery work as they do
        // for a user.
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    /// Keys as the keyboard sends them: to whatever has the focus now.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = {})
    {
        // Keys go to the widget that has focus right now, falling back to the window, so tests see
        // where focus actually went.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QTest::keyClick(target, k, mods);
    }

    UpdateWindow w;
    QWidget window;
    QWidget *routed = new QWidget;
    QLineEdit *field = nullptr;
    QPushButton *buy = nullptr;
    RootView *root = nullptr;
    int buys = 0;
    int shortcutHelp = 0;
};

} // namespace

// For both blocking states: focus is trapped in the screen, the view behind cannot take focus,
// shortcuts stop, and an accessibility press on BUY does nothing.
TEST(UpdateScreens, BlockingScreensKeepTheKeyboardAndTheShortcuts)
{
    for (const char *standing : {"BLOCKED", "FORCED_UPDATE"}) {
        SCOPED_TRACE(standing);
        LocalStorage storage(QString{});
        KeyboardWindow k(&storage);
        k.buy->setFocus();
        // Ctrl+/ works before the screen appears, giving the baseline count of 1.
        k.key(Qt::Key_Slash, Qt::ControlModifier);
        ASSERT_EQ(k.shortcutHelp, 1) << "the shortcuts work while no screen is shown";
        k.w.policy(standing, {{"download_url", "https://example.com/download"}});
        k.root->mounted();
        ASSERT_TRUE(checked(k.w, *k.root));
        QWidget *screen = k.root->currentUpdateScreen();
        ASSERT_NE(screen, nullptr);

        // Tab and Shift+Tab go round the screen; Space and Enter press nothing behind it.
        for (int i = 0; i < 6; ++i) {
            // Odd steps send Backtab and even steps Tab; after each one, focus must be the screen
            // or one of its descendants.
            k.key(i % 2 ? Qt::Key_Backtab : Qt::Key_Tab);
            QWidget *focus = QApplication::focusWidget();
            ASSERT_TRUE(focus == screen || screen->isAncestorOf(focus)) << (focus ? focus->metaObject()->className() : "no focus");
        }
        k.field->setFocus(); // refused: the view behind is out of reach
        EXPECT_FALSE(k.field->hasFocus());
        k.key(Qt::Key_Slash, Qt::ControlModifier);
        // The count stays at 1, so the shortcut did not act while the screen was up.
        EXPECT_EQ(k.shortcutHelp, 1);
        // A screen reader cannot press what lies behind either.
        QAccessibleInterface *buy = QAccessible::queryAccessibleInterface(k.buy);
        ASSERT_NE(buy, nullptr);
        // The accessible press action is the path a screen reader would use to press the button
        // behind the screen.
        buy->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTest::qWait(150); // a press is an animated click: it would land 100 ms later
        EXPECT_EQ(k.buys, 0);
        // The screen is still up after all of the above, with its state unchanged.
        EXPECT_EQ(k.root->update().uiState(), QString::fromLatin1(standing) == "BLOCKED" ? "blocked" : "forced");
    }
}

TEST(UpdateScreens, TheOptionalDialogLeavesTypingAloneAndInstallsOnlyOnItsButton)
{
    LocalStorage storage(QString{});
    KeyboardWindow k(&storage);
    k.field->setFocus();
    // Text typed before the dialog appears checks that the dialog does not take focus away from
    // the field.
    QTest::keyClicks(k.field, "1.2");
    k.w.policy("OPTIONAL_UPDATE");
    k.root->mounted();
    ASSERT_TRUE(checked(k.w, *k.root));
    auto *dialog = qobject_cast<OptionalUpdateModal *>(k.root->currentUpdateScreen());
    ASSERT_NE(dialog, nullptr);

    // The field keeps the keys; Enter typed there installs nothing; no shortcut acts.
    EXPECT_TRUE(k.field->hasFocus());
    k.key(Qt::Key_5);
    k.key(Qt::Key_Return);
    k.key(Qt::Key_Slash, Qt::ControlModifier);
    // "1.2" plus the typed 5 gives "1.25"; Return and Ctrl+/ changed neither the text nor the
    // shortcut count.
    EXPECT_EQ(k.field->text(), "1.25");
    EXPECT_EQ(k.shortcutHelp, 0);
    // The short wait lets any queued reaction to those keys run before the state is checked.
    QTest::qWait(10); // keys in the field must not have acted on the dialog meanwhile
    EXPECT_EQ(k.root->update().uiState(), "available");

    // Leaving the field leads into the dialog, never to the ticket behind it.
    k.key(Qt::Key_Tab);
    QWidget *focus = QApplication::focusWidget();
    ASSERT_TRUE(focus && dialog->isAncestorOf(focus));
    // The first Tab out of the field lands on the dialog's close button.
    EXPECT_EQ(focus, dialog->closeButton());
    for (int i = 0; i < 5; ++i) {
        k.key(Qt::Key_Tab);
        EXPECT_TRUE(dialog->isAncestorOf(QApplication::focusWidget()));
        // Return on whatever button has focus must not install; only an explicit press of the
        // install button does.
        k.key(Qt::Key_Return); // Enter on any of its buttons installs nothing
    }
    EXPECT_EQ(k.buys, 0);
    EXPECT_EQ(k.root->update().uiState(), "available");

    // An explicit press of the install button installs.
    while (QApplication::focusWidget() != dialog->updateButton())
        k.key(Qt::Key_Tab);
    k.key(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return k.root->update().uiState() == "idle"; }, 10000));
    // The state returns to idle because the shell offers no update; reaching idle shows the
    // updater was asked.
    EXPECT_EQ(k.root->update().uiState(), "idle"); // the updater had nothing newer: it was asked
    EXPECT_TRUE(k.routed->isEnabled());
    // Once the dialog closes, focus returns to the field it held before.
    EXPECT_TRUE(k.field->hasFocus()); // the keyboard goes back where it was
}
