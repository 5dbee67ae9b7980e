/*
 * Starts the desktop shell. After installing the redacting message handler, it parses the command
 * line; --help and --version are answered by a console-only application. Otherwise it builds the
 * GUI application, creates the data folder and fills ShellOptions from options, environment and
 * build defaults. Conflicting or unreadable inputs print a reason to stderr and return 1 before
 * any window exists; then look, language and the Shell are set up and the event loop runs.
 */
#include <shell/AppIdentity.h>
#include "Shell.h"

#include <client/app/Language.h>
#include <client/app/Logging.h>
#include <client/app/StartupClock.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLocale>
#include <QStandardPaths>
#include <QStyleFactory>

#include <cstdio>

namespace {

// The named font is used only when installed; the point size is set either way.
void setupLook(QApplication &app)
{
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font = app.font();
    if (QFontDatabase::families().contains(QStringLiteral("Inter")))
        font.setFamily(QStringLiteral("Inter"));
    font.setPointSizeF(9.5);
    app.setFont(font);
}

// Called right after each application object is made and before parser.process, since the version
// option prints applicationVersion and the standard data location is built from these names.
void setIdentity()
{
    QCoreApplication::setApplicationName(QString::fromLatin1(qb::identity::kProductName));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(qb::identity::kVersion));
    QCoreApplication::setOrganizationName(QString::fromLatin1(qb::identity::kOrganization));
    QCoreApplication::setOrganizationDomain(QString::fromLatin1(qb::identity::kBundleId));
}

