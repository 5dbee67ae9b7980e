/*
 * Tests the client request layer: turning a server string into a base address, parameters into a
 * query string and path, and a response envelope into a payload or a RequestError, plus how the
 * network transport reports stalls, oversized answers and lost answers. Pure functions are checked
 * with tables of inputs and expected outputs. ApiFixture installs a BrokerHttpClient over a
 * FakeTransport in a test window's ApiLayer, so apiRequest can be watched without a network. The
 * Transport tests run a NetworkTransport against a local QTcpServer whose behaviour is switched by
 * captured flags, which must be set before the send they should affect.
 */
#include "FakeTransport.h"
#include "TestSupport.h"

#include <client/api/ApiRequest.h>
#include <client/api/HttpTransport.h>
#include <client/api/RequestError.h>

#include <memory>
#include <QJsonArray>
#include <QTcpServer>
#include <QTest>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace qb;

TEST(Api, BaseAddressRules)
{
    const std::pair<const char *, const char *> cases[] = {
        {"trade.broker.com", "https://trade.broker.com/app"},
        {"  trade.broker.com:8443  ", "https://trade.broker.com:8443/app"},
        {"https://trade.broker.com/app", "https://trade.broker.com/app"},
        {"https://trade.broker.com//", "https://trade.broker.com/app"},
        {"localhost:8080", "http://localhost:8080/app"},
        {"LOCALHOST:8080/", "http://LOCALHOST:8080/app"},
        {"HTTPS://Trade.Broker.com", "HTTPS://Trade.Broker.com/app"},
        {"http://127.0.0.1:9000", "http://127.0.0.1:9000/app"},
        // Plain http only for a loopback host on the development port, never for a look-alike.
        {"127.0.0.1:8080", "http://127.0.0.1:8080/app"},
        {"[::1]:8080", "http://[::1]:8080/app"},
        {"localhost:8080.evil.example", "https://localhost:8080.evil.example/app"},
        {"evil.example/localhost:8080", "https://evil.example/localhost:8080/app"},
        {"evil.localhost:8080", "https://evil.localhost:8080/app"},
        {"mylocalhost:8080", "https://mylocalhost:8080/app"},
        {"localhost:80801", "https://localhost:80801/app"},
        {"localhost:9000", "https://localhost:9000/app"},
        {"", ""},
        {"   ", ""},
    };
    // Streaming the server string names the failing row.
    for (const auto &[server, base] : cases)
        EXPECT_EQ(baseUrlFor(server), base) << server;
}

TEST(Api, QueryCleaningAndEncoding)
{
    struct Case
    {
        QJsonObject params;
        const char *query;
    };
    // Empty strings and nulls are dropped, also inside arrays, so an all-empty object gives an
    // empty query. Arrays join with commas, numbers included. A space becomes '+', and ':', '$'
    // and ',' stay literal while '&', '=' and '/' are percent-encoded. Zero and false are kept as
    // values. Keys appear in QJsonObject's sorted order.
    const Case cases[] = {
        {{{"id", 5}, {"note", ""}, {"symbols", QJsonArray{"", "EURUSD"}}}, "id=5&symbols=EURUSD"},
        {{{"a", QJsonValue::Null}, {"b", QJsonArray{QJsonValue::Null, ""}}}, ""},
        {{{"codes", QJsonArray{"EURUSD", "GBPUSD", 3}}}, "codes=EURUSD,GBPUSD,3"},
        {{{"q", "a b:c$d,e&f=g/h"}}, "q=a+b:c$d,e%26f%3Dg%2Fh"},
        {{{"flag", true}, {"price", 1.5}, {"zero", 0}}, "flag=true&price=1.5&zero=0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(buildQuery(c.params), c.query) << c.query;
}

TEST(Api, PathParametersFillOrFailByName)
{
    // The id fills the path's placeholder.
    EXPECT_EQ(resolvePath(endpoint("accounts", "details"), {{"id", 7}}), "/acc/account/7");
    EXPECT_EQ(resolvePath(endpoint("order", "updateSlTp"), {{"accountId", 3}, {"positionId", "p-9"}}),
              "/te/accounts/3/positions/p-9/sltp");
    // An endpoint without placeholders keeps its trailing slash.
    EXPECT_EQ(resolvePath(endpoint("groups", "list"), {}), "/acc/groups/");
    // A missing name must throw before a path exists, with the name in backticks in the message.
    try {
        (void)resolvePath(endpoint("order", "updateSlTp"), {{"accountId", 3}});
        FAIL() << "a missing path parameter must not be sent";
    } catch (const RequestError &e) {
        EXPECT_TRUE(e.message().contains("`positionId`")) << e.message().toStdString();
    }
}

TEST(Api, EnvelopeAndErrors)
{
    struct Case
    {
        int status;
        const char *body;
        // The expected RequestError message.
        const char *error; // empty: success
        QJsonValue payload;
        // The status the error must carry; nullopt means the error has none.
        std::optional<int> errorStatus;
        bool errorHasBody;
    };
    // A 200 answer whose envelope statusCode is 401 or a text code still fails, with no HTTP
    // status on the error. statusCode 200 or 0 returns "data", even null. A body without an
    // envelope comes back whole. For 4xx, "error" wins over "message", and the error keeps status
    // and body. An empty 500 body gets a generic message, and status 0 reports the transport's
    // text.
    const Case cases[] = {
        {200, R"({"statusCode":401,"data":{"x":1}})", "No autorizado", {}, std::nullopt, false},
        {200, R"({"statusCode":"INVALID_CREDENTIALS"})", "Credenciales inválidas. Verifica tu usuario y contraseña", {}, std::nullopt, false},
        {200, R"({"statusCode":200,"data":null})", "", QJsonValue::Null, {}, false},
        {200, R"({"statusCode":0,"data":[1]})", "", QJsonArray{1}, {}, false},
        {200, R"({"positions":[]})", "", QJsonObject{{"positions", QJsonArray{}}}, {}, false},
        {201, R"({"data":{"id":4}})", "", QJsonObject{{"id", 4}}, {}, false},
        {422, R"({"error":"Bad volume","message":"Validation failed"})", "Bad volume", {}, 422, true},
        {400, R"({"message":"Not enough free margin"})", "Not enough free margin", {}, 400, true},
        {500, "", "Request failed with status code 500", {}, 500, false},
        {0, "", "Connection refused", {}, std::nullopt, false},
    };
    for (const auto &c : cases) {
        try {
            // The third argument is the transport's error text, given only for the status-0 row.
            const QJsonValue v = unwrapResponse(c.status, c.body, c.status == 0 ? "Connection refused" : "");
            // Reached only on success, so the row must expect no error.
            EXPECT_STREQ(c.error, "") << c.body;
            EXPECT_EQ(v, c.payload) << c.body;
        } catch (const RequestError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.error)) << c.body;
            EXPECT_EQ(e.status(), c.errorStatus) << c.body;
            EXPECT_EQ(e.body().has_value(), c.errorHasBody) << c.body;
        }
    }
}

