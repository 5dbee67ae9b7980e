// The catalogues and the choice of language at start.
#include <client/app/Language.h>
#include <client/app/LocalStorage.h>
#include <client/app/SettingsStore.h>
#include <client/app/Store.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>

using namespace qb;

namespace {

// One translation from a catalogue file, with its state.
struct Entry
{
    QString translation;
    QString type; // "unfinished", "vanished", "obsolete" or empty
};

/// "context\nsource" → translation, as a catalogue file holds it.
QMap<QString, Entry> readCatalogue(const QString &path, QString *error)
{
    QMap<QString, Entry> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return entries;
    }
    QXmlStreamReader xml(&file);
    QString context;
    QString source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (name == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (name == QLatin1String("translation")) {
            Entry entry;
            entry.type = xml.attributes().value(QLatin1String("type")).toString();
            // IncludeChildElements keeps a translation that holds child elements readable as its
            // text, rather than stopping with an error.
            entry.translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            entries.insert(context + QLatin1Char('\n') + source, entry);
        }
    }
    if (xml.hasError())
        *error = xml.errorString();
    return entries;
}

// The checked-in catalogue for a language code, for example quorbex_es.ts under translations in
// the source tree.
QString catalogue(const char *code)
{
    return QStringLiteral(QUORBEX_SOURCE_DIR "/translations/quorbex_%1.ts").arg(QLatin1String(code));
}

// Collects markers of a percent sign and one digit, for example "Accounts (%1)" gives {"%1"}; as a
// set, the order and repeats of markers don't matter.
QSet<QString> placeholders(const QString &text)
{
    QSet<QString> found;
    static const QRegularExpression marker(QStringLiteral("%\\d"));
    for (auto it = marker.globalMatch(text); it.hasNext();)
        found.insert(it.next().captured());
    return found;
}

// Makes a key readable in failure messages: "context\nsource" becomes "context / source".
QString where(const QString &key)
{
    return QString(key).replace(QLatin1Char('\n'), QStringLiteral(" / "));
}

} // namespace

