/*
 * Tests the native updater's pure helpers and its file swap: platform keys, version ordering,
 * manifest parsing, minisign signature checks, the binding of a signature's trusted comment to
 * version, platform and file name, HTTPS-only manifest fetches, the install, confirm and rollback
 * cycle on disk, and detection of package-managed installs. TestKey makes an Ed25519 key pair with
 * libsodium and writes public-key and signature text in minisign's layout, so verify and
 * checkBinding run against real signatures. The swap test drives install, checkAtStart,
 * confirmStarted and rollBack in sequence on one temporary target, so each step starts from the
 * files the previous one left.
 */
#include "TestSupport.h"

#include <shell/UpdatePackage.h>
#include <shell/Updater.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sodium.h>

using namespace qb;
using namespace qb::update;

namespace {

/// A minisign key pair made for the test, and signature files as the minisign tool writes them.
struct TestKey
{
    TestKey()
    {
        // libsodium must be initialised before any key or signature call; the random 8-byte id
        // marks every key and signature this instance makes.
        EXPECT_GE(sodium_init(), 0);
        crypto_sign_keypair(pk, sk);
        randombytes_buf(id, sizeof id);
    }
    [[nodiscard]] QString setting() const
    {
        // The key file carries a two-letter algorithm tag, the 8-byte id and the 32-byte public
        // key, base64-encoded under an untrusted-comment line; the whole file is base64-encoded
        // again to form the setting.
        const QByteArray raw = QByteArray("Ed") + QByteArray(reinterpret_cast<const char *>(id), 8)
                               + QByteArray(reinterpret_cast<const char *>(pk), 32);
        const QByteArray file = "untrusted comment: minisign public key\n" + raw.toBase64() + "\n";
        return QString::fromLatin1(file.toBase64());
    }
    [[nodiscard]] QByteArray sign(const QByteArray &data, bool prehashed, const QByteArray &trusted = "timestamp:1\tfile:pkg") const
    {
        unsigned char sig[64];
        // Prehashed mode signs the 64-byte BLAKE2b digest of the data and tags the line "ED";
        // legacy mode signs the raw bytes and tags it "Ed".
        if (prehashed) {
            unsigned char digest[crypto_generichash_BYTES_MAX];
            crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char *>(data.constData()), quint64(data.size()), nullptr, 0);
            crypto_sign_detached(sig, nullptr, digest, sizeof digest, sk);
        } else {
            crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char *>(data.constData()), quint64(data.size()), sk);
        }
        const QByteArray sigBytes(reinterpret_cast<const char *>(sig), 64);
        const QByteArray line = QByteArray(prehashed ? "ED" : "Ed") + QByteArray(reinterpret_cast<const char *>(id), 8) + sigBytes;
        // The global signature covers the 64-byte signature followed by the trusted comment, so
        // editing the comment after signing makes verification fail.
        const QByteArray globalInput = sigBytes + trusted;
        unsigned char global[64];
        crypto_sign_detached(global, nullptr, reinterpret_cast<const unsigned char *>(globalInput.constData()), quint64(globalInput.size()), sk);
        return "untrusted comment: signature from minisign secret key\n" + line.toBase64() + "\ntrusted comment: " + trusted + "\n"
               + QByteArray(reinterpret_cast<const char *>(global), 64).toBase64() + "\n";
    }

    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    unsigned char id[8];
};

} // namespace

// OS and architecture names are normalised: arm64 becomes aarch64, winnt becomes windows, i386
// becomes x86.
TEST(Updater, PlatformKeysAndVersionOrder)
{
    const std::tuple<const char *, const char *, const char *> platforms[] = {
        {"linux", "x86_64", "linux-x86_64"},   {"linux", "arm64", "linux-aarch64"}, {"darwin", "arm64", "darwin-aarch64"},
        {"winnt", "x86_64", "windows-x86_64"}, {"linux", "i386", "linux-x86"},
    };
    for (const auto &[os, arch, key] : platforms)
        EXPECT_EQ(platformKey(os, arch), key) << os << " " << arch;

    // Components compare numerically (1.0.10 > 1.0.9, 2.0.0 < 10.0.0), a pre-release sorts below
    // its release, pre-release numbers compare numerically, and a two-part or non-numeric version
    // gives no order.
    const std::tuple<const char *, const char *, std::optional<int>> versions[] = {
        {"1.0.6", "1.0.5", 1},      {"1.0.5", "1.0.5", 0},        {"1.0.10", "1.0.9", 1}, {"2.0.0", "10.0.0", -1},
        {"1.0.6-beta.1", "1.0.6", -1}, {"1.0.6-beta.2", "1.0.6-beta.10", -1}, {"1.0", "1.0.0", std::nullopt},
        {"abc", "1.0.0", std::nullopt},
    };
    for (const auto &[a, b, order] : versions) {
        const auto got = compareVersions(a, b);
        // Only the sign of the comparison is checked, so any negative or positive result is folded
        // to -1 or 1.
        EXPECT_EQ(got ? std::optional<int>(*got < 0 ? -1 : *got > 0 ? 1 : 0) : std::nullopt, order) << a << " vs " << b;
    }
}