namespace {

// Server and token are fields read through lambdas, so a test can change them between calls.
struct ApiFixture : ::testing::Test
{
    test::Window window{nullptr};
    std::shared_ptr<test::FakeTransport> transport = std::make_shared<test::FakeTransport>();
    QString server = QStringLiteral("srv.example:9443");
    QString token;

    void SetUp() override
    {
        // The lambdas capture this. The client therefore reads the fixture's current values for
        // each request.
        window.ctx->store<ApiLayer>().setHttpClient(
            std::make_shared<BrokerHttpClient>([this] { return server; }, [this] { return token; }, transport));
    }
    // Waits for the request and returns its payload; a RequestError thrown by the request escapes
    // here, as the EXPECT_THROW checks rely on.
    QJsonValue call(ApiCall c) { return test::await(apiRequest(*window.ctx, std::move(c))); }
};

} // namespace

TEST_F(ApiFixture, BuildsAddressHeadersAndBody)
{
    token = "tok-123456";
    transport->handler = [](const HttpRequest &) { return test::FakeTransport::json(200, {{"data", QJsonObject{{"ok", true}}}}); };
    // The ApiCall holds the endpoint, parameters, JSON body and caller headers.
    const QJsonValue out = call({&endpoint("accounts", "update"), {{"id", 7}}, QJsonObject{{"name", "x"}},
                                 {{"Authorization", "Bearer caller"}, {"X-App-Variant", "trader"}}});
    EXPECT_EQ(out, (QJsonObject{{"ok", true}}));
    ASSERT_EQ(transport->requests.size(), 1);
    const HttpRequest &r = transport->requests[0];
    EXPECT_EQ(r.method, "PUT");
    // "id" fills the path and is also still sent in the query.
    EXPECT_EQ(r.url.toString(), "https://srv.example:9443/app/acc/account/7?id=7");
    EXPECT_EQ(transport->header(0, "Authorization"), "Bearer tok-123456"); // the session's token wins
    EXPECT_EQ(transport->header(0, "X-App-Variant"), "trader");
    EXPECT_EQ(r.body, QByteArray(R"({"name":"x"})"));

    // The broker and token are read anew for every request.
    server = "other.example";
    token.clear();
    // With an empty token, no Authorization header is sent at all, not an empty one.
    call({&endpoint("spreads", "getAccountSpreads"), {}, std::nullopt, {}});
    EXPECT_EQ(transport->requests[1].url.toString(), "https://other.example/app/acc/spreads");
    EXPECT_TRUE(transport->header(1, "Authorization").isEmpty());
}

