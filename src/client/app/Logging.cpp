/*
 * Masks secrets in log output. Redactor keeps a process-wide, mutex-guarded, reference-counted set
 * of secret strings. redact first masks bearer tokens, token query values and
 * token/password/access_token JSON fields by pattern, then masks every registered secret.
 * installRedactingMessageHandler sets the line format and sends every Qt message through redact to
 * stderr.
 */
#include "Logging.h"

#include <QMutex>
#include <QRegularExpression>
#include <QSet>

#include <cstdio>

Q_LOGGING_CATEGORY(lcApp, "qb.app")
Q_LOGGING_CATEGORY(lcStore, "qb.store")
Q_LOGGING_CATEGORY(lcSound, "qb.sound")
Q_LOGGING_CATEGORY(lcTheme, "qb.theme")
Q_LOGGING_CATEGORY(lcToast, "qb.toast")
Q_LOGGING_CATEGORY(lcHints, "qb.hints")
Q_LOGGING_CATEGORY(lcSecrets, "qb.secrets")
Q_LOGGING_CATEGORY(lcPerf, "qb.perf")

namespace qb {
namespace {

constexpr auto kMask = "***";

struct SecretSet
{
    QMutex mutex;
    // A secret added twice needs two removals before it stops being masked.
    QHash<QString, int> secrets; // value -> reference count
};

SecretSet &secretSet()
{
    // This is a function-local static, so the set is built on first use, whichever thread uses it
    // first.
    static SecretSet set;
    return set;
}

} // namespace

void Redactor::addSecret(const QString &secret)
{
    // Very short values would mask ordinary words and numbers everywhere.
    if (secret.size() < 4)
        return;
    auto &set = secretSet();
    QMutexLocker lock(&set.mutex);
    ++set.secrets[secret];
}

void Redactor::removeSecret(const QString &secret)
{
    auto &set = secretSet();
    QMutexLocker lock(&set.mutex);
    auto it = set.secrets.find(secret);
    // Unknown values, including ones addSecret rejected as too short, are ignored. An entry is
    // erased only when its count reaches zero.
    if (it != set.secrets.end() && --it.value() <= 0)
        set.secrets.erase(it);
}

QString Redactor::redact(QString text)
{
    static const QRegularExpression bearer(QStringLiteral(R"((Bearer\s+)[^\s"',;]+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tokenParam(QStringLiteral(R"(([?&]?token=)[^&\s"']+)"),
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tokenField(QStringLiteral(R"re(("(?:token|password|access_token)"\s*:\s*")[^"]*)re"),
                                               QRegularExpression::CaseInsensitiveOption);
    // Each pattern keeps its first group and replaces the rest. "Authorization: Bearer abc.def"
    // becomes "Authorization: Bearer ***", and "?token=xyz&a=1" becomes "?token=***&a=1".
    text.replace(bearer, QStringLiteral("\\1") + kMask);
    text.replace(tokenParam, QStringLiteral("\\1") + kMask);
    text.replace(tokenField, QStringLiteral("\\1") + kMask);

    auto &set = secretSet();
    QMutexLocker lock(&set.mutex);
    // Longest first, so a secret that contains another is masked whole.
    QList<QString> values = set.secrets.keys();
    std::sort(values.begin(), values.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const auto &value : values)
        text.replace(value, QLatin1String(kMask));
    return text;
}

namespace {

void redactingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The message is formatted with the pattern set in installRedactingMessageHandler before
    // masking, so secrets in any part of the finished line are caught.
    const QString safe = Redactor::redact(qFormatLogMessage(type, context, message));
    const QByteArray bytes = safe.toUtf8();
    std::fprintf(stderr, "%s\n", bytes.constData());
    std::fflush(stderr);
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

void installRedactingMessageHandler()
{
    qSetMessagePattern(QStringLiteral("%{time hh:mm:ss.zzz} %{type} %{if-category}[%{category}] %{endif}%{message}"));
    qInstallMessageHandler(redactingHandler);
}

} // namespace qb
