// Fan-out throughput of quorbex-sim: tick pushes per second delivered to 1, 10 and 50
// WebSocket clients that each subscribe every symbol, with the feed at stress rate.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QThread>
#include <QWebSocket>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// The reported feed rate is this figure times the number of symbol codes; with 30 codes, for
// example, that is 3000 ticks a second.
constexpr int kStressTicksPerSymbol = 100;
// The server takes at most 20 WebSockets per session, so clients share sessions in tens,
// as several terminal windows of one login would.
constexpr int kClientsPerSession = 10;

// Each processEvents call waits at most for the time left (at least 1 ms), so the loop neither
// spins nor runs far past the deadline; every socket signal fires inside it.
void pump(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, int(std::max<qint64>(1, deadline.remainingTime())));
}

/// A sim process at stress rate, logged in, with its symbol codes.
struct Sim
{
    QTemporaryDir dir;
    QProcess process;
    QJsonObject ready;
    QSslConfiguration tls;
    QString token;
    QStringList codes;

    bool start()
    {
        // Port 0 lets the sim choose its own port; the address comes back in the ready line read
        // below.
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(QStringLiteral(QB_SIM_EXECUTABLE), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data-dir"), dir.path(),
                                                          QStringLiteral("--tick-rate"), QString::number(kStressTicksPerSymbol)});
        if (!process.waitForStarted(10000))
            return false;
        QByteArray line;
        QDeadlineTimer deadline(30000);
        // Reads until a full first line arrives or 30 s pass.
        while (!line.contains('\n') && !deadline.hasExpired()) {
            process.waitForReadyRead(100);
            line += process.readAllStandardOutput();
        }
        // Without a newline, indexOf returns -1 and left returns the whole buffer, which then has
        // to parse on its own or start fails.
        ready = QJsonDocument::fromJson(line.left(line.indexOf('\n'))).object();
        if (ready.isEmpty())
            return false;
        tls = QSslConfiguration::defaultConfiguration();
        // The certificates from the ready line's ca_file become the CA list, which both call and
        // every WebSocket use.
        tls.setCaCertificates(QSslCertificate::fromPath(ready.value(QStringLiteral("ca_file")).toString()));
        // The token has to be set before the symbols request, because call adds the bearer header
        // only when the token is non-empty.
        token = newSession();
        const QJsonObject symbols = call("GET", QStringLiteral("/app/md/symbols"), {});
        // The codes sit two levels down, under data and then data again.
        for (const QJsonValue &v : symbols.value(QStringLiteral("data")).toObject().value(QStringLiteral("data")).toArray())
            codes << v.toObject().value(QStringLiteral("code")).toString();
        return !token.isEmpty() && !codes.isEmpty();
    }

    QString newSession()
    {
        const QJsonObject login = call("POST", QStringLiteral("/app/auth/login"),
                                       QJsonObject{{QStringLiteral("login"), ready.value(QStringLiteral("demo_login"))},
                                                   {QStringLiteral("password"), ready.value(QStringLiteral("demo_password"))}});
        // An empty string is returned when the response has no data.token.
        return login.value(QStringLiteral("data")).toObject().value(QStringLiteral("token")).toString();
    }

    // Each call builds its own access manager and blocks in a local event loop until the reply
    // finishes; an empty body sends no payload.
    QJsonObject call(const QByteArray &method, const QString &path, const QJsonObject &body)
    {
        QNetworkAccessManager nam;
        QNetworkRequest req(QUrl(QStringLiteral("https://") + ready.value(QStringLiteral("broker_server")).toString() + path));
        req.setSslConfiguration(tls);
        req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        if (!token.isEmpty())
            req.setRawHeader("Authorization", "Bearer " + token.toLatin1());
        QNetworkReply *reply = nam.sendCustomRequest(req, method, body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        // A body that is not a JSON object yields an empty object.
        const QJsonObject out = QJsonDocument::fromJson(reply->readAll()).object();
        delete reply;
        return out;
    }

    ~Sim()
    {
        process.terminate();
        // Terminate first, and kill only if the process has not exited within 5 s.
        if (!process.waitForFinished(5000))
            process.kill();
    }
};

