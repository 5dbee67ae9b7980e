#pragma once

#include "sim/SymbolDef.h"

#include <QHash>
#include <QJsonArray>
#include <QList>

/// The symbol table, loaded from JSON.
class SymbolCatalog final
{
public:
    bool load(const QByteArray &json, QString &error);

    [[nodiscard]] const QList<SymbolDef> &symbols() const { return m_symbols; }
    [[nodiscard]] int size() const { return int(m_symbols.size()); }
    /// Index into symbols(), or -1.
    [[nodiscard]] int indexOfCode(const QString &code) const { return m_byCode.value(code, -1); }
    [[nodiscard]] int indexOfId(int id) const { return m_byId.value(id, -1); }
    [[nodiscard]] const SymbolDef &at(int index) const { return m_symbols.at(index); }

    /// Pip size used by the client's spread rule: 0.01 for JPY codes, 0.0001 otherwise.
    static double pipSize(const QString &code);

private:
    QList<SymbolDef> m_symbols;
    QHash<QString, int> m_byCode;
    QHash<int, int> m_byId;
};
