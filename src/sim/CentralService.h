#pragma once

#include "sim/HttpExchange.h"
#include "sim/UpdateSigner.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

class ApiRouter;

/// The maker's central service: broker directory, version policy, update manifest and
/// packages; plus the public-IP lookup.
class CentralService final
{
public:
    /// seed: the seed document (brokers, version_policy, update); ownBroker: this server's record.
    bool setUp(const QJsonObject &seed, const QJsonObject &ownBroker, const QString &dataDir, const QString &keyFile, QString &error);
    void registerRoutes(ApiRouter &router);

    /// Replaces the policy of one application key (admin API); false with a message on bad input.
    bool setPolicy(const QString &appKey, const QJsonObject &policy, QString &error);
    [[nodiscard]] QJsonObject policies() const { return m_policies; }
    /// Publishes a new update (version, notes, pub_date) with freshly signed packages; a given
    /// signature (with its platform and package_file) is served as it is, unsigned anew.
    bool publishUpdate(const QString &appKey, const QJsonObject &update, QString &error);
    [[nodiscard]] QString publicKeySetting() const { return m_signer.publicKeySetting(); }
    /// The public base address; also completes broker logos that the seed leaves empty.
    void setBaseUrl(const QString &url);

    /// Compares dotted versions; nullopt when either is not a version.
    static std::optional<int> compareVersions(const QString &a, const QString &b);

private:
    HttpReply search(const HttpExchange &ex) const;
    HttpReply versionCheck(const HttpExchange &ex) const;
    HttpReply manifest(const QString &appKey) const;
    HttpReply package(const QString &appKey, const QString &file) const;
    HttpReply logo(const QString &file) const;
    bool buildPackages(const QString &appKey, QString &error);

    QJsonArray m_brokers;
    QJsonObject m_policies; ///< app key → policy
    QJsonObject m_update;   ///< app key → {version, notes, pub_date}
    QString m_packageDir;
    QString m_baseUrl;
    UpdateSigner m_signer;
    QHash<QString, QString> m_signatures; ///< package file → minisign text
    QHash<QString, QHash<QString, QString>> m_packageNames; ///< app key → platform → package file
};