TEST(Catalogues, EveryTextFinishedInBothLanguagesWithItsPlaceholders)
{
    QString error;
    const auto english = readCatalogue(catalogue("en"), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const auto spanish = readCatalogue(catalogue("es"), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_FALSE(english.isEmpty());

    // Each catalogue is checked against itself and against the other, so an entry missing in
    // either direction is reported.
    for (const auto &[code, own, other] : {std::tuple{"en", &english, &spanish}, std::tuple{"es", &spanish, &english}}) {
        for (auto it = own->cbegin(); it != own->cend(); ++it) {
            const QString at = QStringLiteral("%1: %2").arg(QLatin1String(code), where(it.key()));
            // An empty type means the translation is finished and still used by the code.
            EXPECT_TRUE(it->type.isEmpty()) << at.toStdString() << " is " << it->type.toStdString();
            EXPECT_FALSE(it->translation.isEmpty()) << at.toStdString() << " has no translation";
            EXPECT_TRUE(other->contains(it.key())) << at.toStdString() << " is missing from the other catalogue";
            // The source is everything after the key's first line break, including any further
            // line breaks it holds.
            const QString source = it.key().section(QLatin1Char('\n'), 1);
            EXPECT_EQ(placeholders(it->translation), placeholders(source)) << at.toStdString() << " changes its placeholders";
        }
    }
}

// Regenerates a catalogue from the client and shell sources with lupdate and compares its keys
// with each checked-in catalogue, both ways.
TEST(Catalogues, HoldExactlyTheTextsTheSourcesTranslate)
{
    // A text changed in the code without the catalogues being updated ships untranslated.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fresh = dir.filePath(QStringLiteral("fresh.ts"));
    QProcess lupdate;
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    // With -locations none, the fresh file carries no source locations.
    lupdate.start(QStringLiteral(QUORBEX_LUPDATE),
                  {QStringLiteral("-locations"), QStringLiteral("none"), QStringLiteral(QUORBEX_SOURCE_DIR "/src/client"),
                   QStringLiteral(QUORBEX_SOURCE_DIR "/src/shell"), QStringLiteral("-ts"), fresh});
    // Up to two minutes for lupdate to scan the sources.
    ASSERT_TRUE(lupdate.waitForFinished(120000));
    // Output is merged into one channel, so the failure message shows lupdate's errors and
    // warnings together.
    ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAll().toStdString();

    QString error;
    const QStringList sources = readCatalogue(fresh, &error).keys();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_FALSE(sources.isEmpty());
    for (const char *code : {"en", "es"}) {
        const QStringList held = readCatalogue(catalogue(code), &error).keys();
        for (const QString &key : sources)
            EXPECT_TRUE(held.contains(key)) << code << ": no entry for " << where(key).toStdString();
        for (const QString &key : held)
            EXPECT_TRUE(sources.contains(key)) << code << ": " << where(key).toStdString() << " is no longer in the code";
    }
}

TEST(Language, FirstStartFollowsTheSystemThenTheStoredChoice)
{
    // Any Spanish region gives Spanish; any other locale, including C, gives English.
    const std::pair<const char *, const char *> locales[] = {
        {"es_ES", "es"}, {"es_MX", "es"}, {"en_US", "en"}, {"en_GB", "en"}, {"de_DE", "en"}, {"C", "en"},
    };
    for (const auto &[locale, expected] : locales) {
        // A new storage for each locale, so no earlier choice carries over.
        LocalStorage storage(QString{});
        EXPECT_EQ(language::chooseAtStart(storage, QLocale(QString::fromLatin1(locale))), expected) << locale;
        EXPECT_EQ(language::stored(storage), expected) << locale;
        // Kept: a later change of the system's locale changes nothing.
        const char *other = QLatin1String(expected) == QLatin1String("es") ? "en_US" : "es_ES";
        EXPECT_EQ(language::chooseAtStart(storage, QLocale(QString::fromLatin1(other))), expected) << locale;
    }
}

TEST(Language, StoredInTheSettingsStoreBesideTheOtherSettings)
{
    LocalStorage storage(QString{});
    // The language lives in the settings store's own storage entry, next to its other keys.
    const QString key = Store::storageKeyFor(QString::fromLatin1(SettingsStore::id));
    storage.setValue(key, QStringLiteral(R"({"confirmClosePosition":false})"));
    // An unsupported code is refused and writes nothing.
    EXPECT_FALSE(language::store(storage, QStringLiteral("fr")));
    EXPECT_TRUE(language::store(storage, QStringLiteral("es")));
    // Storing merges into the existing JSON, so confirmClosePosition keeps its false value.
    const QJsonObject settings = QJsonDocument::fromJson(storage.value(key)->toUtf8()).object();
    EXPECT_EQ(settings.value("language").toString(), "es");
    EXPECT_FALSE(settings.value("confirmClosePosition").toBool(true));

    // A window built on the same storage reads the language written above, and setLanguage writes
    // back to the place language::stored reads.
    test::Window window(&storage);
    auto &store = window.ctx->store<SettingsStore>();
    EXPECT_EQ(store.language(), "es");
    EXPECT_FALSE(store.confirmClosePosition());
    store.setLanguage(QStringLiteral("en"));
    EXPECT_EQ(language::stored(storage), "en");
}

TEST(Language, UnreadableSettingsAreNeverWrittenOver)
{
    LocalStorage storage(QString{});
    const QString key = Store::storageKeyFor(QString::fromLatin1(SettingsStore::id));
    storage.setValue(key, QStringLiteral(R"({"language":"en","confirmClosePosition":false})"));
    // With reads failing, the start falls back to the system locale but must not store it over
    // settings it couldn't read.
    storage.setReadsFail(true);
    EXPECT_EQ(language::chooseAtStart(storage, QLocale(QStringLiteral("es_ES"))), "es"); // the system's, for this run
    storage.setReadsFail(false);
    EXPECT_EQ(language::stored(storage), "en");
    EXPECT_EQ(QJsonDocument::fromJson(storage.value(key)->toUtf8()).object().value("confirmClosePosition").toBool(true), false);
}

TEST(Language, QtOwnTextsOnlyForItsWidgetsSoLogLinesStayAsTheyAre)
{
    // Installs the application's Spanish catalogue and, when available, Qt's own Spanish
    // catalogue.
    const auto translators = language::install(QString::fromLatin1(language::kSpanish));
    ASSERT_FALSE(translators.empty());
    EXPECT_EQ(QCoreApplication::translate("qb::LoginForm", "Password"), "Contraseña");
    // A network error's text reaches log lines.
    EXPECT_EQ(QCoreApplication::translate("QHostInfoAgent", "Host not found"), "Host not found");
    // Qt's own catalogue may be missing from the machine; without it only the application's texts
    // are checked.
    if (translators.size() < 2)
        GTEST_SKIP() << "Qt's own Spanish catalogue is not installed";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancelar");
}
