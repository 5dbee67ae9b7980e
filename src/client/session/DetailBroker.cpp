/*
 * Draws a broker card from the broker's JSON object: a round logo, the name, a slogan cut to one
 * line, tag chips, and a chevron on interactive cards. The card starts with an initials
 * placeholder and swaps in the broker's logo if an asynchronous HTTP fetch returns a loadable
 * image. Interactive cards take focus and emit selected with their broker object in three cases: a
 * left click released inside the card, Return, Enter or Space, and a screen reader's press action.
 * The slogan is re-elided on each resize to the label's current width.
 */
#include "DetailBroker.h"

#include <client/api/ApiRequest.h>
#include <client/app/AccessiblePress.h>
#include <client/api/HttpTransport.h>
#include <client/app/AppContext.h>
#include <client/app/Tasks.h>

#include <QHBoxLayout>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace qb {
namespace {

// Side of the logo label and of the circle drawn into it, in logical pixels.
constexpr int kLogoSize = 44;

} // namespace

QPixmap roundLogo(const QPixmap &image, const QString &name, int size, const QColor &fill, const QColor &text)
{
    QPixmap out(size * 2, size * 2); // drawn at 2x for crisp edges on high-density screens
    // A ratio of 2 makes the 2x bitmap lay out at size logical pixels, so all painting below uses
    // 0..size coordinates.
    out.setDevicePixelRatio(2);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, size, size));
    // Everything painted after this is clipped to the circle, so the white backing, the image and
    // the initials all come out round.
    p.setClipPath(circle);
    if (!image.isNull()) {
        // The white backing shows through a logo with transparent parts.
        p.fillRect(QRectF(0, 0, size, size), Qt::white);
        const QPixmap scaled = image.scaled(size * 2, size * 2, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        p.drawPixmap(QRectF(0, 0, size, size), scaled, QRectF(0, 0, scaled.width(), scaled.height()));
    } else {
        p.fillRect(QRectF(0, 0, size, size), fill);
        QString initials;
        // Only the first two words give an initial each: "Alpha Beta Trade" gives "AB".
        // SkipEmptyParts keeps front() off empty words, and an empty name draws no text.
        for (const auto &word : name.split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(0, 2))
            initials += word.front().toUpper();
        QFont f = p.font();
        f.setBold(true);
        // The text is two fifths of the doubled size, in integer division: 88 / 5 = 17 for the 44
        // px logo.
        f.setPixelSize(size * 2 / 5);
        p.setFont(f);
        p.setPen(text);
        p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, initials);
    }
    return out;
}

DetailBroker::DetailBroker(AppContext &ctx, QJsonObject broker, bool interactive, QWidget *parent)
    : QFrame(parent)
    , m_broker(std::move(broker))
    , m_interactive(interactive)
{
    // To a screen reader the card is a button that picks the broker, as a click does
    // (before anything names the card, which would make its interface as a plain frame).
    if (interactive)
        makeAccessiblePressable(this, [this] { Q_EMIT selected(m_broker); });
    setObjectName(QStringLiteral("DetailBroker"));
    setProperty("interactive", interactive);
    const QString name = m_broker.value(QStringLiteral("name")).toString();
    setAccessibleName(name);
    setAccessibleDescription(m_broker.value(QStringLiteral("slogan")).toString());
    if (interactive) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    m_logo = new QLabel(this);
    m_logo->setFixedSize(kLogoSize, kLogoSize);
    m_logo->setAccessibleName(tr("Logo"));
    // The placeholder uses the palette's Midlight fill and Text colour until a logo loads.
    m_logo->setPixmap(roundLogo({}, name, kLogoSize, palette().color(QPalette::Midlight), palette().color(QPalette::Text)));
    row->addWidget(m_logo, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *title = new QLabel(name, this);
    title->setProperty("role", "heading");
    m_slogan = new QLabel(this);
    m_slogan->setProperty("role", "muted");
    // Plain text shows a slogan containing markup characters as written.
    m_slogan->setTextFormat(Qt::PlainText);
    texts->addWidget(title);
    texts->addWidget(m_slogan);
    const QJsonArray tags = m_broker.value(QStringLiteral("tags")).toArray();
    if (!tags.isEmpty()) {
        auto *chips = new QHBoxLayout;
        chips->setSpacing(4);
        for (const auto &tag : tags) {
            auto *chip = new QLabel(tag.toString(), this);
            chip->setProperty("chip", true);
            chips->addWidget(chip);
        }
        chips->addStretch();
        texts->addLayout(chips);
    }
    row->addLayout(texts, 1);
    if (interactive) {
        auto *chevron = new QLabel(QStringLiteral("›"), this);
        chevron->setProperty("role", "chevron");
        chevron->setAccessibleName(tr("Select"));
        row->addWidget(chevron, 0, Qt::AlignVCenter);
    }
    // Runs before the label has its final width; resizeEvent elides again once the layout sizes
    // it.
    elideSlogan();
    // Runs last, so the logo label already exists when the fetch completes.
    loadLogo(ctx);
}

void DetailBroker::loadLogo(AppContext &ctx)
{
    const QUrl url(m_broker.value(QStringLiteral("logo")).toString());
    // Only http and https addresses are fetched; any other or invalid address keeps the initials.
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return;
    // The guarded pointer turns null if the card is deleted, e.g. when the results are rebuilt, so
    // the fetch never touches a freed label.
    QPointer<DetailBroker> self(this);
    const QString name = m_broker.value(QStringLiteral("name")).toString();
    auto transport = ctx.store<ApiLayer>().transport();
    // Everything goes in as parameters rather than captures, so the coroutine frame holds its own
    // copies after loadLogo returns.
    spawn([](std::shared_ptr<HttpTransport> t, QUrl address, QPointer<DetailBroker> card, QString brokerName) -> QCoro::Task<> {
        HttpRequest request{QByteArray("GET"), address, {}, std::nullopt};
        const HttpResponse response = co_await t->send(std::move(request));
        // A deleted card, or any status outside 200–299, ends the fetch without changing the logo.
        if (!card || response.status < 200 || response.status > 299)
            co_return; // the placeholder stays
        QPixmap image;
        if (!image.loadFromData(response.body))
            co_return;
        // The fill and text colours are used only for initials, so empty colours are passed with a
        // real image.
        card->m_logo->setPixmap(roundLogo(image, brokerName, kLogoSize, {}, {}));
    }(transport, url, self, name));
}

void DetailBroker::elideSlogan()
{
    const QString slogan = m_broker.value(QStringLiteral("slogan")).toString();
    // At least 80 px, so a label that has not been laid out yet still shows the start of the
    // slogan.
    const int available = std::max(80, m_slogan->width());
    m_slogan->setText(m_slogan->fontMetrics().elidedText(slogan, Qt::ElideRight, available));
    // The tooltip keeps the full slogan available after eliding.
    m_slogan->setToolTip(slogan);
}

void DetailBroker::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    elideSlogan();
}

void DetailBroker::mouseReleaseEvent(QMouseEvent *event)
{
    // A release counts only inside the card, so pressing and then dragging off does not pick the
    // broker.
    if (m_interactive && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT selected(m_broker);
    QFrame::mouseReleaseEvent(event);
}

void DetailBroker::keyPressEvent(QKeyEvent *event)
{
    if (m_interactive && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        Q_EMIT selected(m_broker);
        // Handled keys return without calling the base handler, so they are not passed on to the
        // parent.
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace qb
