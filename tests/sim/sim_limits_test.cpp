// One client cannot exhaust the server: body sizes, silent and numerous connections,
// WebSocket topics, slow readers, sockets per session, session expiry and pending orders.
#include "SimFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include <sys/socket.h>

namespace {

/// A TLS connection that speaks raw bytes: for requests QNetworkAccessManager will not send.
std::unique_ptr<QSslSocket> rawTls(const SimProcess &sim)
{
    auto s = std::make_unique<QSslSocket>();
    s->setSslConfiguration(sim.tls());
    // The port comes from the "port" field of the simulator's ready report. A failed handshake
    // only records a non-fatal expectation, so the socket is returned either way and the caller's
    // later checks see it unencrypted or unconnected.
    s->connectToHostEncrypted(QStringLiteral("127.0.0.1"), quint16(sim.ready().value(QStringLiteral("port")).toInt()));
    EXPECT_TRUE(s->waitForEncrypted(10000)) << s->errorString().toStdString();
    return s;
}

/// Reads until a whole HTTP answer head is in, the peer closes, or the time is up.
QByteArray readAnswer(QSslSocket &s, int timeoutMs)
{
    QByteArray got;
    // Polls until the blank line that ends the headers has arrived or the socket has left the
    // connected state. Only the head is waited for, so a body may be partial. The last readAll
    // picks up bytes that arrived after the final poll.
    waitUntil([&] {
        got += s.readAll();
        return got.contains("\r\n\r\n") || s.state() != QAbstractSocket::ConnectedState;
    }, timeoutMs);
    return got + s.readAll();
}

/// Whether the server closed this connection, asked of the kernel (Qt notices only on a read).
bool closedByPeer(const QTcpSocket &s)
{
    char byte = 0;
    // MSG_PEEK leaves any waiting byte in the kernel buffer, so Qt's own reads are not disturbed,
    // and MSG_DONTWAIT keeps the call from blocking. A return of 0 is an orderly shutdown. EAGAIN
    // or EWOULDBLOCK means the socket is open with nothing waiting. A positive count means data is
    // pending and the socket is still open. Any other error counts as closed.
    const ssize_t n = ::recv(int(s.socketDescriptor()), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// Reads the kernel's resident set size for a process, in KiB, from a line such as "VmRSS:   12345
// kB": the text after the six-character label is trimmed and its first word, 12345, is parsed. If
// the file cannot be read or has no such line, the result is 0.
qint64 residentKiB(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

/// A masked client text frame.
QByteArray wsFrame(const QByteArray &payload)
{
    // 0x81 sets FIN with the text opcode. Client frames must be masked, hence the 0x80 bit on the
    // length byte. Payloads under 126 bytes carry their length in that byte. Longer ones use the
    // 126 marker plus a 16-bit big-endian length: for 300 bytes that is 0xFE, 0x01, 0x2C. This
    // covers lengths up to 65535.
    QByteArray f;
    f.append(char(0x81));
    if (payload.size() < 126) {
        f.append(char(0x80 | payload.size()));
    } else {
        f.append(char(0x80 | 126));
        f.append(char((payload.size() >> 8) & 0xff));
        f.append(char(payload.size() & 0xff));
    }
    const char mask[4] = {0x11, 0x22, 0x33, 0x44};
    f.append(mask, 4);
    // Each payload byte is XORed with the mask byte at its position modulo 4, as the server must
    // undo.
    for (qsizetype i = 0; i < payload.size(); ++i)
        f.append(char(payload[i] ^ mask[i % 4]));
    return f;
}

// An empty subclass that gives these tests their own fixture name while using SimFixture's
// simulator, client and login helpers.
class SimLimitsFixture : public SimFixture
{
};

TEST_F(SimLimitsFixture, OversizedBodiesAreRefusedBeforeTheyAreRead)
{
    // Declared too large: answered at once, without waiting for a single body byte.
    {
        auto s = rawTls(sim());
        // Only headers are sent. An answer within 5 s shows the server judged the declared 256 MiB
        // length without reading any body.
        s->write("POST /app/auth/login HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: 268435456\r\n\r\n");
        const QByteArray answer = readAnswer(*s, 5000);
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 413")) << answer.left(200).constData();
    }
    // No length (chunked): refused once the running total passes the limit, before the end.
    {
        auto s = rawTls(sim());
        s->write("POST /app/auth/login HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n");
        // The chunk-size line is hex, so each chunk carries 65536 bytes, and forty of them total
        // 2.5 MiB. The loop stops early once the server drops the connection.
        const QByteArray chunk = "10000\r\n" + QByteArray(0x10000, 'x') + "\r\n";
        for (int i = 0; i < 40 && s->state() == QAbstractSocket::ConnectedState; ++i) {
            s->write(chunk);
            s->waitForBytesWritten(1000);
        }
        const QByteArray answer = readAnswer(*s, 5000);
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 413")) << answer.left(200).constData();
    }
    // Conflicting lengths cannot be followed safely.
    {
        auto s = rawTls(sim());
        // Two Content-Length headers disagree (5 and 50), so the message cannot be framed and must
        // be refused.
        s->write("POST /app/auth/login HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nContent-Length: 50\r\n\r\n12345");
        EXPECT_TRUE(readAnswer(*s, 5000).startsWith("HTTP/1.1 400"));
    }
    // A body just under the limit, sent in pieces, still reaches its handler.
    const QByteArray big = "{\"login\":\"1\",\"password\":\"" + QByteArray(900 * 1024, 'p') + "\"}";
    // About 900 KiB of password keeps the body under the size cap. The handler's own validation
    // then answers.
    const HttpResult r = http->rawRequest("POST", QStringLiteral("/app/auth/login"), big);
    EXPECT_EQ(r.status, 422) << "the handler's own answer (password too long), not 413: " << r.raw.left(200).constData();
}

TEST(SimConnections, SilentClientsHoldUpNobodyAndAnAddressHoldsABoundedNumber)
{
    // This test starts its own simulator, so its hundreds of connections cannot count against the
    // shared fixture's process.
    SimProcess sim;
    ASSERT_TRUE(sim.isReady()) << sim.startError().toStdString();
    const quint16 port = quint16(sim.ready().value(QStringLiteral("port")).toInt());
    // Plain TCP sockets that never begin TLS. The helper waits up to 10 s until none is still
    // connecting, whether it connected or failed.
    auto openSilent = [port](int n) {
        std::vector<std::unique_ptr<QTcpSocket>> out;
        for (int i = 0; i < n; ++i) {
            out.push_back(std::make_unique<QTcpSocket>());
            out.back()->connectToHost(QStringLiteral("127.0.0.1"), port);
        }
        waitUntil([&] { return std::all_of(out.begin(), out.end(), [](const auto &s) { return s->state() != QAbstractSocket::ConnectingState; }); }, 10000);
        return out;
    };
    {
        // Sixty connections that never start TLS.
        const auto silent = openSilent(60);
        // A predicate that never holds makes waitUntil a 500 ms pause that keeps the event loop
        // running.
        waitUntil([] { return false; }, 500);
        // A request is still served beside them.
        const HttpResult r = SimHttp(sim).get(QStringLiteral("/ip?format=json"));
        EXPECT_EQ(r.status, 200) << r.networkError.toStdString();
    }
    {
        // The sixty earlier sockets were destroyed when their block ended. Of 300 new ones, at
        // least 300 - 256 = 44 must be closed by the server if an address may hold 256.
        const auto silent = openSilent(300);
        int closed = 0;
        waitUntil([&] {
            closed = int(std::count_if(silent.begin(), silent.end(), [](const auto &s) { return closedByPeer(*s); }));
            return closed >= 300 - 256;
        }, 5000);
        EXPECT_GE(closed, 300 - 256) << "connections past the per-address cap are closed at once";
    }
    // Leaving the block destroys all 300 sockets, freeing the address's slots.
    EXPECT_EQ(SimHttp(sim).get(QStringLiteral("/ip?format=json")).status, 200) << "served again once the address has room";
}

TEST_F(SimLimitsFixture, WebSocketTopicsAreCanonicalOnly)
{
    const QJsonObject login = loginSeed(0);
    const qint64 id = accountIdOf(login);
    SimWs ws(sim(), tokenOf(login));
    ASSERT_TRUE(ws.isOpen());
    // Each alias differs from a canonical topic only in spelling: spaces, a sign, leading zeros, a
    // decimal, hex or lowercase symbol. Only the plain "order:<id>" appended after them may be
    // accepted.
    const QStringList aliases = {QStringLiteral("order: %1").arg(id),     QStringLiteral("order:+%1").arg(id),  QStringLiteral("order:0%1").arg(id),
                                 QStringLiteral("order:%1 ").arg(id),     QStringLiteral("trade:%1.0").arg(id), QStringLiteral("account:metrics:00%1").arg(id),
                                 QStringLiteral("positions:pnl:+%1").arg(id), QStringLiteral("position:0x%1").arg(id, 0, 16), QStringLiteral("tick:eurusd")};
    const QJsonObject ack = ws.subscribe(aliases + QStringList{QStringLiteral("order:%1").arg(id)});
    EXPECT_EQ(ack.value(QStringLiteral("topics")).toArray(), QJsonArray{QStringLiteral("order:%1").arg(id)}) << QJsonDocument(ack).toJson().constData();
    // Every alias must appear among the rejected topics, one entry each.
    EXPECT_EQ(ack.value(QStringLiteral("rejected")).toArray().size(), aliases.size());
}

TEST_F(SimLimitsFixture, AReaderThatStopsReadingIsClosedInsteadOfGrowingTheServer)
{
    const QJsonObject login = loginSeed(0);
    QStringList topics;
    // Each symbol yields one tick topic and six candle topics, seven per symbol. The list is then
    // cut to at most 500.
    for (const QJsonValue &s : http->get(QStringLiteral("/app/md/symbols"), tokenOf(login)).data().toObject().value(QStringLiteral("data")).toArray()) {
        const QString code = s.toObject().value(QStringLiteral("code")).toString();
        topics << QStringLiteral("tick:%1").arg(code);
        for (const char *tf : {"1m", "5m", "15m", "1h", "4h", "1d"})
            topics << QStringLiteral("ohlc:%1:%2").arg(code, QLatin1String(tf));
    }
    topics = topics.mid(0, 500);
    // Each "sub" is answered with an ack and a snapshot per topic, each ping with a pong.
    const QByteArray sub = QJsonDocument(QJsonObject{{QStringLiteral("op"), QStringLiteral("sub")}, {QStringLiteral("topics"), QJsonArray::fromStringList(topics)}}).toJson(QJsonDocument::Compact);
    // Four sub/ping pairs per burst, so each burst asks the server for many snapshot and pong
    // answers.
    const QByteArray burst = (wsFrame(sub) + wsFrame("{\"op\":\"ping\",\"id\":1}")).repeated(4);

    const qint64 before = residentKiB(sim().pid());
    auto s = rawTls(sim());
    // A 1 KiB read buffer stops Qt from draining the kernel socket. The handshake answer is never
    // read either.
    s->setReadBufferSize(1024); // and never read: the kernel buffers fill, then the server's
    s->write("GET /app/ws?token=" + tokenOf(login).toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
             "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    qint64 peak = before;
    QElapsedTimer clock;
    clock.start();
    // About 250 MiB of answers if nothing stopped them.
    for (int sent = 0; sent < 1000 && clock.elapsed() < 60000 && !closedByPeer(*s);) {
        // Writing only while less than 256 KiB waits locally keeps the client's own queue small
        // while the server's output backs up.
        if (s->bytesToWrite() < 256 * 1024) {
            s->write(burst);
            ++sent;
        }
        waitUntil([] { return false; }, 5);
        // Resident size is sampled after every pause, so the peak between samples may be missed by
        // up to 5 ms of growth.
        peak = std::max(peak, residentKiB(sim().pid()));
    }
    EXPECT_TRUE(closedByPeer(*s)) << "the server still holds a reader that never reads";
    // The budget is 64 × 1024 KiB, which is 64 MiB. The message divides the KiB growth by 1024 to
    // report MiB.
    EXPECT_LT(peak - before, 64 * 1024) << "the server grew by " << (peak - before) / 1024 << " MiB";
    // Everyone else is still served.
    SimWs other(sim(), tokenOf(loginSeed(0)));
    EXPECT_FALSE(other.subscribe({QStringLiteral("tick:EURUSD")}).isEmpty());
}

TEST_F(SimLimitsFixture, WebSocketsPerSessionAreCapped)
{
    const QString token = tokenOf(loginSeed(0));
    std::vector<std::unique_ptr<SimWs>> open;
    for (int i = 0; i < 20; ++i) {
        // Twenty sockets on one token all open. The next one on that token must be refused.
        open.push_back(std::make_unique<SimWs>(sim(), token));
        ASSERT_TRUE(open.back()->isOpen()) << i;
    }
    SimWs extra(sim(), token);
    EXPECT_TRUE(extra.waitClosed(5000));
    EXPECT_EQ(extra.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    EXPECT_TRUE(extra.closeReason().contains(QStringLiteral("too many"))) << extra.closeReason().toStdString();
    // Another session of the same account is not affected.
    SimWs second(sim(), tokenOf(loginSeed(0)));
    EXPECT_TRUE(second.isOpen());
}

TEST(SimSessions, WebSocketsCloseWhenTheirSessionExpires)
{
    QTemporaryDir dir;
    // The seed is copied with a shortened session lifetime into a temporary directory that lives
    // for the whole test, and the simulator runs against that copy.
    QFile seedFile(QStringLiteral(QB_SIM_SEED_FILE));
    ASSERT_TRUE(seedFile.open(QIODevice::ReadOnly));
    QJsonObject seed = QJsonDocument::fromJson(seedFile.readAll()).object();
    seed.insert(QStringLiteral("session_lifetime_hours"), 0.001); // 3.6 s
    const QString shortSeed = dir.filePath(QStringLiteral("seed.json"));
    QFile out(shortSeed);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QJsonDocument(seed).toJson());
    out.close();

    // The data directory is created before the process starts and is passed as its first argument.
    QDir(dir.path()).mkpath(QStringLiteral("data"));
    SimProcess sim(dir.filePath(QStringLiteral("data")), {QStringLiteral("--seed"), shortSeed});
    ASSERT_TRUE(sim.isReady()) << sim.startError().toStdString();
    SimHttp http(sim);
    const QJsonObject login = http.login(seedAccounts().at(0).login, seedAccounts().at(0).password);
    SimWs ws(sim, tokenOf(login));
    ws.subscribe({QStringLiteral("account:metrics:%1").arg(accountIdOf(login))});
    ASSERT_TRUE(ws.isOpen());
    // 8 s leaves margin beyond the 3.6 s lifetime for the server to notice the expiry.
    EXPECT_TRUE(ws.waitClosed(8000)) << "metrics still flowing after the session ended";
    EXPECT_EQ(ws.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    const HttpResult me = http.get(QStringLiteral("/app/auth/me"), tokenOf(login));
    // After the socket closes, the same token is refused over HTTP too, with the TOKEN_EXPIRED
    // code.
    EXPECT_EQ(me.status, 401);
    EXPECT_EQ(me.object().value(QStringLiteral("code")).toString(), QStringLiteral("TOKEN_EXPIRED"));
}

class SimPending : public SimFixture
{
protected:
    // Each test gets a logged-in seed account and EURUSD pinned at mid 1.1. The ask the pin
    // reports is stored for the tests' limit prices.
    void SetUp() override
    {
        SimFixture::SetUp();
        const QJsonObject login = loginSeed(0);
        token = tokenOf(login);
        accountId = accountIdOf(login);
        const HttpResult pinned = http->admin("POST", QStringLiteral("/admin/market/pin"), QJsonObject{{QStringLiteral("symbol"), QStringLiteral("EURUSD")}, {QStringLiteral("mid"), 1.1}});
        ASSERT_EQ(pinned.status, 200);
        ask = pinned.object().value(QStringLiteral("ask")).toDouble();
        // Each test starts without pending orders, whatever the suite's earlier tests left.
        for (const QJsonValue &o : http->get(QStringLiteral("/app/te/orders/pending"), token).data().toObject().value(QStringLiteral("orders")).toArray())
            http->request("DELETE", QStringLiteral("/app/te/orders/pending/%1").arg(o.toObject().value(QStringLiteral("order_id")).toInteger()), QJsonValue::Undefined, token);
    }
    // Places a limit order with the given price formatted to five decimals, 1.09 becoming
    // "1.09000". Keys in extra are inserted last, so they replace the defaults.
    HttpResult buyLimit(double limit, const QString &qty = QStringLiteral("0.01"), const QJsonObject &extra = {})
    {
        QJsonObject body{{QStringLiteral("account_id"), accountId}, {QStringLiteral("symbol_id"), 1},       {QStringLiteral("side"), 0},
                         {QStringLiteral("type"), 1},           {QStringLiteral("qty"), qty}, {QStringLiteral("limit_price"), QString::number(limit, 'f', 5)}};
        for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
            body.insert(it.key(), it.value());
        return http->post(QStringLiteral("/app/te/trading/orders"), body, token);
    }
    QString token;
    qint64 accountId = 0;
    double ask = 0;
};

TEST_F(SimPending, ModifyAppliesThePlacementChecks)
{
    // A buy limit 0.0100 below the ask rests as pending rather than filling.
    const double limit = ask - 0.0100;
    const HttpResult placed = buyLimit(limit);
    ASSERT_EQ(placed.data().toObject().value(QStringLiteral("status")).toString(), QStringLiteral("pending")) << placed.raw.constData();
    const QString path = QStringLiteral("/app/te/orders/pending/%1").arg(placed.data().toObject().value(QStringLiteral("order_id")).toInteger());
    // The cases run in order against one order. The fourth sets the stop loss at limit - 0.0050,
    // which the fifth relies on: moving the limit to limit - 0.0060 would put that kept stop loss
    // above the new limit.
    const struct
    {
        const char *what;
        QJsonObject body;
        int status;
    } cases[] = {
        {"negative stop loss", {{QStringLiteral("stop_loss"), -1}}, 422},
        {"stop loss above the buy limit", {{QStringLiteral("stop_loss"), limit + 0.0050}}, 422},
        {"take profit below the buy limit", {{QStringLiteral("take_profit"), limit - 0.0050}}, 422},
        {"stop loss below and take profit above", {{QStringLiteral("stop_loss"), limit - 0.0050}, {QStringLiteral("take_profit"), limit + 0.0050}}, 200},
        {"limit moved above the kept stop loss", {{QStringLiteral("limit_price"), limit - 0.0060}}, 422},
    };
    for (const auto &c : cases) {
        const HttpResult r = http->request("PUT", path, c.body, token);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.raw.constData();
    }
    const QJsonArray orders = http->get(QStringLiteral("/app/te/orders/pending"), token).data().toObject().value(QStringLiteral("orders")).toArray();
    ASSERT_EQ(orders.size(), 1);
    // Only the fourth case succeeded, so its stop loss must still be in place after the refused
    // fifth change.
    EXPECT_DOUBLE_EQ(orders.first().toObject().value(QStringLiteral("stop_loss")).toDouble(), limit - 0.0050) << "refused changes left the order alone";
}

TEST_F(SimPending, PendingOrdersAreCappedAndMustBeCarriable)
{
    // A 100-lot order comes back with status "rejected" in its data, not as an HTTP error, and is
    // not counted as pending.
    const HttpResult huge = buyLimit(ask - 0.0100, QStringLiteral("100.00"));
    EXPECT_EQ(huge.data().toObject().value(QStringLiteral("status")).toString(), QStringLiteral("rejected")) << huge.raw.constData();
    int placed = 0;
    // Each order is priced 0.0001 lower than the last. Since SetUp removed earlier pending orders,
    // all 200 should rest.
    for (int i = 0; i < 200; ++i)
        placed += buyLimit(ask - 0.0100 - i * 0.0001).data().toObject().value(QStringLiteral("status")).toString() == QLatin1String("pending") ? 1 : 0;
    EXPECT_EQ(placed, 200);
    // The 201st order is refused with 422 and the TOO_MANY_PENDING_ORDERS code.
    const HttpResult over = buyLimit(ask - 0.0500);
    EXPECT_EQ(over.status, 422) << over.raw.constData();
    EXPECT_EQ(over.object().value(QStringLiteral("code")).toString(), QStringLiteral("TOO_MANY_PENDING_ORDERS"));
}

} // namespace