TEST_F(ApiFixture, FailsEarlyWithoutBrokerClientOrPathParameter)
{
    // An empty server must fail before anything reaches the transport.
    server.clear();
    EXPECT_THROW(call({&endpoint("spreads", "getAccountSpreads"), {}, std::nullopt, {}}), RequestError);
    server = "srv.example";
    // "details" needs "id" for its path.
    EXPECT_THROW(call({&endpoint("accounts", "details"), {}, std::nullopt, {}}), RequestError);
    EXPECT_TRUE(transport->requests.isEmpty());

    // A window whose ApiLayer was given no client also fails.
    test::Window bare(nullptr);
    EXPECT_THROW(test::await(apiRequest(*bare.ctx, {&endpoint("auth", "me"), {}, std::nullopt, {}})), RequestError);
}

TEST(Transport, StalledAndOversizedAnswersFailWithAClearMessage)
{
    // A server that accepts and then says nothing, or answers with far too much.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    // The declared and sent body is 3 MiB, above the 1 MiB limit given to the transport below.
    QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 3145728\r\n\r\n";
    reply += QByteArray(3 * 1024 * 1024, ' ');
    // Read when a connection is accepted, so it affects only connections made after it changes.
    bool answer = false;
    QList<QTcpSocket *> clients;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *client = server.nextPendingConnection()) {
            clients << client;
            if (answer)
                QObject::connect(client, &QTcpSocket::readyRead, client, [client, &reply] { client->write(reply); });
        }
    });
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/app/x").arg(server.serverPort()));
    // The arguments are a 300 ms time limit and a 1024 * 1024 byte answer limit. The messages show
    // them as "0.3 seconds" and "1 MiB".
    NetworkTransport transport(QSslConfiguration::defaultConfiguration(), 300, 1024 * 1024);

    const HttpResponse stalled = test::await(transport.send(HttpRequest{"GET", url, {}, std::nullopt}));
    EXPECT_EQ(stalled.status, 0);
    EXPECT_EQ(stalled.errorText, "The server did not answer within 0.3 seconds");
    // With status 0, unwrapResponse must raise the transport's own text.
    try {
        (void)unwrapResponse(stalled.status, stalled.body, stalled.errorText);
        ADD_FAILURE() << "a stalled request must fail";
    } catch (const RequestError &e) {
        EXPECT_EQ(e.message(), stalled.errorText);
    }

    answer = true;
    const HttpResponse huge = test::await(transport.send(HttpRequest{"GET", url, {}, std::nullopt}));
    EXPECT_EQ(huge.status, 0);
    EXPECT_EQ(huge.errorText, "The server's answer is larger than 1 MiB");
    // An oversized answer is dropped, not truncated.
    EXPECT_TRUE(huge.body.isEmpty());
}

TEST(Transport, ALostAnswerIsToldFromARequestThatNeverLeft)
{
    // Per stage: refused before sending, the connection reset after the body was written, and
    // the time limit after sending. Only the last two may have been acted on.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    // Read by the handler on each arrival of data, so switching it changes the next request's
    // fate.
    enum class Then { Reset, Silence } then = Then::Reset;
    QList<QTcpSocket *> clients;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *client = server.nextPendingConnection()) {
            clients << client;
            const auto buffer = std::make_shared<QByteArray>();
            // Each connection gets its own buffer, shared by the handler's copies.
            QObject::connect(client, &QTcpSocket::readyRead, client, [client, buffer, &then] {
                *buffer += client->readAll();
                // The whole request (its body ends the text) arrived: act, then answer nothing.
                if (buffer->endsWith("}") && then == Then::Reset)
                    client->abort();
            });
        }
    });
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/app/te/trading/orders").arg(server.serverPort()));
    const QByteArray body = R"({"symbol_id":1,"qty":"1.00"})";
    // With Silence, this 500 ms limit ends the request after the body was sent.
    NetworkTransport transport(QSslConfiguration::defaultConfiguration(), 500);

    const HttpResponse reset = test::await(transport.send(HttpRequest{"POST", url, {}, body}));
    EXPECT_EQ(reset.status, 0);
    EXPECT_TRUE(reset.answerLost) << reset.errorText.toStdString();
    then = Then::Silence;
    const HttpResponse late = test::await(transport.send(HttpRequest{"POST", url, {}, body}));
    EXPECT_TRUE(late.answerLost) << late.errorText.toStdString();

    const quint16 port = server.serverPort();
    // Closing the server makes the same port refuse, a failure before anything was sent, so
    // answerLost must stay false.
    server.close();
    const HttpResponse refused = test::await(
        transport.send(HttpRequest{"POST", QUrl(QStringLiteral("http://127.0.0.1:%1/app/x").arg(port)), {}, body}));
    EXPECT_EQ(refused.status, 0);
    EXPECT_FALSE(refused.answerLost) << refused.errorText.toStdString();

    // The request layer raises what callers tell apart.
    const auto raised = [](const HttpResponse &r) {
        try {
            (void)unwrapResponse(r.status, r.body, r.errorText, r.answerLost);
        } catch (const RequestError &e) {
            return e.isAnswerLost();
        }
        return false;
    };
    EXPECT_TRUE(raised(reset));
    EXPECT_FALSE(raised(refused));
}

