#pragma once

#include <client/app/AppContext.h>

#include <QUrl>
#include <QWidget>

#include <memory>

namespace qb {

class ClientInstance;

/// A native top-level window known to the shell by its label; it runs its own client instance.
class ShellWindow final : public QWidget
{
    Q_OBJECT
public:
    ShellWindow(QString label, QUrl url, ProcessServices services);
    ~ShellWindow() override;

    [[nodiscard]] const QString &label() const { return m_label; }
    [[nodiscard]] ClientInstance &client() { return *m_client; }
    /// Rebuilds this window's client instance in place (the "reload" of a window).
    void reload();

private:
    QString m_label;
    QUrl m_url;
    ProcessServices m_services;
    std::unique_ptr<ClientInstance> m_client;
};

} // namespace qb
