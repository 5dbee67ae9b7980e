// Live cost: the terminal's CPU time, as a share of one core, while quorbex-sim feeds it at
// 0, 200 and 1000 ticks per second per symbol for 20 s each. The terminal is logged in to the
// demo account with the trade panel on four charts (EURUSD, GBPUSD, USDJPY and XAUUSD, 1m),
// set up through the tab state a saved layout keeps.
#include "SimLaunch.h"

#include <client/app/LocalStorage.h>
#include <client/workspace/LayoutStore.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSslConfiguration>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

constexpr int kWindowSeconds = 20;
constexpr int kSettleMs = 4000;

/// An admin request to quorbex-sim; the answer's JSON, or nothing when it failed.
std::optional<QJsonObject> admin(const QJsonObject &sim, const QString &path, const std::optional<QJsonObject> &body = std::nullopt)
{
    QNetworkAccessManager net;
    QNetworkRequest request(QUrl(sim.value("central_url").toString() + path));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(QSslCertificate::fromPath(sim.value("ca_file").toString()));
    request.setSslConfiguration(tls);
    request.setRawHeader("X-Admin-Key", sim.value("admin_key").toString().toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = body ? net.post(request, QJsonDocument(*body).toJson()) : net.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    std::optional<QJsonObject> answer;
    if (reply->isFinished() && reply->error() == QNetworkReply::NoError)
        answer = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    return answer;
}

/// WebSocket frames quorbex-sim has sent since it started (the terminal is its only reader).
std::optional<double> framesSent(const QJsonObject &sim)
{
    const auto status = admin(sim, QStringLiteral("/admin/status"));
    if (!status || !status->value("frames_sent").isDouble())
        return std::nullopt;
    return status->value("frames_sent").toDouble();
}

/// User and system CPU time of a process, in seconds.
std::optional<double> cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = stat.readAll();
    // The command name may hold spaces: fields are counted after its closing parenthesis.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) / ticks; // utime, stime
}

void sleepWithEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QProcess sim;
    const QJsonObject ready = qb::bench::startSim(sim, dir.filePath(QStringLiteral("sim")));
    if (ready.isEmpty()) {
        std::printf("live_cpu: quorbex-sim did not start\n");
        return 1;
    }

    // The trade panel's tab state, as a saved layout keeps it: four charts on the default symbols.
    const QString profile = dir.filePath(QStringLiteral("terminal"));
    QDir().mkpath(profile);
    {
        qb::LocalStorage storage(QDir(profile).filePath(QStringLiteral("storage.sqlite")));
        const QJsonObject trade{{"layout", "grid"}};
        const QJsonArray states{QJsonArray{QStringLiteral("trade_default"), trade}};
        storage.setValue(QString::fromLatin1(qb::LayoutStore::kTabStatesKey),
                         QString::fromUtf8(QJsonDocument(states).toJson(QJsonDocument::Compact)));
    }

    QProcess terminal;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QUORBEX_PASSWORD"), ready.value("demo_password").toString());
    terminal.setProcessEnvironment(env);
    terminal.start(QStringLiteral(QUORBEX_TERMINAL_PATH),
                   {QStringLiteral("--data-dir"), profile, QStringLiteral("--central-url"), ready.value("central_url").toString(),
                    QStringLiteral("--ip-url"), ready.value("public_ip_url").toString(), QStringLiteral("--ca-file"),
                    ready.value("ca_file").toString(), QStringLiteral("--server"), ready.value("broker_server").toString(),
                    QStringLiteral("--login"), ready.value("demo_login").toVariant().toString()});
    static const QRegularExpression painted(QStringLiteral("workspace painted"));
    QByteArray err;
    QElapsedTimer waited;
    waited.start();
    bool up = false;
    while (!up && waited.elapsed() < 30000 && terminal.state() != QProcess::NotRunning) {
        terminal.waitForReadyRead(100);
        err += terminal.readAllStandardError();
        up = painted.match(QString::fromUtf8(err)).hasMatch();
    }
    if (!up) {
        std::printf("live_cpu: the terminal never reached the logged-in workspace\n");
        return 1;
    }
    // The stderr pipe is drained all along: a full pipe would stall the terminal.
    QObject::connect(&terminal, &QProcess::readyReadStandardError, [&] { err += terminal.readAllStandardError(); });
    sleepWithEvents(kSettleMs); // snapshots, symbol lists and the first paints
    // The figure counts only if the four charts are really there, each on its own symbol.
    static const QRegularExpression subscribed(QStringLiteral("SUBSCRIBE CANDLES\\]: ohlc:([A-Z]+):1m"));
    QSet<QString> charted;
    for (auto it = subscribed.globalMatch(QString::fromUtf8(err)); it.hasNext();)
        charted.insert(it.next().captured(1));
    if (charted.size() < 4) {
        std::printf("live_cpu: the trade panel shows %lld chart symbols, not four\n", static_cast<long long>(charted.size()));
        return 1;
    }
    err.clear();
    QObject::disconnect(&terminal, &QProcess::readyReadStandardError, nullptr, nullptr);
    QObject::connect(&terminal, &QProcess::readyReadStandardError, [&] { (void)terminal.readAllStandardError(); });

    const qint64 pid = terminal.processId();
    for (const double rate : {0.0, 200.0, 1000.0}) {
        // A steady rate: the feed's random bursts (six times the rate for 15 s) would make
        // one window's figure a draw.
        if (!admin(ready, QStringLiteral("/admin/market/rate"), QJsonObject{{"ticks_per_second", rate}, {"bursts", false}})) {
            std::printf("live_cpu: the feed rate could not be set to %.0f\n", rate);
            return 1;
        }
        sleepWithEvents(2000);
        const auto before = cpuSeconds(pid);
        const auto framesBefore = framesSent(ready);
        QElapsedTimer wall;
        wall.start();
        sleepWithEvents(kWindowSeconds * 1000);
        const auto after = cpuSeconds(pid);
        const auto framesAfter = framesSent(ready);
        if (!before || !after || !framesBefore || !framesAfter || terminal.state() != QProcess::Running) {
            std::printf("live_cpu: the terminal stopped during the run\n");
            return 1;
        }
        const double seconds = wall.elapsed() / 1000.0;
        std::printf("live_cpu four charts, feed %4.0f ticks/s per symbol: %5.1f %% of one core over %.0f s, "
                    "%6.0f frames/s received (target at 1000: at most 10 %%)\n",
                    rate, 100.0 * (*after - *before) / seconds, seconds, (*framesAfter - *framesBefore) / seconds);
        std::fflush(stdout);
    }
    terminal.kill();
    terminal.waitForFinished(5000);
    sim.kill();
    sim.waitForFinished(5000);
    return 0;
}
