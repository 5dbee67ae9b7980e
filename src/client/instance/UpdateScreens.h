#pragma once

#include "AppUpdate.h"

#include <QFrame>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace qb {

class AppContext;

/// A screen over the whole window: a dimmed backdrop that takes every click, with a card.
class UpdateScreen : public QWidget
{
    Q_OBJECT
public:
    UpdateScreen(const QString &name, int backdropAlpha, QWidget *parent = nullptr);
    [[nodiscard]] QFrame *card() const { return m_card; }

Q_SIGNALS:
    /// A click on the backdrop, outside the card.
    void backdropClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    /// Tab and Shift+Tab go round the screen's own controls and never leave it.
    bool focusNextPrevChild(bool next) override;
    QVBoxLayout *body() const { return m_body; }
    /// A coloured box with an icon and lines of text.
    QFrame *notice(const QString &icon, const QColor &tint, const QStringList &lines);
    /// The grey box of label/value rows.
    QFrame *facts(const QList<std::pair<QString, QString>> &rows);
    QFrame *changelogBox(const QString &changelog);

private:
    int m_alpha;
    QFrame *m_card;
    QVBoxLayout *m_body;
};

/// "Nueva versión disponible": update now, or later ("Recordar luego", ✕ or Escape). It installs
/// only on a press of its install button: no key the user meant for something else starts it.
class OptionalUpdateModal final : public UpdateScreen
{
    Q_OBJECT
public:
    OptionalUpdateModal(const VersionInfo &info, QWidget *parent = nullptr);
    QPushButton *updateButton() const { return m_update; }
    QPushButton *laterButton() const { return m_later; }
    QPushButton *closeButton() const { return m_close; }

Q_SIGNALS:
    void updateNow();
    void dismissed();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPushButton *m_update;
    QPushButton *m_later;
    QPushButton *m_close;
};

/// "Actualización requerida": only "Actualizar ahora" leaves it.
class ForcedUpdateModal final : public UpdateScreen
{
    Q_OBJECT
public:
    ForcedUpdateModal(const VersionInfo &info, QWidget *parent = nullptr);
    QPushButton *updateButton() const { return m_update; }

Q_SIGNALS:
    void updateNow();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPushButton *m_update;
};

/// "Versión no soportada": covers everything; points to the download page when there is one.
class BlockedScreen final : public UpdateScreen
{
    Q_OBJECT
public:
    BlockedScreen(const VersionInfo &info, QWidget *parent = nullptr);
    QPushButton *downloadButton() const { return m_download; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPushButton *m_download = nullptr;
};

/// "Actualizando aplicación" with the download's progress.
class UpdatingOverlay final : public UpdateScreen
{
    Q_OBJECT
public:
    explicit UpdatingOverlay(QWidget *parent = nullptr);
    void setProgress(int percent);
    QProgressBar *bar() const { return m_bar; }
    QLabel *percentText() const { return m_percent; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QProgressBar *m_bar;
    QLabel *m_percent;
};

/// "✅ Actualización exitosa": closes on "Continuar", a click outside the card, or after 5 s.
class UpdateSuccessOverlay final : public UpdateScreen
{
    Q_OBJECT
public:
    static constexpr int kAutoCloseMs = 5000;
    UpdateSuccessOverlay(AppContext &ctx, const std::optional<QString> &version, QWidget *parent = nullptr);
    QPushButton *continueButton() const { return m_continue; }

Q_SIGNALS:
    void closed();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void finish();
    AppContext &m_ctx;
    QPushButton *m_continue;
    quint64 m_timer = 0;
    bool m_done = false;
};

} // namespace qb
