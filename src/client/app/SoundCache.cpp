/*
 * Maps sound types to packaged asset paths and caches one loaded clip per path, creating the
 * QtMultimedia backend lazily on the first load. The Qt backend copies each packaged file from the
 * shell into a temporary folder it owns. It wraps that file in a clip that plays WAV through
 * QSoundEffect and anything else through QMediaPlayer. When there is no audio output device, clips
 * report success without playing, and a single warning is logged for the whole process.
 */
#include "SoundCache.h"

#include "AppContext.h"
#include "Logging.h"
#include "ShellBridge.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QSoundEffect>
#include <QTemporaryDir>
#include <QUrl>

namespace qb {

SoundCache::SoundCache(AppContext &ctx)
    : m_ctx(ctx)
{
}

SoundCache::~SoundCache() = default;

void SoundCache::registerDefaultSounds()
{
    registerSound(QStringLiteral("success"), QStringLiteral("/assets/sound/success.mp3"));
    registerSound(QStringLiteral("error"), QStringLiteral("/assets/sound/error.wav"));
}

void SoundCache::registerSound(const QString &type, const QString &assetPath)
{
    // Registering a type again replaces its path. A clip already cached under the old path stays
    // in the cache.
    m_map.insert(type, assetPath);
}

bool SoundCache::isCached(const QString &type) const
{
    // The cache is keyed by path, so two types sharing one path share one clip. An unknown type
    // maps to an empty path, which clip() never caches.
    return m_cache.count(m_map.value(type)) > 0;
}

SoundClip *SoundCache::clip(const QString &type)
{
    const QString path = m_map.value(type);
    if (path.isEmpty())
        return nullptr;
    if (auto it = m_cache.find(path); it != m_cache.end())
        return it->second.get();
    // Created on first need, so building the cache touches no multimedia code.
    if (!m_backend)
        m_backend = makeQtSoundBackend(m_ctx);
    QString error;
    auto clip = m_backend->load(path, &error);
    // Failed loads are not cached, so the next call for this type tries the load again and logs
    // again.
    if (!clip) {
        qCWarning(lcSound).noquote() << "⚠️ Sound" << path << "could not be loaded:" << error;
        return nullptr;
    }
    return m_cache.emplace(path, std::move(clip)).first->second.get();
}

void SoundCache::setBackend(std::unique_ptr<SoundBackend> backend)
{
    // Drops the clips loaded by the old backend, so the next clip() call loads again through the
    // new one.
    m_cache.clear();
    m_backend = std::move(backend);
}

namespace {

bool hasAudioOutput()
{
    // Static, so the warning appears once per process, shared by every cache and clip.
    static bool warned = false;
    if (!QMediaDevices::audioOutputs().isEmpty())
        return true;
    if (!warned) {
        warned = true;
        qCWarning(lcSound).noquote() << "⚠️ No audio output device; sounds stay silent";
    }
    return false;
}

class EffectClip final : public SoundClip
{
public:
    explicit EffectClip(const QString &file)
    {
        m_effect.setSource(QUrl::fromLocalFile(file));
    }
    bool play(double volume, double, QString *error) override
    {
        if (!hasAudioOutput())
            return true; // silence was announced once; it is no failure of this sound
        if (m_effect.status() == QSoundEffect::Error) {
            *error = QStringLiteral("the sound file could not be decoded");
            return false;
        }
        // Stopping first makes a clip that is still playing start again from the beginning.
        m_effect.stop();
        m_effect.setVolume(float(volume));
        m_effect.play();
        return true;
    }

private:
    QSoundEffect m_effect;
};

class PlayerClip final : public SoundClip
{
public:
    explicit PlayerClip(const QString &file)
    {
        m_player.setAudioOutput(&m_output);
        m_player.setSource(QUrl::fromLocalFile(file));
    }
    bool play(double volume, double rate, QString *error) override
    {
        if (!hasAudioOutput())
            return true; // silence was announced once; it is no failure of this sound
        if (m_player.error() != QMediaPlayer::NoError) {
            *error = m_player.errorString();
            return false;
        }
        m_output.setVolume(float(volume));
        m_player.setPlaybackRate(rate);
        // Rewinds so that a repeated play starts from the beginning.
        m_player.setPosition(0);
        m_player.play();
        return true;
    }

private:
    QAudioOutput m_output;
    QMediaPlayer m_player;
};

class QtSoundBackend final : public SoundBackend
{
public:
    explicit QtSoundBackend(AppContext &ctx)
        : m_ctx(ctx)
    {
    }

    std::unique_ptr<SoundClip> load(const QString &assetPath, QString *error) override
    {
        // Empty bytes are taken to mean the path names no packaged file.
        const QByteArray bytes = m_ctx.shell().asset(assetPath);
        if (bytes.isEmpty()) {
            *error = QStringLiteral("not a packaged file");
            return nullptr;
        }
        if (!m_dir.isValid()) {
            *error = QStringLiteral("no temporary folder");
            return nullptr;
        }
        // Only the file name is kept, so two asset paths with the same file name write to the same
        // temporary file.
        const QString file = m_dir.filePath(QFileInfo(assetPath).fileName());
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
            *error = out.errorString();
            return nullptr;
        }
        out.close();
        // The extension check ignores case, so ".WAV" also goes to QSoundEffect.
        if (file.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive))
            return std::make_unique<EffectClip>(file);
        return std::make_unique<PlayerClip>(file);
    }

private:
    AppContext &m_ctx;
    QTemporaryDir m_dir;
};

} // namespace

std::unique_ptr<SoundBackend> makeQtSoundBackend(AppContext &ctx)
{
    return std::make_unique<QtSoundBackend>(ctx);
}

} // namespace qb
