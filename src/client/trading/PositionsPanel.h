#pragma once

#include "ActionTableView.h"
#include "views/PanelChrome.h"

#include <client/records/AccountTag.h>

#include <QPointer>
#include <QSet>
#include <QWidget>

class QLabel;
class QMenu;
class QStackedWidget;
class QTimer;

namespace qb {

class AppContext;
class EditSlTpDialog;
class PositionsModel;
class TradingStream;
struct ActionResult;
struct DeskAction;
struct Position;
struct PositionSlTpUpdated;

/// The logged-in account's open positions with live valuation, the account figures and
/// the row actions (show on chart, SL/TP, close, reload).
class PositionsPanel final : public QWidget
{
    Q_OBJECT
public:
    explicit PositionsPanel(AppContext &ctx, QWidget *parent = nullptr);
    ~PositionsPanel() override;

    [[nodiscard]] ActionTableView *table() const { return m_table; }
    [[nodiscard]] PositionsModel *model() const { return m_model; }
    [[nodiscard]] QLabel *emptyText() const { return m_emptyText; }
    /// The banner texts shown now, top to bottom ("⏳ Loading Positions", …).
    [[nodiscard]] QStringList bannerTitles() const;
    /// Footer value by its label ("Balance:", …).
    [[nodiscard]] QString footerValue(const QString &label) const;
    [[nodiscard]] QString statusLine() const;
    [[nodiscard]] EditSlTpDialog *slTpDialog() const;

    void loadPositions();
    void reloadPositions();
    /// The table's close, through the desk: it asks first ("Close 1.00 EURUSD BUY #123?")
    /// while the setting says so, and sends one close per position at a time.
    void requestClose(const QString &positionId);
    [[nodiscard]] bool isClosing(const QString &positionId) const;
    // Row actions name the position, never a row number: live events reorder the rows.
    void showOnChart(const QString &positionId);
    void editSlTp(const QString &positionId);
    /// The context menu of a row (or of no row: only the reload), not yet shown.
    [[nodiscard]] QMenu *contextMenuFor(const QModelIndex &index);
    /// Writes the levels of a "position:sl-tp-updated" payload into its row.
    void applySlTpUpdate(const PositionSlTpUpdated &update);

private:
    QWidget *buildFooter();
    void refreshStatus();
    /// The orders whose outcome is being checked, each a banner under the status ones.
    void showUnknownOrders();
    void showBanners();
    void refreshFooter();
    void openContextMenu(const QPoint &at);
    void saveSlTp(const std::optional<QString> &stopLoss, const std::optional<QString> &takeProfit);
    void actionFinished(const DeskAction &action, const ActionResult &result);
    [[nodiscard]] QString loggedAccountId() const;
    /// Hands a positions answer to the stream unless it is for another session than now.
    bool acceptPositions(const QString &tag, const QList<Position> &positions);

    AppContext &m_ctx;
    TradingStream &m_stream;
    PositionsModel *m_model;
    ActionTableView *m_table;
    QStackedWidget *m_stack;
    QLabel *m_emptyText;
    QWidget *m_emptyPage = nullptr;
    QWidget *m_connecting = nullptr; // the loading spinner while the connection is not up
    BannerStack *m_banners;
    QList<Banner> m_statusBanners;
    QList<Banner> m_unknownBanners;
    QLabel *m_status;
    FigureFooter *m_footer = nullptr;
    QTimer *m_clock;
    QPointer<EditSlTpDialog> m_dialog;
    AccountTag m_dialogAccount; // the account the dialog's position belongs to
    quint64 m_slTpAction = 0; // the desk's action the dialog waits for
};

} // namespace qb
