#pragma once

#include <QJsonObject>
#include <QWidget>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace qb {

class AppContext;
class BrokerStore;

/// Search the broker directory as you type and pick a broker.
class BrokerSearch final : public QWidget
{
    Q_OBJECT
public:
    explicit BrokerSearch(AppContext &ctx, QWidget *parent = nullptr);

    [[nodiscard]] QLineEdit *searchField() const { return m_field; }

Q_SIGNALS:
    /// A broker card was picked; what that selects is the caller's choice.
    void brokerSelected(const QJsonObject &broker);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();

    AppContext &m_ctx;
    BrokerStore &m_store;
    QLineEdit *m_field;
    QScrollArea *m_scroll;
    QWidget *m_results;
    QVBoxLayout *m_resultsLayout;
    QLabel *m_empty;
    QWidget *m_overlay;
};

} // namespace qb
