/*
 * Chooses, stores and installs the interface language. The chosen code is kept under "language" in
 * the settings store's JSON record and in a process-wide current code. install() sets that code,
 * then loads the built-in catalogue and, when the system has it, Qt's own widget translations.
 */
#include "Language.h"

#include "LocalStorage.h"
#include "Logging.h"
#include "SettingsStore.h"
#include "Store.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QTranslator>

namespace qb::language {
namespace {

// The settings store's own key, so the language sits inside its record.
QString settingsKey()
{
    return Store::storageKeyFor(QString::fromLatin1(SettingsStore::id));
}

/// Qt's own catalogue, limited to the texts of its widgets and dialogs: the errors it reports
/// (network, files) end up in log lines, which stay as they are.
class QtWidgetTexts final : public QTranslator
{
public:
    using QTranslator::QTranslator;
    QString translate(const char *context, const char *source, const char *disambiguation, int n) const override
    {
        static const QByteArrayList kept{"QLineEdit", "QWidgetTextControl", "QPlatformTheme", "QDialogButtonBox",
                                         "QMessageBox", "QAbstractSpinBox", "QCalendarWidget", "QColorDialog",
                                         "QFileDialog", "QInputDialog", "QProgressDialog", "QScrollBar", "QShortcut", "QWizard"};
        // An empty result counts as untranslated, so texts of any other Qt context keep their
        // source wording.
        return kept.contains(QByteArray(context)) ? QTranslator::translate(context, source, disambiguation, n) : QString();
    }
};

QString &currentCode()
{
    static QString code = QString::fromLatin1(kEnglish);
    return code;
}

} // namespace

QString current()
{
    return currentCode();
}

void setCurrent(const QString &code)
{
    // Unsupported codes are ignored and the previous code stays.
    if (isSupported(code))
        currentCode() = code;
}

QLocale dateLocale()
{
    // Only Spanish gets Spanish (Spain) dates; any other code gets English (United States).
    return currentCode() == QLatin1String(kSpanish) ? QLocale(QLocale::Spanish, QLocale::Spain)
                                                    : QLocale(QLocale::English, QLocale::UnitedStates);
}

QString knownText(const char *context, const QString &text)
{
    if (text.isEmpty())
        return text;
    // The text itself is the lookup key; an unknown text comes back unchanged.
    return QCoreApplication::translate(context, text.toUtf8().constData());
}

bool isSupported(const QString &code)
{
    return code == QLatin1String(kEnglish) || code == QLatin1String(kSpanish);
}

QString forLocale(const QLocale &locale)
{
    return QString::fromLatin1(locale.language() == QLocale::Spanish ? kSpanish : kEnglish);
}

QString stored(const LocalStorage &storage)
{
    const std::optional<QString> text = storage.value(settingsKey());
    if (!text)
        return {};
    // Unparsable JSON, or a missing or unsupported value, gives an empty code, as if no choice had
    // been made.
    const QString code = QJsonDocument::fromJson(text->toUtf8()).object().value(QStringLiteral("language")).toString();
    return isSupported(code) ? code : QString();
}

bool store(LocalStorage &storage, const QString &code)
{
    if (!isSupported(code))
        return false;
    const LocalStorage::Read read = storage.read(settingsKey());
    // A failed read leaves the stored settings untouched rather than replacing them with a record
    // holding only the language.
    if (read.failed)
        return false;
    // Unreadable text is ignored here as the settings store ignores it.
    QJsonObject settings = read.value ? QJsonDocument::fromJson(read.value->toUtf8()).object() : QJsonObject();
    settings.insert(QStringLiteral("language"), code);
    // Example: a stored {"theme":"dark"} with code "es" becomes {"theme":"dark","language":"es"},
    // written compactly.
    return storage.setValue(settingsKey(), QString::fromUtf8(QJsonDocument(settings).toJson(QJsonDocument::Compact)));
}

QString chooseAtStart(LocalStorage &storage, const QLocale &system)
{
    if (QString code = stored(storage); !code.isEmpty())
        return code;
    const QString code = forLocale(system);
    // Kept, so a later change of the system's locale does not change the terminal's language.
    store(storage, code);
    // The code is returned even when storing it failed, so it applies to this start at least.
    return code;
}

QString cataloguePath(const QString &code)
{
    // Example: "es" gives ":/i18n/quorbex_es.qm" in the resources.
    return QStringLiteral(":/i18n/quorbex_%1.qm").arg(code);
}

std::vector<std::unique_ptr<QTranslator>> install(const QString &code)
{
    std::vector<std::unique_ptr<QTranslator>> installed;
    // The current code is set first, so dateLocale and current() follow it even when no catalogue
    // loads.
    setCurrent(code);
    auto own = std::make_unique<QTranslator>();
    if (own->load(cataloguePath(code)) && QCoreApplication::installTranslator(own.get()))
        installed.push_back(std::move(own));
    else
        qCWarning(lcApp).noquote() << "the" << code << "catalogue is missing: texts stay as written";
    // Qt's own widget texts (edit menus, standard buttons), when the system has them.
    auto qt = std::make_unique<QtWidgetTexts>();
    // Looks for qtbase_<language> files in Qt's translations directory; without them, Qt's widget
    // texts stay untranslated.
    if (qt->load(QLocale(code), QStringLiteral("qtbase"), QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        && QCoreApplication::installTranslator(qt.get()))
        installed.push_back(std::move(qt));
    // A translator stays installed only while its object lives, so the caller must keep this list.
    return installed;
}

} // namespace qb::language
