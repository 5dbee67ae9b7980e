#pragma once

#include <QString>

namespace qb {

class AppContext;

struct SoundOptions
{
    double volume = -1;       // negative: the service's volume
    double playbackRate = -1; // negative: 1
};

/// A user's handle on the window's sounds. Enabled state and volume belong to this
/// user; the loaded sounds are shared through the window's cache.
class SoundService final
{
public:
    explicit SoundService(AppContext &ctx);

    void play(const QString &type, const SoundOptions &options = {});
    void playSuccess(const SoundOptions &options = {}) { play(QStringLiteral("success"), options); }
    void playError(const SoundOptions &options = {}) { play(QStringLiteral("error"), options); }
    void toggle() { m_enabled = !m_enabled; }
    void setVolume(double volume);
    void preload(const QString &type);
    void preloadAll();

    [[nodiscard]] bool isEnabled() const { return m_enabled; }
    [[nodiscard]] double volume() const { return m_volume; }

private:
    AppContext &m_ctx;
    bool m_enabled = true;
    double m_volume = 0.5;
};

} // namespace qb
