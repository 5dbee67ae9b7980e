#pragma once

#include <QString>
#include <QStringList>

/// Command-line settings of quorbex-sim.
struct SimOptions
{
    quint16 port = 0;
    QString dataDir;
    bool reset = false;
    QString seedFile;     ///< empty: the built-in seed
    QString symbolsFile;  ///< empty: the built-in symbol table
    QString updateKeyFile; ///< empty: <data-dir>/update-key.json, generated on first start
    double tickRate = 2.0; ///< ticks per second per symbol before bursts
    quint64 marketSeed = 20261215;
    QString signFile; ///< set: sign this file with the update key and exit, serving nothing
    QString trustedComment; ///< what the signature vouches the file is for

    /// Parses arguments; on failure returns false and fills error.
    static bool parse(const QStringList &arguments, SimOptions &out, QString &error);
};
