#include "sim/SimLog.h"
#include "sim/SimOptions.h"
#include "sim/SimServer.h"
#include "sim/UpdateSigner.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <cstdio>

int main(int argc, char *argv[])
{
    // A file-size limit must fail the write (an error answer), not kill the server.
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorbex-sim"));
    SimOptions options;
    QString error;
    if (!SimOptions::parse(QCoreApplication::arguments(), options, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    if (!options.signFile.isEmpty()) {
        // A release's signature, made with the key this service publishes updates under.
        UpdateSigner signer;
        QFile package(options.signFile);
        if (!signer.loadOrCreate(options.updateKeyFile, error) || !package.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "quorbex-sim: %s\n", qPrintable(error.isEmpty() ? QStringLiteral("cannot read %1").arg(options.signFile) : error));
            return 1;
        }
        const QJsonObject out{{QStringLiteral("signature"), signer.sign(package.readAll(), options.trustedComment)},
                              {QStringLiteral("update_pubkey"), signer.publicKeySetting()}};
        const QByteArray line = QJsonDocument(out).toJson(QJsonDocument::Compact);
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fputc('\n', stdout);
        return 0;
    }
    SimServer server;
    if (!server.start(options, error)) {
        std::fprintf(stderr, "quorbex-sim: %s\n", qPrintable(error));
        return 1;
    }
    // The one stdout line scripts and tests wait for; logs go to stderr.
    const QByteArray line = QJsonDocument(server.ready()).toJson(QJsonDocument::Compact);
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return QCoreApplication::exec();
}
