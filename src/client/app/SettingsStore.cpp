/*
 * Defines the settings store: a Store under the id "settings", seeded with a fixed default
 * document and persisted through the context's storage. It adds typed accessors over a few keys.
 * The look-related getters read inside the "theme" object, while the language and the
 * close-position confirmation sit at the top level of the document.
 */
#include "SettingsStore.h"

#include "AppContext.h"

namespace qb {

// defaults() is static, so it can be built before the base class exists and handed to Store as its
// default document.
SettingsStore::SettingsStore(AppContext &ctx)
    : Store(QString::fromLatin1(id), defaults(), ctx.storage())
{
}

QJsonObject SettingsStore::defaults()
{
    const QJsonObject colors{
        {QStringLiteral("primary"), QStringLiteral("#0d1321")}, {QStringLiteral("secondary"), QStringLiteral("#3f51b5")},
        {QStringLiteral("accent"), QStringLiteral("#3f51b5")},  {QStringLiteral("error"), QStringLiteral("#f44336")},
        {QStringLiteral("info"), QStringLiteral("#2196f3")},    {QStringLiteral("success"), QStringLiteral("#4caf50")},
        {QStringLiteral("warning"), QStringLiteral("#ff9800")},
    };
    const QString dash = QStringLiteral("Dashboard");
    const QJsonObject theme{
        {QStringLiteral("colors"), colors},
        {QStringLiteral("title"), QJsonObject{{QStringLiteral("name"), dash}, {QStringLiteral("alias"), dash}, {QStringLiteral("slogan"), dash}}},
        {QStringLiteral("logos"), QJsonObject{{QStringLiteral("logo"), QStringLiteral("logo.svg")},
                                              {QStringLiteral("logoDark"), QStringLiteral("logo.svg")},
                                              {QStringLiteral("logoMini"), QStringLiteral("logo.svg")},
                                              {QStringLiteral("logoMiniDark"), QStringLiteral("logo.svg")},
                                              {QStringLiteral("favicon"), QStringLiteral("favicon.svg")},
                                              {QStringLiteral("faviconDark"), QStringLiteral("favicon.svg")},
                                              {QStringLiteral("authVideo"), QStringLiteral("auth.mp4")}}},
        {QStringLiteral("layout"), QJsonObject{{QStringLiteral("header"), QStringLiteral("fixed")}, {QStringLiteral("footer"), QStringLiteral("fixed")}}},
        {QStringLiteral("menu"), QJsonObject{{QStringLiteral("orientation"), QStringLiteral("vertical")},
                                             {QStringLiteral("mode"), QStringLiteral("collasible")},
                                             {QStringLiteral("padding"), false}}},
        {QStringLiteral("shadows"), QStringLiteral("none")},
        {QStringLiteral("rounded"), QStringLiteral("none")},
        {QStringLiteral("border"), true},
        {QStringLiteral("scheme"), QStringLiteral("system")},
    };
    // Builds one language entry. The strings pass through fromUtf8 so the non-ASCII flag
    // characters are kept intact.
    const auto language = [](const char *name, const char *code, const char *flag, bool active) {
        return QJsonObject{{QStringLiteral("name"), QString::fromUtf8(name)}, {QStringLiteral("code"), QString::fromUtf8(code)},
                           {QStringLiteral("flag"), QString::fromUtf8(flag)}, {QStringLiteral("active"), active}};
    };
    // In the top-level document, "parameters" starts as JSON null and "language" as an empty
    // string. language() returns that empty string until a code is set.
    return QJsonObject{
        {QStringLiteral("title"), dash},
        {QStringLiteral("theme"), theme},
        {QStringLiteral("languages"), QJsonArray{language("English", "en", "🇺🇸", true), language("Spanish", "es", "🇪🇸", true),
                                                 language("French", "fr", "🇫🇷", false)}},
        {QStringLiteral("version"), QStringLiteral("1.0.0")},
        {QStringLiteral("parameters"), QJsonValue::Null},
        {QStringLiteral("confirmClosePosition"), true},
        {QStringLiteral("language"), QString()},
    };
}

// Filters the stored list, not the defaults. An entry whose "active" is missing or not a boolean
// counts as inactive. With the defaults, English and Spanish are returned and French is not.
QJsonArray SettingsStore::getLanguages() const
{
    QJsonArray out;
    for (const auto &lang : get(QStringLiteral("languages")).toArray())
        if (lang.toObject().value(QStringLiteral("active")).toBool())
            out.append(lang);
    return out;
}

bool SettingsStore::squareCorners() const
{
    // Only the exact string "none" under theme.rounded gives square corners. A missing key reads
    // as an empty string and so counts as rounded.
    return getSettings().value(QStringLiteral("rounded")).toString() == QLatin1String("none");
}

bool SettingsStore::bordered() const
{
    // toBool(true) makes a missing or non-boolean "border" count as bordered.
    return getSettings().value(QStringLiteral("border")).toBool(true);
}

bool SettingsStore::confirmClosePosition() const
{
    // Same rule: a missing or non-boolean value keeps the confirmation on.
    return get(QStringLiteral("confirmClosePosition")).toBool(true);
}

void SettingsStore::setConfirmClosePosition(bool on)
{
    set(QStringLiteral("confirmClosePosition"), on);
}

QString SettingsStore::language() const
{
    // A missing or non-string value reads as empty, the same as the unset default.
    return get(QStringLiteral("language")).toString();
}

// The code is stored as given; nothing here checks it against the languages list.
void SettingsStore::setLanguage(const QString &code)
{
    set(QStringLiteral("language"), code);
}

} // namespace qb
