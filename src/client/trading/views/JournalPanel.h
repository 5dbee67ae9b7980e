#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace qb {

class AppContext;
class JournalModel;
class TradingJournal;

/// The window's trading journal as a log: newest at the bottom, followed while the view is at
/// the bottom; copied as tab-separated text, or cleared.
class JournalPanel final : public QWidget
{
    Q_OBJECT
public:
    explicit JournalPanel(AppContext &ctx, QWidget *parent = nullptr);

    [[nodiscard]] JournalModel *model() const { return m_model; }
    [[nodiscard]] QTableView *table() const { return m_table; }
    [[nodiscard]] QLabel *emptyText() const { return m_emptyText; }
    [[nodiscard]] QPushButton *copyButton() const { return m_copy; }
    [[nodiscard]] QPushButton *clearButton() const { return m_clear; }
    /// The selected rows, or every row when none is selected, as `copy()` puts them on the clipboard.
    [[nodiscard]] QString copiedText() const;

    void copy();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void showState();
    void fitAccounts(int first, int last);

    AppContext &m_ctx;
    TradingJournal &m_journal;
    JournalModel *m_model;
    QTableView *m_table;
    QStackedWidget *m_stack;
    QLabel *m_emptyText;
    QLabel *m_count;
    QPushButton *m_copy;
    QPushButton *m_clear;
    bool m_follow = true; // the view was at the bottom when rows came
    bool m_shown = false;
};

} // namespace qb
