#pragma once

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcStore)
Q_DECLARE_LOGGING_CATEGORY(lcSound)
Q_DECLARE_LOGGING_CATEGORY(lcTheme)
Q_DECLARE_LOGGING_CATEGORY(lcToast)
Q_DECLARE_LOGGING_CATEGORY(lcHints)
Q_DECLARE_LOGGING_CATEGORY(lcSecrets)
Q_DECLARE_LOGGING_CATEGORY(lcPerf)

namespace qb {

/// Masks secrets in text that is about to be logged: bearer tokens, `token=` query
/// values and every value registered by the secret store.
class Redactor final
{
public:
    static void addSecret(const QString &secret);
    static void removeSecret(const QString &secret);
    [[nodiscard]] static QString redact(QString text);
};

/// Routes every Qt message through the redactor before it reaches stderr.
/// Installed once per process, before the first window exists.
void installRedactingMessageHandler();

} // namespace qb