// Scans the raw arguments before any application object exists; an information option anywhere
// counts, so "--data-dir x -v" returns true.
bool asksForInformationOnly(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--help" || arg == "-h" || arg == "--help-all" || arg == "--version" || arg == "-v")
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    // Installed first, so output from every later step goes through it.
    qb::installRedactingMessageHandler();
    qb::markStartupStage("main entered");

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(qb::identity::kDescription));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption dataDir(QStringLiteral("data-dir"),
                                     QStringLiteral("Keep local storage in <dir> instead of the user's application data folder."),
                                     QStringLiteral("dir"));
    parser.addOption(dataDir);
    const QCommandLineOption centralUrl(QStringLiteral("central-url"), QStringLiteral("Address of the central service (broker directory, versions)."), QStringLiteral("url"));
    const QCommandLineOption ipUrl(QStringLiteral("ip-url"), QStringLiteral("Address of the public-IP lookup service."), QStringLiteral("url"));
    const QCommandLineOption caFile(QStringLiteral("ca-file"), QStringLiteral("Also trust the certificate authorities in this PEM file (or QUORBEX_CA_FILE)."), QStringLiteral("pem"));
    const QCommandLineOption secretStore(QStringLiteral("secret-store"), QStringLiteral("\"memory\" keeps passwords and tokens in memory for this run only."), QStringLiteral("kind"));
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("Log in on this trading server at start (with --login)."), QStringLiteral("server"));
    const QCommandLineOption login(QStringLiteral("login"), QStringLiteral("Account login for --server."), QStringLiteral("login"));
    const QCommandLineOption passwordFile(QStringLiteral("password-file"), QStringLiteral("Read the password for --login from this file (or QUORBEX_PASSWORD)."), QStringLiteral("file"));
    const QCommandLineOption updateKey(QStringLiteral("update-pubkey"), QStringLiteral("Minisign public key (Base64 of the key file) updates must be signed with (or QUORBEX_UPDATE_PUBKEY)."), QStringLiteral("key"));
    parser.addOptions({centralUrl, ipUrl, caFile, secretStore, server, login, passwordFile, updateKey});

    // --help and --version answer without a display.
    if (asksForInformationOnly(argc, argv)) {
        // A QCoreApplication needs no display; for these options parser.process prints the text
        // and exits.
        QCoreApplication info(argc, argv);
        setIdentity();
        parser.process(info);
        return 0;
    }

    QApplication app(argc, argv);
    qb::markStartupStage("application object");
    setIdentity();
    // process also exits with a message on an unknown option.
    parser.process(app);

    qb::ShellOptions options;
    // A relative --data-dir is resolved against the current folder; without it, the location
    // derives from the identity set above.
    options.dataDir = parser.isSet(dataDir) ? QDir(parser.value(dataDir)).absolutePath()
                                            : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!QDir().mkpath(options.dataDir)) {
        std::fprintf(stderr, "%s could not start: cannot create the data folder %s\n", qb::identity::kProductName,
                     qPrintable(options.dataDir));
        return 1;
    }

    // Its result is returned from main, so each refusal ends the start with exit code 1.
    const auto fail = [](const QString &why) {
        std::fprintf(stderr, "%s could not start: %s\n", qb::identity::kProductName, qPrintable(why));
        return 1;
    };
    if (parser.isSet(centralUrl))
        options.config.centralUrl = parser.value(centralUrl);
    // The update signing key: a deployment setting, from the build, the environment or the command line.
    options.updatePublicKey = parser.isSet(updateKey) ? parser.value(updateKey)
                                                      : qEnvironmentVariable("QUORBEX_UPDATE_PUBKEY", QStringLiteral(QUORBEX_UPDATE_PUBKEY));
    if (parser.isSet(ipUrl))
        options.config.publicIpUrl = parser.value(ipUrl);
    // The option wins over QUORBEX_CA_FILE; with neither set, no extra authorities are added.
    const QString ca = parser.isSet(caFile) ? parser.value(caFile) : qEnvironmentVariable("QUORBEX_CA_FILE");
    if (!ca.isEmpty()) {
        QString error;
        if (!options.config.addCaFile(ca, &error))
            return fail(error);
    }
    if (parser.isSet(secretStore)) {
        if (parser.value(secretStore) != QLatin1String("memory"))
            return fail(QStringLiteral("--secret-store takes only \"memory\""));
        options.secretMode = qb::SecretStore::Mode::Memory;
    }
    // Both or neither: one without the other is refused.
    if (parser.isSet(server) != parser.isSet(login))
        return fail(QStringLiteral("--server and --login go together"));
    if (parser.isSet(server)) {
        // The password never comes from the command line, where other users could read it.
        QString password = qEnvironmentVariable("QUORBEX_PASSWORD");
        if (parser.isSet(passwordFile)) {
            QFile file(parser.value(passwordFile));
            if (!file.open(QIODevice::ReadOnly))
                return fail(QStringLiteral("cannot read the password file %1").arg(file.fileName()));
            // The file overrides QUORBEX_PASSWORD; trimming drops a trailing newline.
            password = QString::fromUtf8(file.readAll()).trimmed();
        }
        if (password.isEmpty())
            return fail(QStringLiteral("--login needs a password from --password-file or QUORBEX_PASSWORD"));
        // Removed from the environment, so processes started later do not inherit it.
        qunsetenv("QUORBEX_PASSWORD");
        options.autoServer = parser.value(server);
        options.autoLogin = parser.value(login);
        options.autoPassword = password;
        qb::Redactor::addSecret(password);
    }

    qb::markStartupStage("command line, TLS library and authorities");
    setupLook(app);
    qb::markStartupStage("style and fonts");
    qb::Shell shell(options);
    // The language is fixed for the run: the views are built with their texts once.
    const QString language = qb::language::chooseAtStart(shell.storage(), QLocale::system());
    // Kept in a local until main returns, so the installed translations last the whole run.
    const auto translators = qb::language::install(language);
    QString error;
    // A failed start prints the reason start gave and exits with 1.
    if (!shell.start(&error)) {
        std::fprintf(stderr, "%s could not start: %s\n", qb::identity::kProductName, qPrintable(error));
        return 1;
    }
    qb::markStartupStage("event loop");
    // exec returns when the application quits, and its code becomes the process's exit code.
    return app.exec();
}
