/*
 * Defines the built-in themes and turns a theme's colours into three forms: a lookup by token
 * name, a QPalette for widgets and a Qt style sheet. Each theme entry gives an id, a name marked
 * for translation, an icon, a scheme string and thirteen colours in the declared order of
 * ThemeColors' members. themeTokenProperties pairs each token with a CSS custom property name.
 * themeToken resolves a token through member pointers, and themeStyleSheet fills @-placeholders in
 * a template. Whether theme.isDark() holds changes highlighted text, tints and shadow strength.
 */
#include "Theme.h"

#include <QHash>

namespace qb {
namespace {

// Parses a "#rrggbb" string; text QColor cannot parse yields an invalid colour rather than an
// error.
QColor c(const char *hex)
{
    return QColor(QString::fromLatin1(hex));
}

} // namespace

const QList<Theme> &availableThemes()
{
    // A function-local static is built once, on the first call, with thread-safe initialisation.
    // The references and pointers handed out by availableThemes and findTheme therefore stay valid
    // for the rest of the process. QT_TRANSLATE_NOOP only marks each name for translation in
    // context "qb::Theme"; the stored string is the untranslated text, so it must be translated
    // where it is shown. The colour lists are aggregate-initialised, so their order must follow
    // ThemeColors' member order.
    static const QList<Theme> themes = {
        {QStringLiteral("light"), QStringLiteral(QT_TRANSLATE_NOOP("qb::Theme", "Light")), QStringLiteral("☀️"), QStringLiteral("light"),
         {c("#0DADA8"), c("#0a8a86"), c("#33d9d4"), c("#ffffff"), c("#f8fafc"), c("#f1f5f9"), c("#1e293b"),
          c("#64748b"), c("#e2e8f0"), c("#10b981"), c("#f59e0b"), c("#ef4444"), c("#3b82f6")}},
        {QStringLiteral("dark"), QStringLiteral(QT_TRANSLATE_NOOP("qb::Theme", "Dark")), QStringLiteral("🌙"), QStringLiteral("dark"),
         {c("#60a5fa"), c("#3b82f6"), c("#93c5fd"), c("#0f172a"), c("#1e293b"), c("#334155"), c("#f1f5f9"),
          c("#94a3b8"), c("#334155"), c("#34d399"), c("#fbbf24"), c("#f87171"), c("#60a5fa")}},
        {QStringLiteral("ocean"), QStringLiteral(QT_TRANSLATE_NOOP("qb::Theme", "Ocean")), QStringLiteral("🌊"), QStringLiteral("dark"),
         {c("#06b6d4"), c("#0891b2"), c("#22d3ee"), c("#0c4a6e"), c("#075985"), c("#0e7490"), c("#e0f2fe"),
          c("#7dd3fc"), c("#0e7490"), c("#14b8a6"), c("#f59e0b"), c("#f43f5e"), c("#06b6d4")}},
        {QStringLiteral("sunset"), QStringLiteral(QT_TRANSLATE_NOOP("qb::Theme", "Sunset")), QStringLiteral("🌅"), QStringLiteral("dark"),
         {c("#f97316"), c("#ea580c"), c("#fb923c"), c("#451a03"), c("#7c2d12"), c("#9a3412"), c("#fed7aa"),
          c("#fdba74"), c("#9a3412"), c("#84cc16"), c("#eab308"), c("#dc2626"), c("#f97316")}},
    };
    return themes;
}

// Linear search with exact, case-sensitive id comparison. It returns a pointer into the static
// list, or null for an unknown id, which callers must check.
const Theme *findTheme(const QString &id)
{
    for (const auto &theme : availableThemes())
        if (theme.id == id)
            return &theme;
    return nullptr;
}

QList<std::pair<QString, QString>> themeTokenProperties()
{
    // Lists the same thirteen token names that themeToken's table accepts, in a fixed order. A
    // caller can iterate it and resolve each colour with themeToken to set the matching custom
    // property.
    return {
        {QStringLiteral("primary"), QStringLiteral("--theme-primary")},
        {QStringLiteral("secondary"), QStringLiteral("--theme-secondary")},
        {QStringLiteral("accent"), QStringLiteral("--theme-accent")},
        {QStringLiteral("background"), QStringLiteral("--theme-background")},
        {QStringLiteral("surface"), QStringLiteral("--theme-surface")},
        {QStringLiteral("surfaceAlt"), QStringLiteral("--theme-surface-alt")},
        {QStringLiteral("text"), QStringLiteral("--theme-text")},
        {QStringLiteral("textMuted"), QStringLiteral("--theme-text-muted")},
        {QStringLiteral("border"), QStringLiteral("--theme-border")},
        {QStringLiteral("success"), QStringLiteral("--theme-success")},
        {QStringLiteral("warning"), QStringLiteral("--theme-warning")},
        {QStringLiteral("error"), QStringLiteral("--theme-error")},
        {QStringLiteral("info"), QStringLiteral("--theme-info")},
    };
}

QColor themeToken(const Theme &theme, const QString &token)
{
    const auto &k = theme.colors;
    // Maps each token name to a pointer to the ThemeColors member holding it; k.*pointer then
    // reads that member from the given theme. The table is built once and shared by every call.
    static const QHash<QString, QColor ThemeColors::*> members = {
        {QStringLiteral("primary"), &ThemeColors::primary},       {QStringLiteral("secondary"), &ThemeColors::secondary},
        {QStringLiteral("accent"), &ThemeColors::accent},         {QStringLiteral("background"), &ThemeColors::background},
        {QStringLiteral("surface"), &ThemeColors::surface},       {QStringLiteral("surfaceAlt"), &ThemeColors::surfaceAlt},
        {QStringLiteral("text"), &ThemeColors::text},             {QStringLiteral("textMuted"), &ThemeColors::textMuted},
        {QStringLiteral("border"), &ThemeColors::border},         {QStringLiteral("success"), &ThemeColors::success},
        {QStringLiteral("warning"), &ThemeColors::warning},       {QStringLiteral("error"), &ThemeColors::error},
        {QStringLiteral("info"), &ThemeColors::info},
    };
    auto it = members.find(token);
    // An unknown or misspelled token (the names are case-sensitive, e.g. "surfacealt") yields an
    // invalid QColor, which callers can detect with isValid().
    return it == members.end() ? QColor() : k.*(it.value());
}

QPalette themePalette(const Theme &theme)
{
    const auto &k = theme.colors;
    // A default-constructed QPalette starts from the application's default palette, so every role
    // not set below keeps that palette's colour.
    QPalette p;
    // setColor without a group sets the role in every colour group, including Disabled.
    p.setColor(QPalette::Window, k.background);
    p.setColor(QPalette::WindowText, k.text);
    p.setColor(QPalette::Base, k.background);
    p.setColor(QPalette::AlternateBase, k.surface);
    // Tooltips sit on surfaceAlt, a step away from the surface most panels use.
    p.setColor(QPalette::ToolTipBase, k.surfaceAlt);
    p.setColor(QPalette::ToolTipText, k.text);
    p.setColor(QPalette::PlaceholderText, k.textMuted);
    p.setColor(QPalette::Text, k.text);
    p.setColor(QPalette::Button, k.surface);
    p.setColor(QPalette::ButtonText, k.text);
    // BrightText takes the error colour, so widgets that need strong contrast text draw it in that
    // colour.
    p.setColor(QPalette::BrightText, k.error);
    // Selection uses the primary colour; the highlighted-text rule below chooses the text drawn on
    // it.
    p.setColor(QPalette::Highlight, k.primary);
    // Text on the primary highlight is the theme background when theme.isDark() is true, and white
    // otherwise; the style sheet's @onPrimary follows the same rule.
    p.setColor(QPalette::HighlightedText, theme.isDark() ? k.background : QColor(Qt::white));
    p.setColor(QPalette::Link, k.info);
    p.setColor(QPalette::LinkVisited, k.secondary);
    // lighter(120) brightens the surface by 20 percent for the Light bevel role; Dark below is the
    // border darkened by 30 percent via darker(130).
    p.setColor(QPalette::Light, k.surface.lighter(120));
    p.setColor(QPalette::Midlight, k.surfaceAlt);
    p.setColor(QPalette::Mid, k.border);
    p.setColor(QPalette::Dark, k.border.darker(130));
    // Shadows are translucent black: alpha 160 of 255 for dark themes, 60 for light ones.
    p.setColor(QPalette::Shadow, QColor(0, 0, 0, theme.isDark() ? 160 : 60));
    // This must run after the all-group setColor calls above, which would otherwise leave disabled
    // text in the normal text colour.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, k.textMuted);
    // Returned by value; callers apply it per window or widget as they choose.
    return p;
}

QString themeStyleSheet(const Theme &theme)
{
    const auto &k = theme.colors;
    // name(HexRgb) gives "#rrggbb" and drops any alpha.
    const auto hex = [](const QColor &col) { return col.name(QColor::HexRgb); };
    // Builds a style-sheet rgba() with alpha as an integer from 0 to 255. With the light primary
    // tint of 40, for example, it yields "rgba(r,g,b,40)" from the colour's own channels.
    const auto rgba = [](QColor col, int alpha) {
        return QStringLiteral("rgba(%1,%2,%3,%4)").arg(col.red()).arg(col.green()).arg(col.blue()).arg(alpha);
    };
    // A template whose @name placeholders are replaced below; a placeholder missing from the token
    // list stays in the sheet as literal text. Property selectors such as [role="muted"] match
    // dynamic properties set on widgets. Qt only re-evaluates them when a widget is polished
    // again, so a property changed after styling needs an unpolish and polish to take effect.
    QString css = QStringLiteral(R"(
QWidget { color: @text; }
QWidget[surface="background"] { background: @background; }
QWidget[surface="surface"] { background: @surface; }
QWidget[surface="surfaceAlt"] { background: @surfaceAlt; }
QFrame[frame="panel"] { background: @surface; border: 1px solid @border; }
QFrame[frame="card"] { background: @background; border: 1px solid @border; }
QLabel[role="muted"] { color: @textMuted; }
QLabel[role="title"] { font-size: 18px; font-weight: 600; }
QLabel[role="heading"] { font-size: 13px; font-weight: 600; }
QLabel[role="success"], QLabel[direction="up"] { color: @success; }
QLabel[role="danger"], QLabel[direction="down"] { color: @error; }
QLabel[role="warning"], QLabel[direction="warn"] { color: @warning; }
QLabel[badge="buy"] { background: @success; color: #ffffff; border-radius: 3px; padding: 1px 8px; font-weight: 600; }
QLabel[badge="sell"] { background: @error; color: #ffffff; border-radius: 3px; padding: 1px 8px; font-weight: 600; }
QFrame#PanelBanner { background: @surface; border: 1px solid @border; border-left: 4px solid @warning; }
QFrame#PanelBanner[tone="info"] { border-left-color: @info; }
QFrame#PanelBanner[tone="error"] { border-left-color: @error; }
QFrame#PanelBanner[tone="success"] { border-left-color: @success; }
QPushButton[segment="true"] { padding: 4px 6px; }
QPushButton[segment="true"]:checked { background: @primary; border-color: @primary; color: @onPrimary; font-weight: 600; }
QPushButton[compact="true"] { padding: 2px 6px; min-height: 14px; font-size: 11px; }
QWidget#SingleChart[multi="true"] { background: @border; }
QWidget#SingleChart[multi="true"][selected="true"] { background: @primary; }
QWidget#OneClickTrading { background: @surface; border: 1px solid @border; border-radius: 4px; }
QWidget#OrderTicket { background: @surface; border-left: 1px solid @border; }
QFrame#FigureFooter { background: @surface; border: 1px solid @border; border-radius: 4px; }
QLabel[mono="true"], QLineEdit[mono="true"] { font-family: "JetBrains Mono"; }
QToolTip { background: @surfaceAlt; color: @text; border: 1px solid @border; padding: 4px 6px; }

QPushButton { background: @surface; color: @text; border: 1px solid @border; border-radius: 0px;
              padding: 5px 12px; min-height: 18px; }
QPushButton:hover { background: @surfaceAlt; }
QPushButton:pressed { background: @border; }
QPushButton:focus { border-color: @primary; }
QPushButton:disabled { color: @textMuted; background: @surface; }
QPushButton[variant="primary"] { background: @primary; border-color: @primary; color: @onPrimary; font-weight: 600; }
QPushButton[variant="primary"]:hover { background: @secondary; border-color: @secondary; }
QPushButton[variant="success"] { background: @success; border-color: @success; color: #ffffff; font-weight: 600; }
QPushButton[variant="danger"] { background: @error; border-color: @error; color: #ffffff; font-weight: 600; }
QPushButton[variant="primary"]:disabled, QPushButton[variant="success"]:disabled, QPushButton[variant="danger"]:disabled
    { background: @surfaceAlt; border-color: @border; color: @textMuted; }
QPushButton[variant="text"], QPushButton[variant="link"], QToolButton { background: transparent; border: none; }
QPushButton[variant="link"] { color: @info; text-decoration: underline; }
QToolButton { padding: 3px; }
/* An instant pop-up keeps room for its caret, so the caret never covers the text. */
QToolButton[popupMode="2"] { padding-right: 18px; }
QToolButton::menu-indicator { image: url(:/theme/arrow-down.svg); subcontrol-origin: padding;
    subcontrol-position: center right; right: 5px; width: 10px; height: 6px; }
QToolButton:hover { background: @surfaceAlt; }

QLineEdit, QSpinBox, QDoubleSpinBox, QComboBox, QPlainTextEdit, QTextEdit, QDateEdit {
    background: @background; color: @text; border: 1px solid @border; border-radius: 0px; padding: 4px 6px;
    selection-background-color: @primary; selection-color: @onPrimary; }
QLineEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus, QComboBox:focus, QPlainTextEdit:focus { border-color: @primary; }
QLineEdit:disabled, QComboBox:disabled { background: @surface; color: @textMuted; }
QLineEdit[invalid="true"] { border-color: @error; }
/* A plain list under the field: the pop-up style frames the list with bars of the system colour. */
QComboBox { combobox-popup: 0; }
QComboBox QAbstractItemView { background: @background; border: 1px solid @border; selection-background-color: @primaryTint;
    selection-color: @text; padding: 2px 4px; outline: 0; }
QComboBox QAbstractItemView::item { padding: 4px 2px; min-height: 18px; }
QComboBox::drop-down { border: none; width: 20px; }
QComboBox::down-arrow, QAbstractSpinBox::down-arrow { image: url(:/theme/arrow-down.svg); width: 10px; height: 6px; }
QAbstractSpinBox::up-arrow { image: url(:/theme/arrow-up.svg); width: 10px; height: 6px; }
QAbstractSpinBox::up-button, QAbstractSpinBox::down-button { border: none; width: 16px; }

QCheckBox, QRadioButton { spacing: 6px; }

QMenu { background: @surface; border: 1px solid @border; padding: 4px 0px; }
QMenu::item { padding: 5px 24px 5px 12px; }
QMenu::item:selected { background: @primaryTint; }
QMenu::separator { height: 1px; background: @border; margin: 4px 8px; }

QTableView, QTreeView, QListView { background: @background; alternate-background-color: @surface;
    gridline-color: @border; border: 1px solid @border; selection-background-color: @primaryTint; selection-color: @text; }
QHeaderView::section { background: @surface; color: @textMuted; border: none; border-bottom: 1px solid @border;
    border-right: 1px solid @border; padding: 4px 6px; font-weight: 600; }

QTabWidget::pane { border: 1px solid @border; }
QTabBar { qproperty-drawBase: 0; }
QTabBar::tab { background: @surface; color: @textMuted; border: 1px solid @border; border-bottom: none; padding: 5px 12px; }
QTabBar::tab:selected { background: @background; color: @text; border-top: 2px solid @primary; }

QSplitter::handle { background: @border; }
QScrollArea { background: transparent; border: none; }
QScrollArea > QWidget#qt_scrollarea_viewport, QScrollArea > QWidget > QWidget#ScrollContent { background: transparent; }
QStatusBar { background: @surface; border-top: 1px solid @border; color: @textMuted; }

QScrollBar:vertical { background: transparent; width: 10px; margin: 0px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 0px; }
QScrollBar::handle { background: @scrollHandle; border-radius: 4px; min-height: 24px; min-width: 24px; }
QScrollBar::handle:hover { background: @textMuted; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }

QFrame#Toast { background: @surface; border: 1px solid @border; border-left: 4px solid @info; }
QFrame#Toast[severity="success"] { border-left-color: @success; }
QFrame#Toast[severity="warn"] { border-left-color: @warning; }
QFrame#Toast[severity="error"] { border-left-color: @error; }
QLabel#ToastSummary { font-weight: 600; }
QLabel#ToastDetail { color: @textMuted; }
QDialog { background: @background; }

QFrame#DetailBroker { background: @background; border: 1px solid @border; }
QFrame#DetailBroker[interactive="true"]:hover { border-color: @primary; background: @surface; }
QFrame#DetailBroker[interactive="true"]:focus { border: 1px solid @primary; }
QLabel[chip="true"] { background: @surfaceAlt; color: @textMuted; border-radius: 8px; padding: 1px 8px; font-size: 11px; }
QLabel[role="chevron"] { color: @textMuted; font-size: 20px; }
QWidget#BusyOverlay { background: @overlay; }
QPushButton[nav="true"] { text-align: left; border: none; border-left: 3px solid transparent; padding: 10px 14px; background: transparent; }
QPushButton[nav="true"]:checked { background: @primaryTint; border-left-color: @primary; font-weight: 600; }
QPushButton[nav="true"]:hover:!checked { background: @surfaceAlt; }
QListWidget#AccountList { border: none; background: transparent; }
QListWidget#AccountList::item { padding: 8px 10px; border-bottom: 1px solid @border; }
QListWidget#AccountList::item:selected { background: @primaryTint; color: @text; }
QFrame#WorkspaceBar { background: @surface; border-bottom: 1px solid @border; }
QFrame#StatusBar { background: @surface; border: 1px solid @border; border-radius: 6px; }
QFrame#StatusBar QPushButton { padding: 2px 10px; }
QTabBar#TabRow::tab { background: @surface; color: @textMuted; border: none; border-right: 1px solid @border;
    padding: 0px 10px; min-width: 70px; }
QTabBar#TabRow::tab:selected { background: @primary; color: #ffffff; }
QTabBar#TabRow::tab:hover:!selected { background: @surfaceAlt; color: @text; }
QTabBar#TabRow { background: @surface; border-bottom: 1px solid @border; }
QTabBar#TabRow QToolButton { padding: 0px; color: inherit; }
QPushButton[variant="select"] { background: @background; text-align: left; padding: 4px 24px 4px 6px; }
QPushButton[variant="select"]:hover { border-color: @primary; background: @background; }
QPushButton[variant="select"][empty="true"] { color: @textMuted; }
QListView[symbolList="true"] { border: none; }
)");
    // Order matters because replacement is a plain, case-sensitive substring replace. @surfaceAlt
    // must come before @surface, @textMuted before @text, and @primaryTint before @primary.
    // Otherwise "@surfaceAlt" would first become the surface hex followed by "Alt". @onPrimary is
    // unaffected by @primary because the case differs. Tints keep the primary colour at alpha 70
    // on dark themes and 40 on light ones. The scroll handle uses muted text at 110, and the
    // overlay uses the background at 200.
    const QList<std::pair<QString, QString>> tokens = {
        {QStringLiteral("@surfaceAlt"), hex(k.surfaceAlt)},
        {QStringLiteral("@surface"), hex(k.surface)},
        {QStringLiteral("@textMuted"), hex(k.textMuted)},
        {QStringLiteral("@text"), hex(k.text)},
        {QStringLiteral("@background"), hex(k.background)},
        {QStringLiteral("@border"), hex(k.border)},
        {QStringLiteral("@primaryTint"), rgba(k.primary, theme.isDark() ? 70 : 40)},
        {QStringLiteral("@onPrimary"), theme.isDark() ? hex(k.background) : QStringLiteral("#ffffff")},
        {QStringLiteral("@primary"), hex(k.primary)},
        {QStringLiteral("@secondary"), hex(k.secondary)},
        {QStringLiteral("@accent"), hex(k.accent)},
        {QStringLiteral("@success"), hex(k.success)},
        {QStringLiteral("@warning"), hex(k.warning)},
        {QStringLiteral("@error"), hex(k.error)},
        {QStringLiteral("@info"), hex(k.info)},
        {QStringLiteral("@scrollHandle"), rgba(k.textMuted, 110)},
        {QStringLiteral("@overlay"), rgba(k.background, 200)},
    };
    // Each replace rewrites every occurrence of its token across the whole sheet.
    for (const auto &[token, value] : tokens)
        css.replace(token, value);
    // The finished sheet contains only concrete colours and is ready to pass to setStyleSheet.
    return css;
}

} // namespace qb
