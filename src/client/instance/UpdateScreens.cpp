/*
 * Builds the full-window update screens on UpdateScreen, a translucent backdrop painted at a given
 * alpha with a centred card whose body layout the subclasses fill. The notice, facts and changelog
 * helpers build framed blocks inside that card. The base keeps Tab cycling among the card's own
 * controls and swallows every mouse press, reporting presses beside the card. Each subclass
 * exposes its own signals and treats Escape in its own way. UpdatingOverlay takes the download
 * progress through setProgress, and UpdateSuccessOverlay closes itself through the context's
 * scheduler, emitting closed at most once.
 */
#include "UpdateScreens.h"

#include <client/app/AppContext.h>
#include <client/app/Scheduler.h>
#include <client/app/Spinner.h>

#include <QDesktopServices>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace qb {

namespace {

// The optional role becomes a dynamic property for the style sheet; word wrap is on unless asked
// otherwise.
QLabel *text(const QString &content, QWidget *parent, const char *role = nullptr, bool wrap = true)
{
    auto *l = new QLabel(content, parent);
    if (role)
        l->setProperty("role", role);
    l->setWordWrap(wrap);
    return l;
}

// A 64-pixel square with a 32-pixel radius gives a circle with the glyph centred in it.
QLabel *roundIcon(const QString &glyph, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(glyph, parent);
    l->setFixedSize(64, 64);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 32px; font-size: 28px; font-weight: 700;").arg(color.name()));
    return l;
}

const QColor kBlue(0x3b, 0x82, 0xf6);
const QColor kOrange(0xf5, 0x9e, 0x0b);
const QColor kRed(0xef, 0x44, 0x44);
const QColor kGreen(0x10, 0xb9, 0x81);

} // namespace

// Stretches on every side centre the card both ways, and the card keeps a width between 420 and
// 800 pixels.
UpdateScreen::UpdateScreen(const QString &name, int backdropAlpha, QWidget *parent)
    : QWidget(parent)
    , m_alpha(backdropAlpha)
    , m_card(new QFrame(this))
    , m_body(new QVBoxLayout(m_card))
{
    setObjectName(name);
    // The widget draws no system background, so only the translucent fill from paintEvent lies
    // over the view.
    setAttribute(Qt::WA_NoSystemBackground);
    // The screen itself can take focus, which lockBehind relies on when the card has no focusable
    // control.
    setFocusPolicy(Qt::StrongFocus);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch();
    auto *row = new QHBoxLayout;
    row->addStretch();
    m_card->setObjectName(QStringLiteral("UpdateCard"));
    m_card->setProperty("frame", "panel");
    // Its own background: the screens must read over any view, themed or not.
    m_card->setStyleSheet(QStringLiteral("QFrame#UpdateCard { background: palette(window); border: 1px solid palette(mid); border-radius: 10px; }"));
    m_card->setMaximumWidth(800);
    m_card->setMinimumWidth(420);
    auto *shadow = new QGraphicsDropShadowEffect(m_card);
    shadow->setBlurRadius(30);
    shadow->setOffset(0, 6);
    shadow->setColor(QColor(0, 0, 0, 120));
    m_card->setGraphicsEffect(shadow);
    m_body->setContentsMargins(24, 20, 24, 20);
    m_body->setSpacing(12);
    row->addWidget(m_card, 1);
    row->addStretch();
    outer->addLayout(row);
    outer->addStretch();
}

void UpdateScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The alpha is out of 255: 110 for the two modals, 153 for the updating and success overlays
    // and 204 for the blocked screen.
    p.fillRect(rect(), QColor(0, 0, 0, m_alpha));
}

void UpdateScreen::mousePressEvent(QMouseEvent *event)
{
    // Nothing behind the screen can be used; a click beside the card is reported.
    if (!m_card->geometry().contains(event->position().toPoint()))
        Q_EMIT backdropClicked();
    // Every press is accepted, so none travels on to a parent widget.
    event->accept();
}