TEST(Updater, ManifestForThisPlatform)
{
    // The signature field holds base64-encoded signature text; the parsed manifest yields that
    // text decoded.
    const QByteArray sig = QByteArray("untrusted comment: x\nRUQ=\ntrusted comment: t\nAA==\n").toBase64();
    const QJsonObject entry{{"url", "https://c.example/pkg"}, {"signature", QString::fromLatin1(sig)}};
    const auto doc = [](const QJsonObject &o) { return QJsonDocument(o).toJson(); };
    const QJsonObject good{{"version", "1.0.6"}, {"notes", "n"}, {"pub_date", "2026-12-01T10:00:00Z"},
                           {"platforms", QJsonObject{{"linux-x86_64", entry}}}};
    // The nested form picks the entry under the requested platform key.
    const auto parsed = parseManifest(doc(good), "linux-x86_64");
    ASSERT_TRUE(std::holds_alternative<Manifest>(parsed));
    EXPECT_EQ(std::get<Manifest>(parsed).url, "https://c.example/pkg");
    EXPECT_TRUE(std::get<Manifest>(parsed).signature.startsWith("untrusted comment: x"));

    // A flat manifest with top-level url and signature is accepted for a platform it does not
    // name.
    QJsonObject flat{{"version", "1.0.6"}, {"url", "https://c.example/one"}, {"signature", QString::fromLatin1(sig)}};
    EXPECT_TRUE(std::holds_alternative<Manifest>(parseManifest(doc(flat), "darwin-aarch64")));

    struct Bad { const char *what; QByteArray json; const char *platform; };
    QJsonObject noUrl = good;
    noUrl["platforms"] = QJsonObject{{"linux-x86_64", QJsonObject{{"signature", QString::fromLatin1(sig)}}}};
    QJsonObject badDate = good;
    badDate["pub_date"] = "yesterday";
    QJsonObject badVersion = good;
    badVersion["version"] = "latest";
    const Bad bad[] = {
        {"not JSON", "<html>", "linux-x86_64"},
        {"no entry for the platform", doc(good), "windows-x86_64"},
        {"an entry without url", doc(noUrl), "linux-x86_64"},
        {"a bad pub_date", doc(badDate), "linux-x86_64"},
        {"a version that is not one", doc(badVersion), "linux-x86_64"},
    };
    // Each malformed case must give an error string, never a Manifest.
    for (const Bad &b : bad)
        EXPECT_TRUE(std::holds_alternative<QString>(parseManifest(b.json, b.platform))) << b.what;
}

TEST(Updater, SignaturesAreCheckedWholly)
{
    TestKey key;
    const std::optional<PublicKey> pk = parsePublicKey(key.setting());
    ASSERT_TRUE(pk.has_value());
    // A 200,000-byte package means the byte changed at offset 1000 lies well inside the signed
    // data.
    const QByteArray package = QByteArray(200000, 'q') + "tail";

    for (bool prehashed : {true, false}) {
        SCOPED_TRACE(prehashed ? "prehashed" : "legacy");
        const QByteArray file = key.sign(package, prehashed);
        // verify returns an empty string on success and a refusal text otherwise.
        EXPECT_EQ(verify(*pk, file, package), "");
        QByteArray changed = package;
        changed[1000] = 'x';
        EXPECT_EQ(verify(*pk, file, changed), "the signature does not match the package");
        // The trusted comment changed after signing.
        QByteArray altered = file;
        altered.replace("file:pkg", "file:evil");
        // Changing the trusted comment keeps the package signature valid, but the global signature
        // over the comment fails.
        EXPECT_EQ(verify(*pk, altered, package), "the signature's trusted comment was altered");
    }
    // Signed with another key: refused by its key id before anything else.
    TestKey other;
    // A signature from another key is refused by its key id before any signature is checked.
    EXPECT_EQ(verify(*pk, other.sign(package, true), package), "the package was signed with another key");
    EXPECT_EQ(verify(*pk, "garbage", package), "the signature file is malformed");
    // A base64 string that does not hold a key file yields no public key.
    EXPECT_FALSE(parsePublicKey("bm90IGEga2V5").has_value());
}

