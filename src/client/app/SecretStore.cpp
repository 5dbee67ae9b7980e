#include "SecretStore.h"

#include "Logging.h"

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include <memory>

namespace qb {

SecretStore::SecretStore(Mode mode, QString service, QObject *parent)
    : QObject(parent)
    , m_mode(mode)
    , m_service(std::move(service))
{
}

void SecretStore::fallBackToMemory(const QString &reason)
{
    if (m_mode == Mode::Memory)
        return;
    m_mode = Mode::Memory;
    qCWarning(lcSecrets).noquote() << "⚠️ Credential store unavailable; secrets are kept in memory for this run:" << reason;
}

void SecretStore::remember(const QString &key, const QString &value)
{
    if (auto old = m_values.find(key); old != m_values.end())
        Redactor::removeSecret(old.value());
    m_values.insert(key, value);
    Redactor::addSecret(value);
}

std::optional<QString> SecretStore::cached(const QString &key) const
{
    auto it = m_values.find(key);
    return it == m_values.end() ? std::nullopt : std::optional<QString>(it.value());
}

QCoro::Task<std::optional<QString>> SecretStore::read(const QString &key)
{
    if (m_mode == Mode::Memory)
        co_return cached(key);
    // Deleted later, never here: this coroutine resumes inside the job's finished signal,
    // and the keychain starts its next job only once this one is gone.
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setAutoDelete(false);
    job->setKey(key);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    const std::unique_ptr<QKeychain::Job, void (*)(QKeychain::Job *)> owner(job, [](QKeychain::Job *j) { j->deleteLater(); });
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError) {
        fallBackToMemory(job->errorString());
        co_return cached(key);
    }
    const QString value = job->textData();
    remember(key, value);
    co_return value;
}

QCoro::Task<bool> SecretStore::write(const QString &key, const QString &value)
{
    remember(key, value);
    if (m_mode == Mode::Memory)
        co_return true;
    // Deleted later, never here: this coroutine resumes inside the job's finished signal,
    // and the keychain starts its next job only once this one is gone.
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setAutoDelete(false);
    job->setKey(key);
    job->setTextData(value);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    const std::unique_ptr<QKeychain::Job, void (*)(QKeychain::Job *)> owner(job, [](QKeychain::Job *j) { j->deleteLater(); });
    if (job->error() != QKeychain::NoError)
        fallBackToMemory(job->errorString());
    co_return true;
}

QCoro::Task<> SecretStore::remove(const QString &key)
{
    if (auto it = m_values.find(key); it != m_values.end()) {
        Redactor::removeSecret(it.value());
        m_values.erase(it);
    }
    if (m_mode == Mode::Memory)
        co_return;
    // Deleted later, never here: this coroutine resumes inside the job's finished signal,
    // and the keychain starts its next job only once this one is gone.
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setAutoDelete(false);
    job->setKey(key);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    const std::unique_ptr<QKeychain::Job, void (*)(QKeychain::Job *)> owner(job, [](QKeychain::Job *j) { j->deleteLater(); });
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        fallBackToMemory(job->errorString());
}

} // namespace qb
