/*
 * Validates the JSON arguments of a shell command one key at a time. Each typed getter looks up
 * its key, and check records the first failure as a message naming the key and the command. After
 * that, every later getter returns nothing without overwriting that message. Callers read all
 * their arguments, then test ok() once and report error(). A separate check limits window labels
 * to ASCII letters and digits plus four punctuation marks.
 */
#include "CommandArgs.h"

#include <QJsonValue>

namespace qb {
namespace {

// Names a JSON value's type for error messages; an Undefined value, which QJsonObject::value gives
// for an absent key, reads as "nothing".
QString typeName(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("a boolean");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("a string");
    case QJsonValue::Array: return QStringLiteral("an array");
    case QJsonValue::Object: return QStringLiteral("an object");
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("nothing");
}

} // namespace

CommandArgs::CommandArgs(QString command, QJsonObject args)
    : m_command(std::move(command))
    , m_args(std::move(args))
{
}

// Once an error is set this returns false at once, so the first failure's message stands. A
// missing key is reported before a wrong type, because rightType was computed from the absent
// value too.
bool CommandArgs::check(const QString &name, bool rightType, const char *expected)
{
    if (!ok())
        return false;
    if (!m_args.contains(name)) {
        m_error = QStringLiteral("invalid args `%1` for command `%2`: command %2 missing required key %1").arg(name, m_command);
        return false;
    }
    if (!rightType) {
        m_error = QStringLiteral("invalid args `%1` for command `%2`: expected %3, got %4")
                      .arg(name, m_command, QString::fromLatin1(expected), typeName(m_args.value(name)));
        return false;
    }
    return true;
}

std::optional<QString> CommandArgs::text(const QString &name)
{
    const auto v = m_args.value(name);
    if (!check(name, v.isString(), "a string"))
        return std::nullopt;
    return v.toString();
}

std::optional<double> CommandArgs::number(const QString &name)
{
    const auto v = m_args.value(name);
    if (!check(name, v.isDouble(), "a number"))
        return std::nullopt;
    return v.toDouble();
}

std::optional<bool> CommandArgs::boolean(const QString &name)
{
    const auto v = m_args.value(name);
    if (!check(name, v.isBool(), "a boolean"))
        return std::nullopt;
    return v.toBool();
}

// ASCII only: c.unicode() < 128 rejects letters such as "é" that isLetterOrNumber accepts, so
// "main/chart_1" passes while "gráfico" and "a b" fail.
bool isValidWindowLabel(const QString &label)
{
    if (label.isEmpty())
        return false;
    for (const QChar c : label) {
        const bool allowed = (c.unicode() < 128 && c.isLetterOrNumber()) || c == QLatin1Char('-') ||
                             c == QLatin1Char('/') || c == QLatin1Char(':') || c == QLatin1Char('_');
        if (!allowed)
            return false;
    }
    return true;
}

} // namespace qb
