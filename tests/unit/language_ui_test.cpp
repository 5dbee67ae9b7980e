// The logged-out screens (login, broker choice, demo form, connect window) and the system menu in English and in Spanish, and the language choice.
#include "FakeTransport.h"
#include "LanguageTexts.h"
#include "TestSupport.h"

#include <client/accounts/AuthPanel.h>
#include <client/accounts/ConnectModal.h>
#include <client/accounts/DemoForm.h>
#include <client/api/ApiRequest.h>
#include <client/app/Language.h>
#include <client/app/NotificationService.h>
#include <client/app/SettingsStore.h>
#include <client/app/ThemeStore.h>
#include <chartkit/views/ChartWidget.h>
#include <client/session/AuthStore.h>
#include <client/session/BrokerStore.h>
#include <client/instance/ClientInstance.h>
#include <client/instance/UpdateScreens.h>
#include <client/workspace/Keycaps.h>
#include <client/workspace/SystemMenu.h>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace qb;

namespace {

using test::expectIn;
using test::textsOf;

// Every test in this suite runs once per language code; the fake transport keeps any request these
// screens make off the network.
class InLanguage : public test::InLanguageBase
{
protected:
    void SetUp() override
    {
        InLanguageBase::SetUp();
        window.ctx->store<ApiLayer>().setTransport(std::make_shared<test::FakeTransport>());
    }

    test::Window window{nullptr};
};

} // namespace

TEST_P(InLanguage, LoggedOutScreens)
{
    AuthPanel panel(*window.ctx);
    panel.resize(1280, 760);
    // Each entry gives the text as written in the sources, then its English and its Spanish form;
    // the source text is Spanish for some screens, so the English catalogue must translate those
    // too.
    expectIn(code(), textsOf(&panel),
             {
                 {"Account Management", "Account Management", "Gestión de cuentas"},
                 {"Login / Register", "Login / Register", "Iniciar sesión / Registrarse"},
                 {"Open Demo account", "Open Demo account", "Abrir cuenta demo"},
                 {"Select Broker", "Select Broker", "Seleccionar bróker"},
                 {"Search brokers (min 3 characters)", "Search brokers (min 3 characters)", "Buscar brókeres (mín. 3 caracteres)"},
                 {"Show password", "Show password", "Mostrar contraseña"},
                 {"Connect account", "Connect account", "Conectar cuenta"},
             },
             "login screen");
    ASSERT_TRUE(panel.grab().save(test::artifactPath(QStringLiteral("login-screen-%1.png").arg(code()))));

    // The demo form, built when its entry is first chosen.
    const QString demoEntry = code() == QLatin1String(language::kEnglish) ? QStringLiteral("Open Demo account") : QStringLiteral("Abrir cuenta demo");
    for (QPushButton *button : panel.findChildren<QPushButton *>())
        if (button->text() == demoEntry)
            button->click();
    auto *demo = panel.findChild<DemoForm *>();
    ASSERT_NE(demo, nullptr);
    expectIn(code(), textsOf(demo),
             {
                 {"Create Demo Account", "Create Demo Account", "Crear cuenta demo"},
                 {"Master Password", "Master Password", "Contraseña maestra"},
                 {"Select a group", "Select a group", "Seleccione un grupo"},
                 {"✅ Account created successfully", "✅ Account created successfully", "✅ Cuenta creada correctamente"},
             },
             "demo form");

    // The broker card and the credentials page once a broker is chosen.
    window.ctx->store<BrokerStore>().setBroker(QJsonObject{{"uuid", "b-a"}, {"name", "Alpha"}, {"server", "alpha.example:9443"}});
    expectIn(code(), textsOf(&panel),
             {
                 {"Logo", "Logo", "Logotipo"},
                 {"Back to broker search", "Back to broker search", "Volver a la búsqueda de brókeres"},
                 {"Enter your login ID", "Enter your login ID", "Introduzca su ID de usuario"},
             },
             "credentials");

    ConnectModal modal(*window.ctx);
    expectIn(code(), textsOf(&modal), {{"Conectar a nueva cuenta", "Connect a new account", "Conectar una nueva cuenta"}}, "connect window");
}

