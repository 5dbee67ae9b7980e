#pragma once

#include <QString>
#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qb {

class AppContext;
class Spinner;
class SymbolListView;
class SymbolsStore;

/// A filterable symbol chooser whose options show name, description and live figures. It
/// shows what the catalog and the quote store hold: it loads nothing and subscribes nothing.
/// A choice is reported with `symbolChosen`; the owner decides whether it becomes the
/// selected id (`setSelectedId`), so a chooser without an owner keeps no choice.
class SymbolSelectWithPrices final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDefaultMinimumWidth = 150;

    explicit SymbolSelectWithPrices(AppContext &ctx, QWidget *parent = nullptr);

    /// 0: nothing selected.
    [[nodiscard]] int selectedId() const { return m_selectedId; }
    void setSelectedId(int symbolId);
    [[nodiscard]] const QString &placeholder() const { return m_placeholder; }
    void setPlaceholder(const QString &text);
    [[nodiscard]] bool isLoading() const { return m_loading; }
    void setLoading(bool loading);

    /// The text on the closed chooser: the selected symbol's name, or the placeholder.
    [[nodiscard]] QString text() const;
    [[nodiscard]] QPushButton *button() const { return m_button; }
    [[nodiscard]] QLineEdit *filterField() const { return m_filter; }
    [[nodiscard]] SymbolListView *optionsView() const { return m_options; }
    [[nodiscard]] bool isPopupVisible() const;

public Q_SLOTS:
    void showPopup();
    void hidePopup();

Q_SIGNALS:
    void symbolChosen(int symbolId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshText();
    void applyFilter();
    void choose(int symbolId);

    SymbolsStore &m_catalog;
    QPushButton *m_button;
    QLabel *m_chevron;
    Spinner *m_spinner;
    QFrame *m_popup;
    QLineEdit *m_filter;
    SymbolListView *m_options;
    QString m_placeholder;
    int m_selectedId = 0;
    bool m_loading = false;
};

} // namespace qb