bool UpdateScreen::focusNextPrevChild(bool next)
{
    QList<QWidget *> stops;
    // Walks the whole focus chain once round and keeps only this screen's descendants that are
    // visible, enabled and reachable by Tab.
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            stops << w;
    // With no stop the screen keeps the focus, and returning true still keeps Tab from leaving it.
    if (stops.isEmpty()) {
        setFocus(Qt::TabFocusReason);
        return true;
    }
    const qsizetype at = stops.indexOf(window()->focusWidget());
    const qsizetype count = stops.size();
    // With three stops: at 2 going forward gives 0, at 0 going back gives (0 + 2) % 3 = 2, and
    // focus outside the stops goes to 0 forward or 2 back.
    const qsizetype to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    stops[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

QFrame *UpdateScreen::notice(const QString &icon, const QColor &tint, const QStringList &lines)
{
    auto *box = new QFrame(m_card);
    box->setObjectName(QStringLiteral("UpdateNotice"));
    QColor fill = tint;
    // The fill is the tint at 12% opacity, and the border uses the full tint.
    fill.setAlphaF(0.12);
    box->setStyleSheet(QStringLiteral("QFrame#UpdateNotice { background: rgba(%1,%2,%3,%4); border: 1px solid %5; border-radius: 8px; }")
                           .arg(fill.red()).arg(fill.green()).arg(fill.blue()).arg(fill.alphaF()).arg(tint.name()));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(14, 10, 14, 10);
    QLabel *glyph = text(icon, box, nullptr, false);
    glyph->setStyleSheet(QStringLiteral("font-size: 22px; color: %1;").arg(tint.name()));
    row->addWidget(glyph, 0, Qt::AlignTop);
    auto *col = new QVBoxLayout;
    for (int i = 0; i < lines.size(); ++i) {
        // The first line is bold; each further line carries the muted role.
        QLabel *line = text(lines[i], box, i == 0 ? nullptr : "muted");
        if (i == 0)
            line->setStyleSheet(QStringLiteral("font-weight: 600;"));
        col->addWidget(line);
    }
    row->addLayout(col, 1);
    return box;
}

// One grid row per pair, with a muted label on the left and a right-aligned monospace value.
QFrame *UpdateScreen::facts(const QList<std::pair<QString, QString>> &rows)
{
    auto *box = new QFrame(m_card);
    box->setProperty("frame", "card");
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(14, 10, 14, 10);
    for (int r = 0; r < rows.size(); ++r) {
        grid->addWidget(text(rows[r].first, box, "muted", false), r, 0);
        QLabel *value = text(rows[r].second, box, nullptr, false);
        value->setProperty("mono", true);
        value->setAlignment(Qt::AlignRight);
        grid->addWidget(value, r, 1);
    }
    return box;
}

QFrame *UpdateScreen::changelogBox(const QString &changelog)
{
    auto *box = new QFrame(m_card);
    box->setProperty("frame", "card");
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(14, 10, 14, 10);
    QLabel *title = text(tr("Novedades:"), box);
    title->setStyleSheet(QStringLiteral("font-weight: 600;"));
    col->addWidget(title);
    QLabel *notes = text(changelog, box, "muted"); // line breaks kept: plain text
    // Plain text shows any markup-like characters literally and keeps the line breaks.
    notes->setTextFormat(Qt::PlainText);
    notes->setObjectName(QStringLiteral("UpdateChangelog"));
    col->addWidget(notes);
    return box;
}

OptionalUpdateModal::OptionalUpdateModal(const VersionInfo &info, QWidget *parent)
    : UpdateScreen(QStringLiteral("OptionalUpdateModal"), 110, parent)
    , m_update(new QPushButton(tr("⬇ Actualizar ahora"), card()))
    , m_later(new QPushButton(tr("Recordar luego"), card()))
    , m_close(new QPushButton(QStringLiteral("✕"), card()))
{
    setAccessibleName(tr("Nueva versión disponible"));
    auto *head = new QHBoxLayout;
    QLabel *title = text(tr("Nueva versión disponible"), card(), "title", false);
    head->addWidget(title, 1);
    m_close->setAccessibleName(tr("Cerrar"));
    m_close->setFlat(true);
    m_close->setFixedWidth(36);
    head->addWidget(m_close);
    body()->addLayout(head);
    body()->addWidget(notice(QStringLiteral("ℹ"), kBlue,
                             {tr("Versión %1 disponible").arg(info.currentVersion),
                              tr("Versión actual: %1").arg(info.clientVersion)}));
    if (info.changelog)
        body()->addWidget(changelogBox(*info.changelog));
    body()->addWidget(text(tr("Se ha publicado una nueva versión de la aplicación. Puedes actualizar ahora o recordarlo más tarde."), card()));
    auto *footer = new QHBoxLayout;
    footer->addStretch();
    footer->addWidget(m_later);
    m_update->setProperty("variant", "primary");
    m_update->setAccessibleName(tr("Actualizar ahora"));
    // Not the default button and not the first stop: Enter or a stray Tab never installs.
    m_update->setAutoDefault(false);
    footer->addWidget(m_update);
    body()->addLayout(footer);
    // Tab runs from the close button to Later and then to Update.
    setTabOrder(m_close, m_later);
    setTabOrder(m_later, m_update);
    connect(m_update, &QPushButton::clicked, this, &OptionalUpdateModal::updateNow);
    // Later, the close button and Escape all emit dismissed.
    connect(m_later, &QPushButton::clicked, this, &OptionalUpdateModal::dismissed);
    connect(m_close, &QPushButton::clicked, this, &OptionalUpdateModal::dismissed);
}

void OptionalUpdateModal::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT dismissed();
        return;
    }
    // Keys other than Escape go to the base handling.
    UpdateScreen::keyPressEvent(event);
}

