/*
 * Parses the symbols JSON into a list of SymbolDef entries, with two hash indexes that map a
 * symbol's code and its id to its position in that list. load() replaces any previous table, fills
 * defaults for missing fields and stops at the first invalid or duplicate entry. The lookups in
 * the header read these indexes, and pipSize applies a fixed rule to a symbol code.
 */
#include "sim/SymbolCatalog.h"

#include <QJsonDocument>
#include <QJsonObject>

bool SymbolCatalog::load(const QByteArray &json, QString &error)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    if (!doc.isObject() || !doc.object().value(QStringLiteral("symbols")).isArray()) {
        error = QStringLiteral("symbol table is not an object with a symbols list: %1").arg(pe.errorString());
        return false;
    }
    // All three containers are cleared together so the indexes keep matching m_symbols.
    m_symbols.clear();
    m_byCode.clear();
    m_byId.clear();
    const QJsonArray list = doc.object().value(QStringLiteral("symbols")).toArray();
    for (const QJsonValue &v : list) {
        const QJsonObject o = v.toObject();
        SymbolDef s;
        s.id = o.value(QStringLiteral("id")).toInt();
        s.code = o.value(QStringLiteral("code")).toString();
        s.displayName = o.value(QStringLiteral("displayName")).toString(s.code);
        s.description = o.value(QStringLiteral("description")).toString();
        s.category = o.value(QStringLiteral("category")).toString();
        s.baseCurrency = o.value(QStringLiteral("baseCurrency")).toString();
        s.quoteCurrency = o.value(QStringLiteral("quoteCurrency")).toString(QStringLiteral("USD"));
        s.digits = o.value(QStringLiteral("digits")).toInt(5);
        s.tickSize = o.value(QStringLiteral("tickSize")).toDouble(0.00001);
        s.contractSize = o.value(QStringLiteral("contractSize")).toDouble(100000);
        s.volumeMin = o.value(QStringLiteral("volumeMin")).toDouble(0.01);
        s.volumeMax = o.value(QStringLiteral("volumeMax")).toDouble(100);
        s.volumeStep = o.value(QStringLiteral("volumeStep")).toDouble(0.01);
        s.basePrice = o.value(QStringLiteral("price")).toDouble();
        s.dailyVol = o.value(QStringLiteral("dailyVol")).toDouble(0.006);
        s.spread = o.value(QStringLiteral("spread")).toDouble();
        s.maxLeverage = o.value(QStringLiteral("maxLeverage")).toDouble(500);
        s.swapLong = o.value(QStringLiteral("swapLong")).toDouble();
        s.swapShort = o.value(QStringLiteral("swapShort")).toDouble();
        // Read as a double and truncated, so 2500.7 becomes 2500.
        s.dailyVolume = qint64(o.value(QStringLiteral("dailyVolume")).toDouble(100000));
        if (s.id <= 0 || s.code.isEmpty() || s.basePrice <= 0 || s.digits < 0 || s.digits > 8 || s.tickSize <= 0) {
            error = QStringLiteral("invalid symbol entry: %1").arg(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
            return false;
        }
        if (m_byCode.contains(s.code) || m_byId.contains(s.id)) {
            error = QStringLiteral("duplicate symbol %1").arg(s.code);
            return false;
        }
        // The position is taken before append, so index i in both hashes names symbols().at(i).
        m_byCode.insert(s.code, int(m_symbols.size()));
        m_byId.insert(s.id, int(m_symbols.size()));
        m_symbols.append(s);
    }
    // A valid file with an empty list is rejected too, so a loaded catalog always holds at least
    // one symbol.
    if (m_symbols.isEmpty()) {
        error = QStringLiteral("symbol table is empty");
        return false;
    }
    return true;
}

double SymbolCatalog::pipSize(const QString &code)
{
    // Any code containing JPY gets 0.01: "USDJPY" gives 0.01 and "EURUSD" gives 0.0001.
    return code.contains(QLatin1String("JPY")) ? 0.01 : 0.0001;
}
