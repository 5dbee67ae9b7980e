#pragma once

#include <QObject>

namespace qb {

class AppContext;

/// Developer hints as log lines: three at start, one on a right-click, two on the
/// inspector chord. Nothing else happens on these inputs.
class DeveloperHints final : public QObject
{
    Q_OBJECT
public:
    explicit DeveloperHints(AppContext &ctx);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AppContext &m_ctx;
    quint64 m_lastTimestamp = 0;
};

} // namespace qb