TEST_P(InLanguage, SystemMenu)
{
    // Logged in with one broker account, so the accounts item reads "Accounts (1)".
    window.ctx->store<AuthStore>().patch({{"loggedUser", QJsonObject{{"id", 7}, {"login", "1"}}}, {"token", "t1"}});
    window.ctx->store<BrokerStore>().addOrUpdateActiveBroker(QJsonObject{{"uuid", "b-a"}, {"name", "Alpha"}}, "1", "pw-1", "t1");
    SystemMenu menu(*window.ctx);
    // The first top-level item holds the accounts; its first child's first child is the account
    // whose context menu is checked.
    QTreeWidgetItem *accounts = menu.tree()->topLevelItem(0);
    ASSERT_NE(accounts, nullptr);
    // Each context menu is built on request and owned here.
    std::unique_ptr<QMenu> accountsActions(menu.contextMenuFor(accounts));
    std::unique_ptr<QMenu> accountActions(menu.contextMenuFor(accounts->child(0)->child(0)));
    QStringList texts = textsOf(&menu) + textsOf(accountsActions.get()) + textsOf(accountActions.get());
    // The account's login and the brokers' names are data, not texts.
    texts.removeAll(QStringLiteral("Alpha"));
    expectIn(code(), texts,
             {
                 {"Menú del Sistema", "System Menu", "Menú del sistema"},
                 {"Cuentas (%1)", "Accounts (1)", "Cuentas (1)"},
                 {"Trade History", "Trade History", "Historial"},
                 {"Logout", "Logout", "Cerrar sesión"},
                 {"Conectar nueva cuenta", "Connect a new account", "Conectar una nueva cuenta"},
                 {"Eliminar cuenta", "Remove account", "Eliminar cuenta"},
             },
             "system menu");
    ASSERT_TRUE(menu.grab().save(test::artifactPath(QStringLiteral("system-menu-%1.png").arg(code()))));
}

TEST_P(InLanguage, LoggedInWorkspace)
{
    // A whole main window, logged in, as a trader first sees it.
    test::FakeShell shell;
    // Secrets are kept in memory, so the instance needs no system keychain.
    SecretStore secrets{SecretStore::Mode::Memory};
    QWidget frame;
    frame.resize(1440, 900);
    auto clock = std::make_unique<VirtualScheduler>();
    VirtualScheduler *scheduler = clock.get();
    ClientInstance instance(QStringLiteral("main"), QUrl(QStringLiteral("/")), ProcessServices{&shell, nullptr, &secrets, nullptr}, &frame,
                            std::move(clock));
    AppContext &ctx = instance.context();
    ctx.store<ApiLayer>().setTransport(std::make_shared<test::FakeTransport>());
    ctx.store<AuthStore>().patch({{"loggedUser", QJsonObject{{"id", 7}, {"login", "5001001"}}}, {"token", "t1"}});
    frame.show();
    // Lets the instance's scheduled work run before looking for the workspace.
    scheduler->advance(400);
    // Widgets released with deleteLater are deleted now, so their texts aren't collected with the
    // workspace's.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(frame.findChild<QWidget *>(QStringLiteral("Workspace")), nullptr);
    // The keyboard help, opened as its button opens it.
    auto *keys = frame.findChild<Keycaps *>();
    ASSERT_NE(keys, nullptr);
    keys->click();
    QStringList texts = textsOf(&frame);
    // The account login is data and is not checked as a text.
    texts.removeAll(QStringLiteral("5001001"));
    expectIn(code(), texts,
             {
                 {"Menú del Sistema", "System Menu", "Menú del sistema"},
                 {"Positions", "Positions", "Posiciones"},
                 {"History", "History", "Historial"},
                 {"📊 Indicadores", "📊 Indicators", "📊 Indicadores"},
                 {"📈 Nueva orden", "📈 New order", "📈 Nueva orden"},
                 {"Account:", "Account:", "Cuenta:"},
                 {"Atajos de Teclado", "Keyboard shortcuts", "Atajos de teclado"},
                 {"Guardar Layout", "Save Layout", "Guardar diseño"},
             },
             "workspace");
    // Offline, the chart's notice covers it in the chart's own background, in either theme.
    auto *chart = frame.findChild<chart::ChartWidget *>();
    ASSERT_NE(chart, nullptr);
    // A point in the chart's middle column, a third of the way down, where the offline notice
    // covers it.
    const QPoint chartMiddle = chart->mapTo(&frame, QPoint(chart->width() / 2, chart->height() / 3));
    for (const char *theme : {"light", "dark"}) {
        ctx.store<ThemeStore>().setTheme(QString::fromLatin1(theme));
        scheduler->advance(100);
        const QImage shot = frame.grab().toImage();
        ASSERT_TRUE(shot.save(test::artifactPath(QStringLiteral("workspace-%1-%2.png").arg(QLatin1String(theme), code()))));
        // The pixel there must be the chart's own background colour in each theme.
        EXPECT_EQ(shot.pixelColor(chartMiddle), chart->options().background) << theme;
    }
}

