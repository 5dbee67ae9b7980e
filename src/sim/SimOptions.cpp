/*
 * Parses the command line into SimOptions, checking numeric ranges and option combinations. A
 * false result carries the text to show in error, whether from a parse failure, a range check or a
 * help request. Fields are filled as they are checked, so after a false result out may already
 * hold some values.
 */
#include "sim/SimOptions.h"

#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>

bool SimOptions::parse(const QStringList &arguments, SimOptions &out, QString &error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Quorbex stand-in services"));
    parser.addHelpOption();
    // Defaults given here apply when an option is absent: port 0, tick rate 2 and the listed
    // market seed.
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("TCP port, 0 picks a free one"), QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption dataDir(QStringLiteral("data-dir"), QStringLiteral("Folder for the database, certificates and keys"), QStringLiteral("dir"));
    const QCommandLineOption reset(QStringLiteral("reset"), QStringLiteral("Delete the state in the data folder before starting"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed file (accounts, brokers, groups, version policy)"), QStringLiteral("file"));
    const QCommandLineOption symbols(QStringLiteral("symbols"), QStringLiteral("Symbol table file"), QStringLiteral("file"));
    const QCommandLineOption updateKey(QStringLiteral("update-key"), QStringLiteral("Update signing key file"), QStringLiteral("file"));
    const QCommandLineOption tickRate(QStringLiteral("tick-rate"), QStringLiteral("Ticks per second per symbol (calm 2, stress 100)"), QStringLiteral("rate"), QStringLiteral("2"));
    const QCommandLineOption marketSeed(QStringLiteral("market-seed"), QStringLiteral("Seed of the price paths"), QStringLiteral("n"), QStringLiteral("20261215"));
    const QCommandLineOption sign(QStringLiteral("sign"), QStringLiteral("Sign this package with the --update-key key, print the signature and exit"), QStringLiteral("file"));
    const QCommandLineOption trusted(QStringLiteral("trusted-comment"), QStringLiteral("The signed comment for --sign (version, platform, file)"), QStringLiteral("text"));
    parser.addOptions({port, dataDir, reset, seed, symbols, updateKey, tickRate, marketSeed, sign, trusted});
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return false;
    }
    // Help is reported as a false result with the help text in error, so callers print it and stop
    // without starting.
    if (parser.isSet(QStringLiteral("help"))) {
        error = parser.helpText();
        return false;
    }
    bool ok = false;
    // toUInt rejects negative or non-numeric text; the 65535 check catches values that fit a uint
    // but not a TCP port.
    const uint p = parser.value(port).toUInt(&ok);
    if (!ok || p > 65535) {
        error = QStringLiteral("--port must be a number from 0 to 65535");
        return false;
    }
    out.port = quint16(p);
    out.tickRate = parser.value(tickRate).toDouble(&ok);
    // Accepts 0 through 10000 inclusive; fractional rates such as 0.5 pass.
    if (!ok || out.tickRate < 0 || out.tickRate > 10000) {
        error = QStringLiteral("--tick-rate must be a number from 0 to 10000");
        return false;
    }
    out.marketSeed = parser.value(marketSeed).toULongLong(&ok);
    if (!ok) {
        error = QStringLiteral("--market-seed must be a whole number");
        return false;
    }
    out.dataDir = parser.value(dataDir);
    // Without --data-dir the folder is a fixed subfolder of the user's generic data location.
    if (out.dataDir.isEmpty())
        out.dataDir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/quorbex-sim");
    // Made absolute so the stored path stays valid if the working directory changes.
    out.dataDir = QDir(out.dataDir).absolutePath();
    out.reset = parser.isSet(reset);
    out.seedFile = parser.value(seed);
    out.symbolsFile = parser.value(symbols);
    out.updateKeyFile = parser.value(updateKey);
    out.signFile = parser.value(sign);
    out.trustedComment = parser.value(trusted);
    // Signing needs both the key and the signed comment; --update-key or --trusted-comment alone
    // is accepted.
    if (!out.signFile.isEmpty() && (out.updateKeyFile.isEmpty() || out.trustedComment.isEmpty())) {
        error = QStringLiteral("--sign needs --update-key and --trusted-comment");
        return false;
    }
    return true;
}
