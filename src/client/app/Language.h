#pragma once

#include <QLocale>
#include <QString>
#include <QTranslator>

#include <memory>
#include <vector>

namespace qb {

class LocalStorage;

/// The interface language: "en" or "es". The texts in the code are the system's own (a mix
/// of both); the catalogues built into the binary carry each language in full.
namespace language {

inline constexpr auto kEnglish = "en";
inline constexpr auto kSpanish = "es";

[[nodiscard]] bool isSupported(const QString &code);
/// Spanish for a Spanish locale, English for any other.
[[nodiscard]] QString forLocale(const QLocale &locale);
/// The choice kept in the settings store; empty when none was made yet.
[[nodiscard]] QString stored(const LocalStorage &storage);
/// Keeps `code` in the settings store, leaving the rest of the stored settings as they are.
/// False when the stored settings could not be read (they are never written over) or the write failed.
bool store(LocalStorage &storage, const QString &code);
/// The language of this start: the stored choice, else the system's, which is then kept.
[[nodiscard]] QString chooseAtStart(LocalStorage &storage, const QLocale &system);
/// The built-in catalogue of a language.
[[nodiscard]] QString cataloguePath(const QString &code);
/// The language installed for this run ("en" until one is).
[[nodiscard]] QString current();
void setCurrent(const QString &code);
/// The locale for dates and times in the current language: month and day names, date pickers.
/// Numbers never use it: prices and amounts keep "." whatever the language.
[[nodiscard]] QLocale dateLocale();
/// `text` in the current language when the catalogue knows it under `context`, else as it is:
/// for messages made in one place and shown in another (request errors reach log lines as
/// written and toasts translated), and for texts that come from the server.
[[nodiscard]] QString knownText(const char *context, const QString &text);
/// Installs the application's catalogue and Qt's own for `code` (the standard dialogs and
/// edit menus); the translators live as long as the returned list.
[[nodiscard]] std::vector<std::unique_ptr<QTranslator>> install(const QString &code);

} // namespace language
} // namespace qb
