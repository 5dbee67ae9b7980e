#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace qb {

/// Reads the named arguments of one shell command. The first missing or wrongly typed
/// argument is remembered with a message naming it and the command.
class CommandArgs final
{
public:
    CommandArgs(QString command, QJsonObject args);

    std::optional<QString> text(const QString &name);
    std::optional<double> number(const QString &name);
    std::optional<bool> boolean(const QString &name);

    [[nodiscard]] bool ok() const { return m_error.isEmpty(); }
    [[nodiscard]] const QString &error() const { return m_error; }

private:
    bool check(const QString &name, bool rightType, const char *expected);

    QString m_command;
    QJsonObject m_args;
    QString m_error;
};

/// True when a window label uses only letters, digits, "-", "/", ":" and "_".
[[nodiscard]] bool isValidWindowLabel(const QString &label);

} // namespace qb
