/*
 * Exercises a client instance's window frame: the loader's fade and removal, which root view each
 * route mounts, themes read from storage, toast stacking and expiry, screenshot colours, the
 * timing of the view swap on login, and unreadable saved settings. Each test builds an
 * InstanceWindow whose ClientInstance runs on a VirtualScheduler, so its timers fire only when the
 * test calls advance(). Deferred deletions run only when flushDeletes is called, which lets a test
 * tell a hidden widget from a destroyed one. Storage is null except where a test seeds or inspects
 * saved values.
 */
#include "TestSupport.h"

#include <client/app/NotificationHost.h>
#include <client/app/NotificationService.h>
#include <client/app/ThemeStore.h>
#include <client/instance/ClientInstance.h>
#include <client/instance/RootView.h>
#include <client/instance/StartupLoader.h>
#include <client/session/AuthStore.h>
#include <client/workspace/LayoutStore.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace qb;

namespace {

/// One window with its client instance on a virtual clock.
struct InstanceWindow
{
    InstanceWindow(LocalStorage *storage, const QString &label, const QString &path)
    {
        // The raw pointer is taken before the unique_ptr is moved into the instance, because after
        // the move clock is empty.
        auto clock = std::make_unique<VirtualScheduler>();
        scheduler = clock.get();
        // A fixed 1280x720 size gives the geometry and pixel checks known dimensions.
        window.resize(1280, 720);
        instance = std::make_unique<ClientInstance>(label, QUrl(path), ProcessServices{&shell, storage, &secrets},
                                                    &window, std::move(clock));
        // The window is shown after the instance is built, so child widgets it has already created
        // that are not explicitly hidden appear with it.
        window.show();
    }
    test::FakeShell shell;
    SecretStore secrets{SecretStore::Mode::Memory};
    QWidget window;
    VirtualScheduler *scheduler = nullptr;
    // Declared last, so it is destroyed first, while the window, shell and secret store it was
    // given still exist.
    std::unique_ptr<ClientInstance> instance;
};

void flushDeletes()
{
    // No event loop runs in these tests, so deleteLater requests wait until this call processes
    // them for every receiver.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}


} // namespace

TEST(Frame, LoaderFadesAfterMountAndIsRemovedLater)
{
    InstanceWindow w(nullptr, "main", "/");
    ASSERT_NE(w.instance->loader(), nullptr);
    EXPECT_TRUE(w.instance->loader()->isVisible());
    // The fade starts at exactly 100 virtual ms: 99 is not enough, 99 + 1 is.
    w.scheduler->advance(99);
    EXPECT_FALSE(w.instance->loader()->isFading());
    w.scheduler->advance(1);
    ASSERT_NE(w.instance->loader(), nullptr);
    EXPECT_TRUE(w.instance->loader()->isFading());
    // While fading, the loader lets mouse input pass through to the view beneath.
    EXPECT_TRUE(w.instance->loader()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // At 399 ms after the fade began the loader survives a flush; at 400 it has been deleted.
    w.scheduler->advance(299);
    flushDeletes();
    EXPECT_NE(w.instance->loader(), nullptr);
    w.scheduler->advance(1);
    flushDeletes();
    EXPECT_EQ(w.instance->loader(), nullptr);
}

TEST(Frame, RoutesPickTheRootView)
{
    InstanceWindow main(nullptr, "main", "/");
    EXPECT_EQ(main.instance->routeName(), "trade-module");
    EXPECT_NE(main.window.findChild<QWidget *>("AuthPanel"), nullptr);

    // A detached panel never shows the logged-out screen, whatever the session.
    InstanceWindow floating(nullptr, "window_tab-1", "/window/trade/tab-1");
    EXPECT_EQ(floating.instance->routeName(), "floating-window");
    EXPECT_EQ(floating.window.findChild<QWidget *>("AuthPanel"), nullptr);

    // The positions route shows the positions panel alone.
    InstanceWindow positions(nullptr, "window_positions", "/orders/positions");
    EXPECT_EQ(positions.instance->routeName(), "positions");
    EXPECT_NE(positions.window.findChild<QWidget *>("PositionsPanel"), nullptr);
    EXPECT_EQ(positions.window.findChild<QWidget *>("Workspace"), nullptr);

    // For an unmatched route the name is empty and the routed view holds no child widgets.
    InstanceWindow unknown(nullptr, "modal_1_x", "/no/such/route");
    EXPECT_TRUE(unknown.instance->routeName().isEmpty());
    EXPECT_TRUE(unknown.instance->rootView()->routedView()->findChildren<QWidget *>().isEmpty());
}

TEST(Frame, StoredThemeIsAppliedAtMount)
{
    QTemporaryDir dir;
    LocalStorage storage(dir.filePath("storage.sqlite"));
    storage.setValue("@trader/theme", R"({"currentThemeId":"sunset","autoDetect":false})");
    InstanceWindow w(&storage, "main", "/");
    EXPECT_EQ(w.window.property("dataTheme").toString(), "sunset");
    EXPECT_EQ(w.window.palette().color(QPalette::Window), QColor("#451a03"));
}

TEST(Frame, NotificationsStackAndExpire)
{
    InstanceWindow w(nullptr, "main", "/");
    auto &n = w.instance->context().notifications();
    ASSERT_TRUE(n.hasToastHost());
    ASSERT_TRUE(n.hasConfirmHost());
    // Lifetimes of 4000 and 6000 ms: after advancing 4000 only the error remains, and after 2000
    // more neither does.
    EXPECT_TRUE(n.toastSuccess("Order placed", {}, 4000));
    EXPECT_TRUE(n.toastError("Not enough margin", {}, 6000));
    auto *host = w.instance->rootView()->notificationHost();
    EXPECT_EQ(host->visibleCount(), 2);
    // bottom right of the window
    EXPECT_GT(host->geometry().left(), w.window.width() / 2);
    EXPECT_GT(host->geometry().top(), w.window.height() / 2);
    w.scheduler->advance(4000);
    flushDeletes();
    EXPECT_EQ(host->visibleCount(), 1);
    w.scheduler->advance(2000);
    flushDeletes();
    EXPECT_EQ(host->visibleCount(), 0);
}

TEST(Frame, MainWindowLooksRightInLightAndDark)
{
    QTemporaryDir dir;
    LocalStorage storage(dir.filePath("storage.sqlite"));
    for (const char *id : {"light", "dark"}) {
        storage.setValue("@trader/theme", QString(R"({"currentThemeId":"%1"})").arg(id));
        InstanceWindow w(&storage, "main", "/");
        // 400 ms covers the loader's 100 ms delay plus its 300 ms fade, and the flush deletes it
        // before the grab.
        w.scheduler->advance(400);
        flushDeletes();
        w.instance->context().notifications().toastInfo("Prices are streaming", "Connected");
        const QImage shot = w.window.grab().toImage();
        ASSERT_FALSE(shot.isNull());
        ASSERT_TRUE(shot.save(test::artifactPath(QString("main-window-%1.png").arg(id))));
        // The logged-out screen is painted in the theme's surface colour around a card in its
        // background colour; the loader is gone.
        const Theme *theme = findTheme(id);
        // x=5 at mid height lies outside the card; 60 px right of centre lies inside it.
        EXPECT_EQ(shot.pixelColor(5, shot.height() / 2), theme->colors.surface) << id;
        EXPECT_EQ(shot.pixelColor(shot.width() / 2 + 60, shot.height() / 2), theme->colors.background) << id;
    }
}

TEST(Frame, LoggingInReplacesTheViewOnlyAfterTheChangeReturns)
{
    InstanceWindow w(nullptr, "main", "/");
    const QPointer<QWidget> loggedOut = w.window.findChild<QWidget *>("AuthPanel");
    ASSERT_NE(loggedOut, nullptr);
    // A handler inside the outgoing view may be what changed the session: the view must
    // outlive the change.
    bool aliveDuringChange = false;
    // The lambda's context is the outgoing view, so if that view were destroyed first the
    // connection would drop and the flag would stay false.
    QObject::connect(&w.instance->context().store<AuthStore>(), &Store::changed, loggedOut.data(),
                     [&] { aliveDuringChange = !loggedOut.isNull(); });
    w.instance->context().store<AuthStore>().patch({{"loggedUser", QJsonObject{{"id", 1}, {"login", "7"}}}, {"token", "t"}});
    EXPECT_TRUE(aliveDuringChange);
    ASSERT_FALSE(loggedOut.isNull());
    // After the patch returns the old view is only hidden, with Workspace already mounted; it is
    // destroyed on the next deferred-delete flush.
    EXPECT_TRUE(loggedOut->isHidden());
    EXPECT_NE(w.window.findChild<QWidget *>("Workspace"), nullptr);
    flushDeletes();
    EXPECT_TRUE(loggedOut.isNull());
}

TEST(Frame, UnreadableSettingsAreToldOnceAndNotWrittenOver)
{
    QTemporaryDir dir;
    LocalStorage storage(dir.filePath("storage.sqlite"));
    storage.setValue("@trader/theme", R"({"currentThemeId":"dark"})");
    // Reads fail from before the instance is built, so its startup load sees the failure.
    storage.setReadsFail(true);
    InstanceWindow w(&storage, "main", "/");
    auto *host = w.instance->rootView()->notificationHost();
    EXPECT_EQ(host->visibleCount(), 1);
    const QStringList texts = [&] {
        QStringList out;
        for (QLabel *label : host->findChildren<QLabel *>())
            out << label->text();
        return out;
    }();
    EXPECT_TRUE(texts.join('|').contains("Could not read saved settings")) << texts.join('|').toStdString();
    // Changing the theme while reads fail sets up the later check that the seeded value was not
    // written over.
    w.instance->context().store<ThemeStore>().setTheme("ocean");

    // A second instance on the same storage must not show the warning again.
    InstanceWindow second(&storage, "window_tab-1", "/window/trade/tab-1");
    EXPECT_EQ(second.instance->rootView()->notificationHost()->visibleCount(), 0); // once per run
    // Reads are turned back on so the stored value can be checked; it is still the seeded dark
    // theme, not ocean.
    storage.setReadsFail(false);
    EXPECT_EQ(storage.value("@trader/theme"), QString(R"({"currentThemeId":"dark"})"));
}
