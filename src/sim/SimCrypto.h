#pragma once

#include <QByteArray>
#include <QString>

/// libsodium helpers for secrets the sim keeps: tokens, password hashes, digests.
namespace SimCrypto {

/// Initialises libsodium; safe to call more than once. False when it cannot start.
bool init();
/// Hex text of `bytes` random bytes (32 bytes = a 256-bit token).
QString randomHex(int bytes = 32);
/// Argon2id hash string of a password.
QString hashPassword(const QString &password);
bool verifyPassword(const QString &hash, const QString &password);
/// BLAKE2b-256 hex digest; tokens are stored only as digests.
QString digestHex(const QByteArray &data);
/// Constant-time comparison of two texts.
bool equalSecrets(const QByteArray &a, const QByteArray &b);

} // namespace SimCrypto