ForcedUpdateModal::ForcedUpdateModal(const VersionInfo &info, QWidget *parent)
    : UpdateScreen(QStringLiteral("ForcedUpdateModal"), 110, parent)
    , m_update(new QPushButton(tr("⬇ Actualizar ahora"), card()))
{
    setAccessibleName(tr("Actualización requerida"));
    body()->addWidget(text(tr("Actualización requerida"), card(), "title", false));
    body()->addWidget(notice(QStringLiteral("⚠"), kOrange, {tr("Actualización obligatoria"), tr("Tu versión ya no es compatible")}));
    body()->addWidget(facts({{tr("Versión actual:"), info.clientVersion}, {tr("Versión requerida:"), info.currentVersion}}));
    if (info.changelog)
        body()->addWidget(changelogBox(*info.changelog));
    body()->addWidget(text(tr("Debes actualizar la aplicación para poder continuar usándola. La actualización se instalará automáticamente."), card()));
    auto *footer = new QHBoxLayout;
    footer->addStretch();
    m_update->setAccessibleName(tr("Actualizar ahora"));
    m_update->setStyleSheet(QStringLiteral("QPushButton { background: %1; border-color: %1; color: white; font-weight: 600; }").arg(kOrange.name()));
    // The screen, not its button, takes the focus: a key typed for something else starts nothing.
    m_update->setAutoDefault(false);
    footer->addWidget(m_update);
    body()->addLayout(footer);
    connect(m_update, &QPushButton::clicked, this, &ForcedUpdateModal::updateNow);
}

void ForcedUpdateModal::keyPressEvent(QKeyEvent *event)
{
    // Escape is swallowed; all other keys go on to the base.
    if (event->key() == Qt::Key_Escape)
        return; // not closed by Escape
    UpdateScreen::keyPressEvent(event);
}

BlockedScreen::BlockedScreen(const VersionInfo &info, QWidget *parent)
    : UpdateScreen(QStringLiteral("BlockedScreen"), 204, parent)
{
    setAccessibleName(tr("Versión no soportada"));
    body()->addWidget(roundIcon(QStringLiteral("✕"), kRed, card()), 0, Qt::AlignHCenter);
    QLabel *title = text(tr("Versión no soportada"), card(), "title", false);
    title->setAlignment(Qt::AlignCenter);
    body()->addWidget(title);
    // The line naming the running version appears only when that version is known.
    if (!info.clientVersion.isEmpty()) {
        QLabel *running = text(tr("La versión %1 está bloqueada.").arg(info.clientVersion), card(), "heading", false);
        running->setObjectName(QStringLiteral("BlockedVersion"));
        running->setAlignment(Qt::AlignCenter);
        body()->addWidget(running);
    }
    QLabel *lead = text(tr("Esta versión de la aplicación ya no es compatible y no puede continuar ejecutándose."), card());
    lead->setAlignment(Qt::AlignCenter);
    body()->addWidget(lead);
    body()->addWidget(facts({{tr("Versión actual:"), info.clientVersion},
                             {tr("Versión mínima:"), info.minSupportedVersion},
                             {tr("Versión requerida:"), info.currentVersion}}));
    body()->addWidget(text(tr("Por favor, descarga e instala la última versión desde nuestra página web."), card()));
    // Only web addresses open: the link comes from the server.
    const QUrl link(info.downloadUrl.value_or(QString()));
    // A missing, invalid or non-web link gives no button, and the screen then keeps the focus
    // itself.
    if (info.downloadUrl && link.isValid() && (link.scheme() == QLatin1String("https") || link.scheme() == QLatin1String("http"))) {
        m_download = new QPushButton(tr("⬇ Descargar nueva versión"), card());
        m_download->setProperty("variant", "primary");
        m_download->setAccessibleName(tr("Descargar nueva versión"));
        connect(m_download, &QPushButton::clicked, this, [link] { QDesktopServices::openUrl(link); });
        body()->addWidget(m_download);
        // Focus given to the screen goes to the download button.
        setFocusProxy(m_download);
    }
    QLabel *note = text(tr("La aplicación se cerrará automáticamente después de la descarga."), card(), "muted");
    note->setAlignment(Qt::AlignCenter);
    body()->addWidget(note);
}

