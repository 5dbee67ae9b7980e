// Start-up cost: milliseconds from process start to the first painted logged-in workspace,
// as the terminal itself logs it (category qb.perf), for starts with a stored session
// against quorbex-sim. The first start logs in with the demo account to store the session.
// Needs a credential store (scripts/bench provides one); otherwise it says so and stops.
#include "SimLaunch.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

constexpr int kRuns = 7;

/// Runs the terminal until it reports its first workspace paint; the figure it logged, if any.
std::optional<int> startTerminal(const QJsonObject &sim, const QString &profile, bool logIn)
{
    QStringList args { QStringLiteral("--data-dir"), profile,
        QStringLiteral("--central-url"), sim.value("central_url").toString(),
        QStringLiteral("--ip-url"), sim.value("public_ip_url").toString(),
        QStringLiteral("--ca-file"), sim.value("ca_file").toString() };
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (logIn) {
        args << QStringLiteral("--server") << sim.value("broker_server").toString() << QStringLiteral("--login")
             << sim.value("demo_login").toVariant().toString();
        env.insert(QStringLiteral("QUORBEX_PASSWORD"), sim.value("demo_password").toString());
    }
    QProcess terminal;
    terminal.setProcessEnvironment(env);
    terminal.start(QStringLiteral(QUORBEX_TERMINAL_PATH), args);
    static const QRegularExpression figure(QStringLiteral("workspace painted (\\d+) ms after process start"));
    QByteArray err;
    std::optional<int> ms;
    QElapsedTimer waited;
    waited.start();
    while (!ms && waited.elapsed() < 20000 && terminal.state() != QProcess::NotRunning) {
        terminal.waitForReadyRead(100);
        err += terminal.readAllStandardError();
        if (const auto m = figure.match(QString::fromUtf8(err)); m.hasMatch())
            ms = m.captured(1).toInt();
    }
    // Give the credential store time to finish writing the new session before stopping.
    if (logIn)
        QThread::msleep(1500);
    terminal.kill();
    terminal.waitForFinished(5000);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QProcess sim;
    const QJsonObject ready = qb::bench::startSim(sim, dir.filePath(QStringLiteral("sim")));
    if (ready.isEmpty()) {
        std::printf("startup: quorbex-sim did not start\n");
        return 1;
    }
    const QString profile = dir.filePath(QStringLiteral("terminal"));
    if (!startTerminal(ready, profile, true)) {
        std::printf("startup: the scripted login never reached the workspace\n");
        return 1;
    }
    QList<int> figures;
    for (int i = 0; i < kRuns; ++i)
        if (const auto ms = startTerminal(ready, profile, false))
            figures << *ms;
    sim.kill();
    sim.waitForFinished(5000);
    if (figures.isEmpty()) {
        std::printf("startup: no start reached the workspace from a stored session "
                    "(is a credential store running?)\n");
        return 1;
    }
    std::sort(figures.begin(), figures.end());
    std::printf("startup to first painted logged-in workspace (stored session, %lld starts): "
                "min %d ms, median %d ms, max %d ms (target < 400 ms)\n",
        static_cast<long long>(figures.size()), figures.first(), figures[figures.size() / 2], figures.last());
    return 0;
}
