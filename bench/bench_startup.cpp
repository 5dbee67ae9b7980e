// Start-up cost: milliseconds from process start to the first painted logged-in workspace,
// as the terminal itself logs it (category qb.perf), for starts with a stored session
// against quorbex-sim, held against a bare Qt Widgets window (one label, 1280×800) that is
// started the same way and timed on the same clock. Terminal and bare starts alternate, so
// both see the same load on the machine; medians and their ratio are reported.
// QUORBEX_STARTUP_RUNS sets the starts of each (default 15), QUORBEX_STARTUP_TRACE_RUNS the
// further terminal starts whose stage trace (category qb.startup) is summarised (default 5).
// Needs a credential store (scripts/bench provides one); otherwise it says so and stops.
#include "SimLaunch.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

struct Start
{
    std::optional<int> ms;
    QList<std::pair<QString, int>> stages; // in the order the program logged them
};

int envCount(const char *name, int fallback)
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue(name, &ok);
    return ok && n >= 0 ? n : fallback;
}

QProcessEnvironment baseEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    return env;
}

/// Runs `program` until it logs `figure`; the milliseconds it logged and any stage lines before.
Start runUntilPainted(const QString &program, const QStringList &args, const QProcessEnvironment &env,
                      const QRegularExpression &figure, int settleMs = 0)
{
    static const QRegularExpression stage(QStringLiteral("\\[qb\\.startup\\] ⏱ stage (.+) (\\d+) ms$"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    QByteArray err;
    Start out;
    QElapsedTimer waited;
    waited.start();
    while (!out.ms && waited.elapsed() < 20000 && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(100);
        err += process.readAllStandardError();
        if (const auto m = figure.match(QString::fromUtf8(err)); m.hasMatch())
            out.ms = m.captured(1).toInt();
    }
    if (settleMs > 0)
        QThread::msleep(settleMs);
    process.kill();
    process.waitForFinished(5000);
    for (const QString &line : QString::fromUtf8(err).split(QLatin1Char('\n')))
        if (const auto m = stage.match(line); m.hasMatch())
            out.stages.append({m.captured(1), m.captured(2).toInt()});
    return out;
}

Start startTerminal(const QJsonObject &sim, const QString &profile, bool logIn, bool trace = false)
{
    QStringList args { QStringLiteral("--data-dir"), profile,
        QStringLiteral("--central-url"), sim.value("central_url").toString(),
        QStringLiteral("--ip-url"), sim.value("public_ip_url").toString(),
        QStringLiteral("--ca-file"), sim.value("ca_file").toString() };
    QProcessEnvironment env = baseEnvironment();
    if (logIn) {
        args << QStringLiteral("--server") << sim.value("broker_server").toString() << QStringLiteral("--login")
             << sim.value("demo_login").toVariant().toString();
        env.insert(QStringLiteral("QUORBEX_PASSWORD"), sim.value("demo_password").toString());
    }
    if (trace)
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qb.startup.debug=true"));
    static const QRegularExpression figure(QStringLiteral("workspace painted (\\d+) ms after process start"));
    // After the scripted login, give the credential store time to finish writing the new session.
    return runUntilPainted(QStringLiteral(QUORBEX_TERMINAL_PATH), args, env, figure, logIn ? 1500 : 0);
}

Start startBareWindow()
{
    static const QRegularExpression figure(QStringLiteral("bare window painted (\\d+) ms after process start"));
    return runUntilPainted(QStringLiteral(QUORBEX_BARE_WINDOW_PATH), {}, baseEnvironment(), figure);
}

int percentile(const QList<int> &sorted, int p)
{
    return sorted[std::min<qsizetype>(sorted.size() - 1, sorted.size() * p / 100)];
}

void printFigures(const char *what, QList<int> figures)
{
    std::sort(figures.begin(), figures.end());
    std::printf("  %-16s %2lld starts: min %4d, p25 %4d, median %4d, p75 %4d, max %4d ms\n", what,
        static_cast<long long>(figures.size()), figures.first(), percentile(figures, 25), percentile(figures, 50),
        percentile(figures, 75), figures.last());
}

int median(QList<int> figures)
{
    std::sort(figures.begin(), figures.end());
    return figures[figures.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = std::max(1, envCount("QUORBEX_STARTUP_RUNS", 15));
    const int traceRuns = envCount("QUORBEX_STARTUP_TRACE_RUNS", 5);
    QTemporaryDir dir;
    QProcess sim;
    const QJsonObject ready = qb::bench::startSim(sim, dir.filePath(QStringLiteral("sim")));
    if (ready.isEmpty()) {
        std::printf("startup: quorbex-sim did not start\n");
        return 1;
    }
    const QString profile = dir.filePath(QStringLiteral("terminal"));
    if (!startTerminal(ready, profile, true).ms) {
        std::printf("startup: the scripted login never reached the workspace\n");
        return 1;
    }
    // Neither side is timed on its first start from a cold file cache.
    (void)startBareWindow();
    QList<int> terminal;
    QList<int> bare;
    for (int i = 0; i < runs; ++i) {
        // Alternate which goes first, so neither always follows the other's exit.
        for (const bool terminalTurn : { i % 2 == 0, i % 2 != 0 }) {
            if (terminalTurn) {
                if (const auto ms = startTerminal(ready, profile, false).ms)
                    terminal << *ms;
            } else if (const auto ms = startBareWindow().ms) {
                bare << *ms;
            }
        }
    }
    // The stage trace comes from further starts, so its logging is not in the timed ones.
    QStringList stageOrder;
    QMap<QString, QList<int>> stageTimes;
    for (int i = 0; i < traceRuns; ++i)
        for (const auto &[name, ms] : startTerminal(ready, profile, false, true).stages) {
            if (!stageOrder.contains(name))
                stageOrder << name;
            stageTimes[name] << ms;
        }
    sim.kill();
    sim.waitForFinished(5000);
    if (terminal.isEmpty()) {
        std::printf("startup: no start reached the workspace from a stored session "
                    "(is a credential store running?)\n");
        return 1;
    }
    if (bare.isEmpty()) {
        std::printf("startup: the bare reference window never reported its first paint\n");
        return 1;
    }
    std::printf("startup to first painted logged-in workspace (stored session), interleaved with a bare Qt window:\n");
    printFigures("terminal", terminal);
    printFigures("bare window", bare);
    std::printf("  ratio of medians: %.2f (target <= 2.00)\n", double(median(terminal)) / double(median(bare)));
    if (!stageOrder.isEmpty()) {
        std::printf("  stages of the terminal's start (median of %d traced starts, ms after process start):\n", traceRuns);
        for (const QString &name : std::as_const(stageOrder))
            std::printf("    %5d  %s\n", median(stageTimes.value(name)), qPrintable(name));
    }
    return 0;
}