void BlockedScreen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        return;
    UpdateScreen::keyPressEvent(event);
}

// The bar and percentage start hidden through setProgress(0).
UpdatingOverlay::UpdatingOverlay(QWidget *parent)
    : UpdateScreen(QStringLiteral("UpdatingOverlay"), 153, parent)
    , m_bar(new QProgressBar(card()))
    , m_percent(new QLabel(card()))
{
    setAccessibleName(tr("Actualizando aplicación"));
    auto *spinner = new Spinner(36, card());
    spinner->setAccessibleName(tr("Actualizando"));
    body()->addWidget(spinner, 0, Qt::AlignHCenter);
    QLabel *title = text(tr("Actualizando aplicación"), card(), "title", false);
    title->setAlignment(Qt::AlignCenter);
    body()->addWidget(title);
    QLabel *lead = text(tr("Por favor espera mientras se descarga e instala la actualización..."), card(), "muted");
    lead->setAlignment(Qt::AlignCenter);
    body()->addWidget(lead);
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(false);
    m_bar->setAccessibleName(tr("Progreso de la actualización"));
    body()->addWidget(m_bar);
    m_percent->setAlignment(Qt::AlignCenter);
    body()->addWidget(m_percent);
    QLabel *note = text(tr("La aplicación se reiniciará automáticamente al finalizar."), card(), "muted");
    note->setAlignment(Qt::AlignCenter);
    body()->addWidget(note);
    setProgress(0);
}

void UpdatingOverlay::setProgress(int percent)
{
    // No bar until the download has moved.
    m_bar->setVisible(percent > 0);
    m_percent->setVisible(percent > 0);
    m_bar->setValue(percent);
    m_percent->setText(QString::number(percent) + QLatin1Char('%'));
}

void UpdatingOverlay::keyPressEvent(QKeyEvent *event)
{
    // Every key that reaches this handler, Escape included, is accepted and not passed on.
    event->accept(); // nothing leaves this screen
}

UpdateSuccessOverlay::UpdateSuccessOverlay(AppContext &ctx, const std::optional<QString> &version, QWidget *parent)
    : UpdateScreen(QStringLiteral("UpdateSuccessOverlay"), 153, parent)
    , m_ctx(ctx)
    , m_continue(new QPushButton(tr("Continuar"), card()))
{
    setAccessibleName(tr("Actualización exitosa"));
    body()->addWidget(roundIcon(QStringLiteral("✓"), kGreen, card()), 0, Qt::AlignHCenter);
    QLabel *title = text(tr("✅ Actualización exitosa"), card(), "title", false);
    title->setAlignment(Qt::AlignCenter);
    body()->addWidget(title);
    QLabel *line = text(version ? tr("Quorbex Trader se actualizó correctamente a la versión %1").arg(*version)
                                : tr("Quorbex Trader se actualizó correctamente"),
                        card());
    line->setObjectName(QStringLiteral("UpdateSuccessLine"));
    line->setAlignment(Qt::AlignCenter);
    body()->addWidget(line);
    m_continue->setStyleSheet(QStringLiteral("QPushButton { background: %1; border-color: %1; color: white; font-weight: 600; }").arg(kGreen.name()));
    m_continue->setDefault(true);
    body()->addWidget(m_continue);
    QLabel *note = text(tr("Este mensaje se cerrará automáticamente en unos segundos"), card(), "muted");
    note->setAlignment(Qt::AlignCenter);
    body()->addWidget(note);
    connect(m_continue, &QPushButton::clicked, this, &UpdateSuccessOverlay::finish);
    connect(this, &UpdateScreen::backdropClicked, this, &UpdateSuccessOverlay::finish);
    // Focus given to the overlay lands on Continue, so a key that presses a focused button
    // continues.
    setFocusProxy(m_continue);
}

void UpdateSuccessOverlay::showEvent(QShowEvent *event)
{
    UpdateScreen::showEvent(event);
    // Each showing starts the 5-second close anew.
    m_ctx.scheduler().cancel(m_timer);
    m_timer = m_ctx.scheduler().singleShot(kAutoCloseMs, this, [this] { finish(); });
}

void UpdateSuccessOverlay::finish()
{
    // Continue, a backdrop click and the timer can all fire, but closed is emitted only on the
    // first.
    if (m_done)
        return;
    m_done = true;
    // The pending timer is cancelled so it cannot fire after the overlay has closed.
    m_ctx.scheduler().cancel(m_timer);
    Q_EMIT closed();
}

} // namespace qb
