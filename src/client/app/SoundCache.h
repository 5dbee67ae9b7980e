#pragma once

#include <QMap>
#include <QObject>
#include <QString>

#include <map>
#include <memory>

namespace qb {

class AppContext;

/// One loaded sound, ready to be played from the start.
class SoundClip
{
public:
    virtual ~SoundClip() = default;
    /// Rewinds and plays; returns false (and says why) when playback failed.
    virtual bool play(double volume, double playbackRate, QString *error) = 0;
};

/// Turns a packaged sound file into a playable clip.
class SoundBackend
{
public:
    virtual ~SoundBackend() = default;
    virtual std::unique_ptr<SoundClip> load(const QString &assetPath, QString *error) = 0;
};

/// The window's sound map and the cache of loaded sounds shared by every user of the
/// sound service in that window.
class SoundCache final : public QObject
{
    Q_OBJECT
public:
    explicit SoundCache(AppContext &ctx);
    ~SoundCache() override;

    /// Registers the two packaged sounds ("success", "error").
    void registerDefaultSounds();
    void registerSound(const QString &type, const QString &assetPath);
    [[nodiscard]] QStringList types() const { return m_map.keys(); }
    [[nodiscard]] QString pathOf(const QString &type) const { return m_map.value(type); }

    /// The cached clip of `type`, loading it on first use; null when unknown or unloadable.
    SoundClip *clip(const QString &type);
    [[nodiscard]] bool isCached(const QString &type) const;

    /// Replaces the playback backend (tests use a fake); drops the cache.
    void setBackend(std::unique_ptr<SoundBackend> backend);

private:
    AppContext &m_ctx;
    QMap<QString, QString> m_map;
    std::map<QString, std::unique_ptr<SoundClip>> m_cache; // by asset path
    std::unique_ptr<SoundBackend> m_backend;
};

/// Playback through QtMultimedia: packaged files are written to a private temporary
/// folder once, WAV plays through QSoundEffect, anything else through QMediaPlayer.
std::unique_ptr<SoundBackend> makeQtSoundBackend(AppContext &ctx);

} // namespace qb
