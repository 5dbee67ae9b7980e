/*
 * Each window owns one client instance built from its label, URL and the shared process services;
 * reload replaces it with a fresh one built from the same inputs.
 */
#include "ShellWindow.h"

#include <client/instance/ClientInstance.h>

namespace qb {

ShellWindow::ShellWindow(QString label, QUrl url, ProcessServices services)
    : m_label(std::move(label))
    , m_url(std::move(url))
    , m_services(services)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("window:") + m_label);
    m_client = std::make_unique<ClientInstance>(m_label, m_url, m_services, this);
}

ShellWindow::~ShellWindow() = default;

void ShellWindow::reload()
{
    // The old instance is destroyed before the new one is built, so the two never exist at once.
    m_client.reset();
    m_client = std::make_unique<ClientInstance>(m_label, m_url, m_services, this);
}

} // namespace qb
