// What a screen says, and whether it says it in one language: shared by the language UI tests.
#pragma once

#include <client/app/Language.h>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTranslator>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <memory>
#include <vector>

namespace qb::test {

namespace detail {

inline void accessibleTexts(QAccessibleInterface *node, QStringList &texts, QSet<QAccessibleInterface *> &seen, int depth)
{
    if (!node || !node->isValid() || depth > 40 || seen.contains(node))
        return;
    seen.insert(node);
    texts << node->text(QAccessible::Name) << node->text(QAccessible::Description);
    for (int i = 0; i < node->childCount(); ++i)
        accessibleTexts(node->child(i), texts, seen, depth + 1);
}

} // namespace detail

/// Every text a user or a screen reader meets in `root`, shown or not yet shown: widget texts,
/// tooltips, accessible names and descriptions (custom-painted items included, through the
/// accessibility tree), table headers and cells, menu and combo entries.
inline QStringList textsOf(QWidget *root)
{
    QStringList texts;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *w : std::as_const(widgets)) {
        texts << w->accessibleName() << w->accessibleDescription() << w->toolTip() << w->statusTip();
        if (w->isWindow())
            texts << w->windowTitle();
        for (const QAction *action : w->actions())
            texts << action->text() << action->toolTip();
        if (auto *label = qobject_cast<QLabel *>(w))
            texts << label->text();
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            texts << button->text();
        if (auto *field = qobject_cast<QLineEdit *>(w))
            texts << field->placeholderText();
        if (auto *group = qobject_cast<QGroupBox *>(w))
            texts << group->title();
        if (auto *choice = qobject_cast<QComboBox *>(w)) {
            texts << choice->placeholderText();
            for (int i = 0; i < choice->count(); ++i)
                texts << choice->itemText(i);
        }
        if (auto *tabs = qobject_cast<QTabWidget *>(w))
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i) << tabs->tabToolTip(i);
        if (auto *tabs = qobject_cast<QTabBar *>(w))
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i) << tabs->tabToolTip(i);
        if (auto *tree = qobject_cast<QTreeWidget *>(w))
            for (QTreeWidgetItemIterator it(tree); *it; ++it)
                texts << (*it)->text(0);
        if (auto *view = qobject_cast<QAbstractItemView *>(w); view && view->model()) {
            const QAbstractItemModel *model = view->model();
            for (int c = 0; c < model->columnCount(); ++c)
                texts << model->headerData(c, Qt::Horizontal).toString() << model->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString();
            for (int r = 0; r < std::min(model->rowCount(), 50); ++r)
                for (int c = 0; c < model->columnCount(); ++c) {
                    const QModelIndex at = model->index(r, c);
                    texts << at.data(Qt::DisplayRole).toString() << at.data(Qt::ToolTipRole).toString()
                          << at.data(Qt::AccessibleTextRole).toString() << at.data(Qt::AccessibleDescriptionRole).toString();
                }
        }
        if (auto *menu = qobject_cast<QMenu *>(w))
            for (const QAction *action : menu->actions())
                texts << action->text();
    }
    QSet<QAccessibleInterface *> seen;
    detail::accessibleTexts(QAccessible::queryAccessibleInterface(root), texts, seen, 0);
    texts.removeAll(QString());
    texts.removeDuplicates();
    return texts;
}

/// Words that betray the other language in a screen that should be all in one. Loanwords both
/// languages use (Stop Loss, Take Profit, Swap, Spread, Demo, Ticket, Trading) are not among them.
inline const QRegularExpression &betrayal(const QString &code)
{
    static const QRegularExpression spanish(
        QStringLiteral("\\b(cuentas?|conectar|contraseña|servidor|buscar|seleccionar|sesión|gestión|menú|eliminar|nuevas?|nuevos?|"
                       "órdenes|orden|posición|posiciones|historial|cerrar|comprar|vender|compra|venta|precio|volumen|símbolos?|"
                       "indicadores?|ajustes|guardar|cancelar|pendientes?|saldo|gráficos?|actualizar|actualización|descargar|"
                       "reiniciar|cargando|conectado|desconectado|operaciones|cerrada|fallida|diseño|vista|desde|hasta)\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression english(
        QStringLiteral("\\b(accounts?|connect|password|server|search|select|brokers?|login|logout|register|show|menu|new|"
                       "positions?|orders?|history|close|cancel|price|volume|symbols?|settings|buy|sell|pending|balance|equity|"
                       "layouts?|chart|indicators?|update|version|download|restart|loading|connected|disconnected|failed|"
                       "from|until|save|delete|remove|add|open|opened|closed|type|time)\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return code == QLatin1String(language::kEnglish) ? spanish : english;
}

struct Expected
{
    const char *source; // as written in the code
    const char *english;
    const char *spanish;
};

/// `texts` holds each row's text in the language of `code`, not the other's, and no word of the
/// other language. "Language / Idioma" is meant to read in both.
inline void expectIn(const QString &code, const QStringList &texts, const std::vector<Expected> &table, const char *view)
{
    const bool english = code == QLatin1String(language::kEnglish);
    for (const Expected &row : table) {
        const QString wanted = QString::fromUtf8(english ? row.english : row.spanish);
        const QString other = QString::fromUtf8(english ? row.spanish : row.english);
        EXPECT_TRUE(texts.contains(wanted)) << view << " in " << code.toStdString() << ": no \"" << wanted.toStdString() << "\"";
        if (other != wanted) {
            EXPECT_FALSE(texts.contains(other)) << view << " in " << code.toStdString() << ": \"" << other.toStdString() << "\"";
        }
    }
    for (const QString &text : texts) {
        if (text != QLatin1String("Language / Idioma")) {
            EXPECT_FALSE(betrayal(code).match(text).hasMatch()) << view << " in " << code.toStdString() << ": \"" << text.toStdString() << "\"";
        }
    }
}

/// A test run once in English and once in Spanish, with that language's catalogues installed.
class InLanguageBase : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        m_translators = language::install(QString::fromLatin1(GetParam()));
        ASSERT_FALSE(m_translators.empty()) << "no built-in catalogue for " << GetParam();
    }
    void TearDown() override
    {
        m_translators.clear();
        language::setCurrent(QString::fromLatin1(language::kEnglish));
    }
    [[nodiscard]] QString code() const { return QString::fromLatin1(GetParam()); }

    std::vector<std::unique_ptr<QTranslator>> m_translators;
};

} // namespace qb::test