TEST(Transport, ATradingRequestLeavesOnceOnAFreshConnection)
{
    // A server that reads each whole request and, unless told to answer, closes the connection
    // without a word: the lost answer after the server acted.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QStringList received;
    int connections = 0;
    bool answer = false;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *client = server.nextPendingConnection()) {
            ++connections;
            const auto buffer = std::make_shared<QByteArray>();
            QObject::connect(client, &QTcpSocket::readyRead, client, [client, buffer, &received, &answer] {
                *buffer += client->readAll();
                // Waits until the header block has fully arrived.
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                const QByteArray head = buffer->left(end).toLower();
                const qsizetype at = head.indexOf("content-length:");
                // 15 is the length of "content-length:"; for "content-length: 14" the trimmed text
                // between it and the line end gives 14.
                const int length = at < 0 ? 0 : head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toInt();
                // Waits for the whole body before the request counts as received.
                if (buffer->size() < end + 4 + length)
                    return;
                // Records the method, the text before the first space.
                received << QString::fromLatin1(buffer->left(buffer->indexOf(' ')));
                // Drops the consumed request, so a following one on the same connection parses
                // from its start.
                buffer->remove(0, end + 4 + length);
                if (answer)
                    client->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 11\r\n\r\n{\"data\":1}\n");
                else
                    client->disconnectFromHost();
            });
        }
    });
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/app/te/trading/orders").arg(server.serverPort()));
    NetworkTransport transport(QSslConfiguration::defaultConfiguration(), 5000);

    struct Case { QByteArray method; std::optional<QByteArray> body; };
    // Covers a POST with a body and a DELETE with none.
    for (const Case &c : {Case{"POST", QByteArray(R"({"qty":"0.37"})")}, Case{"DELETE", std::nullopt}}) {
        SCOPED_TRACE(c.method.toStdString());
        received.clear();
        HttpRequest request{c.method, url, {}, c.body};
        request.sendOnce = true;
        const HttpResponse lost = test::await(transport.send(request));
        // A resend would add a second entry, so received must hold exactly this one method.
        QTest::qWait(200); // time for any resend the network layer would make
        EXPECT_EQ(received, QStringList{QString::fromLatin1(c.method)});
        EXPECT_EQ(lost.status, 0);
        EXPECT_TRUE(lost.answerLost) << lost.errorText.toStdString();
    }

    // Answered as usual; and never over a connection another request left open.
    answer = true;
    received.clear();
    const HttpResponse listed = test::await(transport.send(HttpRequest{"GET", url, {}, std::nullopt}));
    EXPECT_EQ(listed.status, 200);
    // The GET may leave a connection open. The sendOnce POST must still open exactly one new
    // connection, and the server must see both requests in order.
    const int before = connections;
    HttpRequest order{"POST", url, {}, QByteArray(R"({"qty":"0.37"})")};
    order.sendOnce = true;
    const HttpResponse placed = test::await(transport.send(order));
    EXPECT_EQ(placed.status, 200);
    EXPECT_EQ(placed.body, "{\"data\":1}\n");
    EXPECT_EQ(connections, before + 1);
    EXPECT_EQ(received, (QStringList{"GET", "POST"}));
}

TEST_F(ApiFixture, OnlyTradingEndpointsAreSentOnce)
{
    // Only the endpoints that open, close, modify or cancel positions and pending orders expect
    // sendOnce. Listing, loading, login and deposit must not.
    const std::pair<const Endpoint *, bool> cases[] = {
        {&endpoint("trade", "open"), true},
        {&endpoint("order", "close"), true},
        {&endpoint("order", "updateSlTp"), true},
        {&endpoint("orders", "updatePending"), true},
        {&endpoint("orders", "cancelPending"), true},
        {&endpoint("orders", "listPending"), false},
        {&endpoint("order", "loadOpen"), false},
        {&endpoint("auth", "login"), false},
        {&endpoint("accounts", "deposit"), false},
    };
    // Supplies every name these endpoints' paths use, so no call fails in path resolution.
    const QJsonObject ids{{"id", 1}, {"positionId", 2}, {"accountId", 3}};
    for (const auto &[method, once] : cases) {
        call({method, ids, std::nullopt, {}});
        // Checks the request the loop's call just made.
        EXPECT_EQ(transport->requests.last().sendOnce, once) << method->group << "." << method->name;
    }
}
