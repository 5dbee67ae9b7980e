/*
 * Plays registered sounds through the window's shared SoundCache, applying the service's own
 * enabled flag and default volume. It also lets callers warm the cache before playback.
 */
#include "SoundService.h"

#include "AppContext.h"
#include "Logging.h"
#include "SoundCache.h"

#include <algorithm>

namespace qb {

SoundService::SoundService(AppContext &ctx)
    : m_ctx(ctx)
{
}

void SoundService::play(const QString &type, const SoundOptions &options)
{
    if (!m_enabled)
        return;
    auto &cache = m_ctx.sounds();
    if (cache.pathOf(type).isEmpty()) {
        qCWarning(lcSound).noquote() << QStringLiteral("Sound type \"%1\" not found").arg(type);
        return;
    }
    SoundClip *clip = cache.clip(type);
    if (!clip)
        return; // the cache logged why
    // A negative volume option means the service volume is used. Other volumes are clamped, so 1.5
    // plays at 1.0. A rate of zero or less falls back to 1.0.
    const double volume = options.volume >= 0 ? std::clamp(options.volume, 0.0, 1.0) : m_volume;
    const double rate = options.playbackRate > 0 ? options.playbackRate : 1.0;
    QString error;
    if (!clip->play(volume, rate, &error))
        qCWarning(lcSound).noquote() << "❌ Error playing sound" << type << ":" << error;
}

void SoundService::setVolume(double volume)
{
    m_volume = std::clamp(volume, 0.0, 1.0);
}

void SoundService::preload(const QString &type)
{
    auto &cache = m_ctx.sounds();
    // Skips unknown types and those already loaded, so clip() is only called to load.
    if (cache.pathOf(type).isEmpty() || cache.isCached(type))
        return;
    cache.clip(type);
}

void SoundService::preloadAll()
{
    for (const auto &type : m_ctx.sounds().types())
        preload(type);
}

} // namespace qb
