#pragma once

#include <QFrame>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace qb {

/// One state a trading panel reports above its content ("⏳ Loading Positions", an order being
/// checked), with at most one action. Texts come translated by the panel that shows them.
struct Banner
{
    enum class Tone { Info, Warning, Error, Success };
    struct Action
    {
        QString text;
        QString accessibleName;
        QString toolTip;
        std::function<void()> run;
    };

    QString title;
    QString text;
    Tone tone = Tone::Info;
    std::optional<Action> action;

    /// What the trader sees and hears; the callback is not compared.
    [[nodiscard]] bool looksLike(const Banner &other) const;
};

/// The banners of a panel, top to bottom; hidden while there are none.
class BannerStack final : public QWidget
{
    Q_OBJECT
public:
    /// Inline: title and text on one line. Stacked: the text under the title, wrapped.
    enum class Arrangement { Inline, Stacked };

    explicit BannerStack(Arrangement arrangement, QWidget *parent = nullptr);

    /// Rebuilds the banners only when they look different from the ones shown, so a panel
    /// may call this on every tick; the actions always run the newest callbacks.
    void setBanners(const QList<Banner> &banners);
    [[nodiscard]] QStringList titles() const;

private:
    QWidget *build(const Banner &banner, int index);

    Arrangement m_arrangement;
    QVBoxLayout *m_column;
    QList<Banner> m_banners;
    QList<QWidget *> m_frames;
};

/// A row of captioned figures ("Balance: 1,000.00") under a panel's table; in a narrow panel
/// the figures wrap onto more rows instead of being cut.
class FigureFooter final : public QFrame
{
    Q_OBJECT
public:
    enum class Direction { Neutral, Up, Down, Warn };
    /// Spread: the figures share the whole width. Packed: side by side from the left.
    enum class Fill { Spread, Packed };

    explicit FigureFooter(Fill fill, QWidget *parent = nullptr);

    /// `caption` comes translated; `role` is a standing colour for figures that never change
    /// meaning (buy and sell counts), instead of a direction.
    void addFigure(const QString &key, const QString &caption, const QString &initial = {}, const char *role = nullptr);
    /// A control at the right end of the footer.
    void addTrailing(QWidget *widget);
    void setFigure(const QString &key, const QString &text, Direction direction = Direction::Neutral);
    void setFigureVisible(const QString &key, bool visible);

    [[nodiscard]] QString value(const QString &key) const;
    [[nodiscard]] QLabel *valueLabel(const QString &key) const;
    [[nodiscard]] int columns() const { return m_columns; }

    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Figure
    {
        QString key;
        QString caption;
        QWidget *pair = nullptr;
        QLabel *value = nullptr;
    };
    [[nodiscard]] const Figure *find(const QString &key) const;
    [[nodiscard]] int widestPair() const;
    [[nodiscard]] int trailingWidth() const;
    /// Places the shown figures in as many columns as the width holds; `force` re-places
    /// them even when that number is unchanged (a figure was added, shown or hidden).
    void arrange(bool force);

    Fill m_fill;
    QHBoxLayout *m_row;
    QGridLayout *m_grid;
    QList<Figure> m_figures;
    QList<QWidget *> m_trailing;
    int m_columns = 0;
};

} // namespace qb
