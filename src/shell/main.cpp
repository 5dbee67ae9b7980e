#include <shell/AppIdentity.h>
#include "Shell.h"

#include <client/app/Logging.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QStandardPaths>
#include <QStyleFactory>

#include <cstdio>

namespace {

void setupLook(QApplication &app)
{
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font = app.font();
    if (QFontDatabase::families().contains(QStringLiteral("Inter")))
        font.setFamily(QStringLiteral("Inter"));
    font.setPointSizeF(9.5);
    app.setFont(font);
}

void setIdentity()
{
    QCoreApplication::setApplicationName(QString::fromLatin1(qb::identity::kProductName));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(qb::identity::kVersion));
    QCoreApplication::setOrganizationName(QString::fromLatin1(qb::identity::kOrganization));
    QCoreApplication::setOrganizationDomain(QString::fromLatin1(qb::identity::kBundleId));
}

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
    qb::installRedactingMessageHandler();

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(qb::identity::kDescription));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption dataDir(QStringLiteral("data-dir"),
                                     QStringLiteral("Keep local storage in <dir> instead of the user's application data folder."),
                                     QStringLiteral("dir"));
    parser.addOption(dataDir);

    // --help and --version answer without a display.
    if (asksForInformationOnly(argc, argv)) {
        QCoreApplication info(argc, argv);
        setIdentity();
        parser.process(info);
        return 0;
    }

    QApplication app(argc, argv);
    setIdentity();
    parser.process(app);

    qb::ShellOptions options;
    options.dataDir = parser.isSet(dataDir) ? QDir(parser.value(dataDir)).absolutePath()
                                            : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!QDir().mkpath(options.dataDir)) {
        std::fprintf(stderr, "%s could not start: cannot create the data folder %s\n", qb::identity::kProductName,
                     qPrintable(options.dataDir));
        return 1;
    }

    setupLook(app);
    qb::Shell shell(options);
    QString error;
    if (!shell.start(&error)) {
        std::fprintf(stderr, "%s could not start: %s\n", qb::identity::kProductName, qPrintable(error));
        return 1;
    }
    return app.exec();
}
