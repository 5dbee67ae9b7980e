#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

namespace qb::bench {

/// Starts quorbex-sim on a free port with its data in `dataDir`; its ready line (URLs, CA,
/// demo account, admin key), or an empty object when it did not start within 20 s.
inline QJsonObject startSim(QProcess &sim, const QString &dataDir)
{
    sim.start(QStringLiteral(QUORBEX_SIM_PATH), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data-dir"), dataDir});
    QByteArray line;
    QElapsedTimer waited;
    waited.start();
    while (!line.contains('\n') && waited.elapsed() < 20000 && sim.state() != QProcess::NotRunning) {
        sim.waitForReadyRead(200);
        line += sim.readAllStandardOutput();
    }
    return QJsonDocument::fromJson(line.left(line.indexOf('\n'))).object();
}

} // namespace qb::bench