TEST(Updater, ManifestsOverPlainHttpAreRefused)
{
    // Only the manifest address matters here: its http scheme must make check throw before
    // anything is fetched.
    Updater updater(DeploymentConfig{}, {"http://central.example/api/version/quorbex-trader-desk/latest.json", {}, "1.0.5", {}, "linux-x86_64"});
    try {
        test::await(updater.check());
        FAIL() << "an http manifest was fetched";
    } catch (const std::exception &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("must be served over HTTPS")) << e.what();
    }
}

// checkBinding requires the trusted comment to name the manifest's version, the requested platform
// exactly, and the last path segment of the url, and the signed version must be newer than the
// running one.
TEST(Updater, ASignatureVouchesOnlyForTheVersionPlatformAndFileItWasMadeFor)
{
    TestKey key;
    const PublicKey pk = *parsePublicKey(key.setting());
    const QByteArray package = "a build";
    const auto manifest = [&](const char *version, const QByteArray &trusted, const char *url = "https://c.example/p/pkg-9.9.9.tar.gz") {
        Manifest m;
        m.version = QString::fromLatin1(version);
        m.url = QString::fromLatin1(url);
        m.signature = QString::fromUtf8(key.sign(package, true, trusted));
        return m;
    };
    // A comment that binds file, version and platform, newer than the running 1.0.5, passes with
    // an empty result.
    const QByteArray good = "timestamp:1\tfile:pkg-9.9.9.tar.gz\tversion:9.9.9\tplatform:linux-x86_64\thashed";
    EXPECT_EQ(checkBinding(pk, manifest("9.9.9", good), "linux-x86_64", "1.0.5"), "");

    struct Case { const char *what; Manifest manifest; const char *platform; const char *running; const char *refusal; };
    Manifest edited = manifest("9.9.9", good);
    // Editing the version after signing is caught by the global signature, not by the binding
    // rules.
    edited.signature.replace("version:9.9.9", "version:9.9.8");
    TestKey other;
    Manifest foreign = manifest("9.9.9", good);
    // Another key signing the same good comment is refused by key id.
    foreign.signature = QString::fromUtf8(other.sign(package, true, good));
    const Case cases[] = {
        {"an older signed build offered as newer",
         manifest("9.9.9", "timestamp:1\tfile:pkg-9.9.9.tar.gz\tversion:1.0.4\tplatform:linux-x86_64"), "linux-x86_64", "1.0.5",
         "the package is signed for version 1.0.4, not 9.9.9"},
        {"another platform's build", manifest("9.9.9", "timestamp:1\tfile:pkg-9.9.9.tar.gz\tversion:9.9.9\tplatform:darwin-aarch64"),
         "linux-x86_64", "1.0.5", "the package is signed for darwin-aarch64, not linux-x86_64"},
        {"the desktop build offered to the package manager", manifest("9.9.9", good), "linux-x86_64-deb", "1.0.5",
         "the package is signed for linux-x86_64, not linux-x86_64-deb"},
        {"a build served under another name", manifest("9.9.9", good, "https://c.example/p/other.tar.gz"), "linux-x86_64", "1.0.5",
         "the package is signed as pkg-9.9.9.tar.gz, not other.tar.gz"},
        {"a signed version that is not newer than the running one",
         manifest("1.0.5", "timestamp:1\tfile:pkg-9.9.9.tar.gz\tversion:1.0.5\tplatform:linux-x86_64"), "linux-x86_64", "1.0.5",
         "the signed version 1.0.5 is not newer than the running 1.0.5"},
        {"a comment that names nothing", manifest("9.9.9", "timestamp:1\tfile:pkg-9.9.9.tar.gz"), "linux-x86_64", "1.0.5",
         "the signature does not name the version, platform and file it was made for"},
        {"a comment changed after signing", edited, "linux-x86_64", "1.0.5", "the signature's trusted comment was altered"},
        {"another key", foreign, "linux-x86_64", "1.0.5", "the package was signed with another key"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(checkBinding(pk, c.manifest, c.platform, c.running), c.refusal) << c.what;
}

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as a marker, so it never compares equal to an expected
    // empty or real content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // The assertion returns only from this helper; the calling test keeps running.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

TEST(Updater, TheOldVersionStaysUntilTheNewOneConfirmsItsStart)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("quorbex-trader");
    using Outcome = Updater::StartCheck::Outcome;

    // Installed, started, confirmed: the new one stays and nothing is left beside it.
    writeAll(target, "old build");
    // install writes the new build over the target, marks it executable and keeps the old one
    // beside it as .old, with no .new left.
    Updater::install(target, "new build", "1.0.6");
    EXPECT_EQ(readAll(target), "new build");
    EXPECT_TRUE(QFileInfo(target).isExecutable());
    EXPECT_EQ(readAll(target + ".old"), "old build");
    EXPECT_FALSE(QFile::exists(target + ".new"));
    const Updater::StartCheck first = Updater::checkAtStart(target);
    EXPECT_EQ(first.outcome, Outcome::Unconfirmed);
    EXPECT_EQ(first.version, "1.0.6");
    // The first start after install reports Unconfirmed with the new version and keeps .old for a
    // possible rollback.
    EXPECT_TRUE(QFile::exists(target + ".old")); // a start alone is no confirmation
    Updater::confirmStarted(target);
    EXPECT_EQ(readAll(target), "new build");
    EXPECT_FALSE(QFile::exists(target + ".old"));
    // After confirmStarted the .old copy is gone and later starts find nothing to do.
    EXPECT_EQ(Updater::checkAtStart(target).outcome, Outcome::Nothing);

    // Started once and never confirmed (it crashed, the machine went down): the next start
    // restores the old one and says so.
    writeAll(target, "old build");
    Updater::install(target, "new build", "1.0.7");
    EXPECT_EQ(Updater::checkAtStart(target).outcome, Outcome::Unconfirmed);
    // A second start without confirmation restores .old over the target and reports Restored with
    // the version it undid.
    const Updater::StartCheck second = Updater::checkAtStart(target);
    EXPECT_EQ(second.outcome, Outcome::Restored);
    EXPECT_EQ(second.version, "1.0.7");
    EXPECT_EQ(readAll(target), "old build");
    EXPECT_FALSE(QFile::exists(target + ".old"));
    EXPECT_EQ(Updater::checkAtStart(target).outcome, Outcome::Nothing);

    // A failed restart puts the running version back at once.
    Updater::install(target, "new build", "1.0.8");
    // rollBack restores the kept copy once and returns false when nothing is left to restore.
    EXPECT_TRUE(Updater::rollBack(target));
    EXPECT_EQ(readAll(target), "old build");
    EXPECT_FALSE(Updater::rollBack(target));

    // Leftovers of an install that stopped before the swap go; the target is untouched.
    writeAll(target + ".old", "old build");
    writeAll(target + ".new", "half a bui");
    // Stray .old and .new files with no install record are removed and the target is left as it
    // was.
    EXPECT_EQ(Updater::checkAtStart(target).outcome, Outcome::Nothing);
    EXPECT_EQ(readAll(target), "old build");
    EXPECT_FALSE(QFile::exists(target + ".old"));
    EXPECT_FALSE(QFile::exists(target + ".new"));

    // A target that cannot be replaced keeps what runs.
    EXPECT_THROW(Updater::install(dir.filePath("missing-dir/quorbex-trader"), "x", "1.0.6"), std::exception);

    // A swap that fails half-way (its record cannot be written) leaves the running version as
    // it was and nothing beside it: no new file, no kept copy, no record a start would act on.
    writeAll(target, "old build");
    // A directory inside the record location makes the record write fail, so install must undo its
    // partial swap and throw.
    ASSERT_TRUE(QDir().mkpath(target + ".update/blocked"));
    EXPECT_THROW(Updater::install(target, "new build", "1.0.9"), std::exception);
    EXPECT_EQ(readAll(target), "old build");
    EXPECT_FALSE(QFile::exists(target + ".new"));
    EXPECT_FALSE(QFile::exists(target + ".old"));
    QDir(target + ".update").removeRecursively();
    // With the blocking directory removed, a start finds no record and leaves the old build in
    // place.
    EXPECT_EQ(Updater::checkAtStart(target).outcome, Outcome::Nothing);
    EXPECT_EQ(readAll(target), "old build");
}

TEST(Updater, APackageManagedInstallIsRecognisedByItsPackageFileList)
{
    QTemporaryDir dir;
    const QString exe = dir.filePath("usr-bin-quorbex-trader");
    writeAll(exe, "build");
    const QString info = dir.filePath("dpkg-info");
    ASSERT_TRUE(QDir().mkpath(info));
    // With no list file in the info directory, the executable is not package-managed.
    EXPECT_FALSE(Updater::isPackageManaged(exe, info));
    writeAll(info + "/quorbex-trader.list", "/.\n/usr\n/usr/share/doc/quorbex-trader/copyright\n");
    // A list that names other paths but not the executable is not enough; only a line equal to its
    // path counts.
    EXPECT_FALSE(Updater::isPackageManaged(exe, info));
    writeAll(info + "/quorbex-trader.list", "/.\n" + exe.toUtf8() + "\n");
    EXPECT_TRUE(Updater::isPackageManaged(exe, info));
}
