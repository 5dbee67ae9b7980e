#pragma once

#include <QAbstractButton>
#include <QFrame>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qb {

class ChartIndicators;
struct PanelIndicator;

/// One row of the indicator list: name, description and an on/off switch; the whole row is the
/// switch, so a click, Space or a screen reader's toggle flips it.
class IndicatorRow final : public QAbstractButton
{
    Q_OBJECT
public:
    IndicatorRow(const PanelIndicator &entry, QColor accent, QWidget *parent = nullptr);
    [[nodiscard]] const QString &indicatorId() const { return m_id; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_id;
    QString m_description;
    QColor m_accent;
};

/// The floating list that "📊 Indicadores" opens: the chart's overlay and panel indicators with
/// their switches, the active count and "Limpiar todo". Closes on a click outside or Escape.
class IndicatorList final : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kWidth = 340;

    explicit IndicatorList(ChartIndicators &indicators, QWidget *parent = nullptr);

    [[nodiscard]] IndicatorRow *row(const QString &id) const;
    [[nodiscard]] QPushButton *clearButton() const { return m_clear; }
    [[nodiscard]] QString countText() const;
    /// Opens under `anchor`, kept on the anchor's screen.
    void popup(QWidget *anchor);

private:
    void addSection(QVBoxLayout *column, const QString &title, const QList<PanelIndicator> &list, QColor accent);
    void refresh();

    ChartIndicators &m_indicators;
    QLabel *m_count;
    QPushButton *m_clear;
    QList<IndicatorRow *> m_rows;
};

} // namespace qb