void BM_SimTickFanout(benchmark::State &state)
{
    Sim sim;
    if (!sim.start()) {
        state.SkipWithError("quorbex-sim did not start");
        return;
    }
    const int clientCount = int(state.range(0));
    quint64 received = 0;
    std::vector<std::unique_ptr<QWebSocket>> clients;
    QJsonArray topics;
    for (const QString &c : sim.codes)
        topics.append(QStringLiteral("tick:") + c);
    const QString sub = QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("op"), QStringLiteral("sub")}, {QStringLiteral("topics"), topics}}).toJson(QJsonDocument::Compact));
    int open = 0;
    int closed = 0;
    QString token = sim.token;
    for (int i = 0; i < clientCount; ++i) {
        // Clients 0–9 share the first token and each further ten get a new session, so 50 clients
        // use five sessions.
        if (i > 0 && i % kClientsPerSession == 0)
            token = sim.newSession();
        auto ws = std::make_unique<QWebSocket>();
        ws->setSslConfiguration(sim.tls);
        QObject::connect(ws.get(), &QWebSocket::textMessageReceived, [&received](const QString &text) {
            // Only text that begins with this exact prefix counts, so the test depends on the
            // server writing op first and topic second, in compact form.
            if (text.startsWith(QLatin1String("{\"op\":\"push\",\"topic\":\"tick:")))
                ++received;
        });
        // The subscription goes out as soon as each socket connects; sub is captured by value, so
        // every lambda holds its own copy.
        QObject::connect(ws.get(), &QWebSocket::connected, [&open, raw = ws.get(), sub]() {
            ++open;
            raw->sendTextMessage(sub);
        });
        QObject::connect(ws.get(), &QWebSocket::disconnected, [&closed]() { ++closed; });
        ws->open(QUrl(QStringLiteral("wss://") + sim.ready.value(QStringLiteral("broker_server")).toString() + QStringLiteral("/app/ws?token=") + token));
        clients.push_back(std::move(ws));
    }
    QDeadlineTimer deadline(20000);
    while (open < clientCount && !deadline.hasExpired())
        pump(20);
    if (open < clientCount) {
        state.SkipWithError("clients could not connect");
        return;
    }
    pump(500); // let subscriptions settle
    // A close during the settle would leave fewer clients receiving than the clients counter
    // reports.
    if (closed > 0) {
        state.SkipWithError("the server closed some clients");
        return;
    }

    quint64 total = 0;
    double seconds = 0;
    // Each iteration clears the count, pumps for one second and records the measured time as the
    // iteration's time; summed across three iterations, this makes ticks_per_s the total divided
    // by about 3 s.
    for (auto _ : state) {
        received = 0;
        QElapsedTimer t;
        t.start();
        pump(1000);
        const double elapsed = double(t.nsecsElapsed()) / 1e9;
        state.SetIterationTime(elapsed);
        total += received;
        seconds += elapsed;
    }
    state.counters["clients"] = clientCount;
    // For example, 60000 ticks over 3.0 s give 20000 per second, which is 2000 per client with 10
    // clients.
    state.counters["ticks_per_s"] = double(total) / seconds;
    state.counters["ticks_per_s_per_client"] = double(total) / seconds / clientCount;
    // The rate each client would see if every generated tick reached it, for comparison with
    // ticks_per_s_per_client.
    state.counters["feed_rate_per_s"] = double(kStressTicksPerSymbol) * double(sim.codes.size());
}

} // namespace

// UseManualTime reports the SetIterationTime values rather than wall time; each client count runs
// three iterations of about one second.
BENCHMARK(BM_SimTickFanout)->Arg(1)->Arg(10)->Arg(50)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Unknown command-line arguments end the run with exit code 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
