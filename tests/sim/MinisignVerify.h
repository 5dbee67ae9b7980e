#pragma once

#include <QByteArray>
#include <QString>

/// Independent minisign verifier for the tests: public key given as the Base64 setting
/// (the whole two-line key file), signature as the .minisig text.
bool minisignVerify(const QString &publicKeySetting, const QString &signatureFile, const QByteArray &data);