TEST_P(InLanguage, UpdateScreens)
{
    VersionInfo info{QStringLiteral("FORCED_UPDATE"), QStringLiteral("1.2.0"), QStringLiteral("1.0.5"), QStringLiteral("1.1.0"),
                     QStringLiteral("https://downloads.example/quorbex"), QStringLiteral("Faster charts")};
    OptionalUpdateModal optional(info);
    ForcedUpdateModal forced(info);
    BlockedScreen blocked(info);
    UpdatingOverlay updating;
    UpdateSuccessOverlay done(*window.ctx, QStringLiteral("1.2.0"));
    QStringList texts;
    // Texts from all five update screens are checked together.
    for (QWidget *screen : std::initializer_list<QWidget *>{&optional, &forced, &blocked, &updating, &done})
        texts << textsOf(screen);
    texts.removeAll(QStringLiteral("Faster charts")); // the server's changelog
    expectIn(code(), texts,
             {
                 {"Nueva versión disponible", "New version available", "Nueva versión disponible"},
                 {"Recordar luego", "Remind me later", "Recordármelo más tarde"},
                 {"Actualización requerida", "Update required", "Actualización necesaria"},
                 {"Versión no soportada", "Unsupported version", "Versión no admitida"},
                 {"Actualizando aplicación", "Updating the application", "Actualizando la aplicación"},
                 {"Continuar", "Continue", "Continuar"},
             },
             "update screens");
    blocked.resize(900, 640);
    ASSERT_TRUE(blocked.grab().save(test::artifactPath(QStringLiteral("blocked-screen-%1.png").arg(code()))));
}

// Runs each InLanguage test once in English and once in Spanish.
INSTANTIATE_TEST_SUITE_P(Language, InLanguage, ::testing::Values("en", "es"));

TEST(LanguageChoice, KeptForTheNextStartWithANoteInTheChosenLanguage)
{
    LocalStorage storage(QString{});
    // The stored choice starts as English.
    ASSERT_EQ(language::chooseAtStart(storage, QLocale(QStringLiteral("en_US"))), "en");
    test::Window window(&storage);
    QObject toastHost;
    auto &toasts = window.ctx->notifications();
    toasts.attachToastHost(&toastHost);
    QStringList notes;
    // Collects the detail of every posted notification.
    QObject::connect(&toasts, &NotificationService::notificationPosted, [&](const Notification &n) { notes << n.detail; });

    SystemMenu menu(*window.ctx);
    const auto checked = [&] {
        QStringList codes;
        for (const QAction *action : menu.languageMenu()->actions())
            if (action->isChecked())
                codes << action->data().toString();
        return codes;
    };
    // The language menu offers two choices, the second labelled "Español", and the stored language
    // is the checked one.
    ASSERT_EQ(menu.languageMenu()->actions().size(), 2);
    EXPECT_EQ(checked(), QStringList{"en"});
    EXPECT_EQ(menu.languageMenu()->actions()[1]->text(), "Español");

    menu.languageMenu()->actions()[1]->trigger();
    EXPECT_EQ(language::stored(storage), "es");
    EXPECT_EQ(checked(), QStringList{"es"});
    // The note is written in the newly chosen language, not the running one.
    EXPECT_EQ(notes, QStringList{"El nuevo idioma se aplicará a partir del próximo inicio."});

    // Choosing the current language or an unsupported code posts no note and leaves the stored
    // choice alone.
    menu.chooseLanguage(QStringLiteral("es")); // already chosen: nothing to say
    menu.chooseLanguage(QStringLiteral("fr"));
    EXPECT_EQ(notes.size(), 1);
    EXPECT_EQ(language::stored(storage), "es");

    menu.chooseLanguage(QStringLiteral("en"));
    EXPECT_EQ(language::stored(storage), "en");
    // Switching back to English stores it and posts the note in English.
    EXPECT_EQ(notes.value(1), "The new language applies from the next start.");
    // The choice is what the next start uses, whatever the system's locale.
    EXPECT_EQ(language::chooseAtStart(storage, QLocale(QStringLiteral("es_ES"))), "en");
}
