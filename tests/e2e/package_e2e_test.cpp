/*
 * Builds the Debian package with the project's packaging script into a temporary directory and
 * checks the result end to end. It checks the control fields and dependencies that dpkg-deb
 * reports, and the exact file list under /usr. It checks that the unpacked binary runs and that
 * its desktop entry and metainfo pass the desktop validators. Last, the detached signature and the
 * JSON manifest beside the package must verify with the signing key the script wrote. A small
 * helper runs each external tool and returns its exit code and trimmed standard output.
 */
#include "TestSupport.h"

#include <shell/AppIdentity.h>
#include <shell/UpdatePackage.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qb;

namespace {

// Outcome of one external command. The code stays -1 when the process timed out or crashed, so a
// failed run never equals a successful exit of 0.
struct Ran
{
    int code = -1;
    QString out;
};

// Runs a program to completion and captures only stdout; stderr is forwarded to the test's own, so
// tool diagnostics still reach the log. The 280 s limit is long enough for a whole packaging run.
Ran run(const QString &program, const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    if (!p.waitForFinished(280000))
        return {};
    // A crash is not a NormalExit and is reported as -1 instead of whatever exit code the process
    // holds.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()).trimmed()};
}

// Whole file contents, or an empty array when the file cannot be opened, so later JSON and
// signature checks fail instead of throwing.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(PackageE2E, TheDebianPackageInstallsTheTerminalAndIsSignedForWhatItIs)
{
    QTemporaryDir out;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // This test's own build is packaged, so nothing is compiled twice.
    env.insert("QUORBEX_BUILD_DIR", QStringLiteral(QUORBEX_BINARY_DIR));
    env.insert("QUORBEX_PACKAGE_DIR", out.path());
    env.insert("QUORBEX_SIGNING_KEY", out.filePath("signing-key.json"));
    const Ran built = run(QStringLiteral(QUORBEX_SOURCE_DIR "/scripts/package"), {}, env);
    ASSERT_EQ(built.code, 0);
    // The last line the script prints is taken as the path of the built package.
    const QString deb = built.out.split('\n').last();
    // dpkg's native architecture, such as amd64. It names the file and must match the control
    // field.
    const QString arch = run("dpkg", {"--print-architecture"}).out;
    EXPECT_EQ(deb, out.filePath(QStringLiteral("quorbex-trader_%1_%2.deb").arg(identity::kVersion, arch)));

    // Control fields.
    const auto field = [&](const char *name) { return run("dpkg-deb", {"-f", deb, name}).out; };
    EXPECT_EQ(field("Package"), "quorbex-trader");
    EXPECT_EQ(field("Version"), identity::kVersion);
    EXPECT_EQ(field("Architecture"), arch);
    EXPECT_TRUE(field("Maintainer").contains('@'));
    // Installed-Size is counted in KiB, so this asks for more than about 1 MB installed.
    EXPECT_GT(field("Installed-Size").toInt(), 1000);
    const QString depends = field("Depends");
    // Versioned dependencies are matched only up to "(>=", so their minimum versions can change
    // without breaking the test.
    for (const char *needed : {"libc6 (>=", "libqt6core6 (>=", "libqt6widgets6 (>=", "libqt6network6 (>=", "libqt6websockets6",
                               "libsodium23", "libqt6keychain1", "libqcoro6core0", "qt6-qpa-plugins", "libqt6sql6-sqlite"})
        EXPECT_TRUE(depends.contains(QString::fromLatin1(needed))) << needed << " missing from " << depends.toStdString();

    // The files, and nothing outside /usr.
    const QString appId = QStringLiteral("com.quorbex.trader");
    QStringList files;
    QProcess list;
    // Lists the package's data archive through a shell pipe. Directory entries end in '/' and are
    // skipped below, so only files are compared.
    list.start("sh", {"-c", QStringLiteral("dpkg-deb --fsys-tarfile '%1' | tar -t").arg(deb)});
    ASSERT_TRUE(list.waitForFinished(60000));
    for (const QString &line : QString::fromUtf8(list.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        if (!line.endsWith('/'))
            files << line.mid(1); // "./usr/…" → "/usr/…"
    QStringList expected = {"/usr/bin/quorbex-trader",
                            "/usr/share/applications/" + appId + ".desktop",
                            "/usr/share/metainfo/" + appId + ".metainfo.xml",
                            "/usr/share/doc/quorbex-trader/copyright",
                            "/usr/share/icons/hicolor/scalable/apps/" + appId + ".svg"};
    // One PNG per hicolor size; for example, size 48 gives
    // /usr/share/icons/hicolor/48x48/apps/<app id>.png.
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        expected << QStringLiteral("/usr/share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(appId);
    // Both lists are sorted because tar order is not fixed. Exact equality also fails on any extra
    // file, such as one outside /usr.
    files.sort();
    expected.sort();
    EXPECT_EQ(files, expected);

    // Unpacked, it starts; its desktop entry and metainfo pass the desktop's own checks.
    QTemporaryDir root;
    // dpkg -x unpacks without installing, so no root is needed and the system's package state is
    // untouched.
    ASSERT_EQ(run("dpkg", {"-x", deb, root.path()}).code, 0);
    const Ran version = run(root.filePath("usr/bin/quorbex-trader"), {"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, QStringLiteral("Quorbex Trader %1").arg(identity::kVersion));
    EXPECT_EQ(run("desktop-file-validate", {root.filePath("usr/share/applications/" + appId + ".desktop")}).code, 0);
    EXPECT_EQ(run("appstreamcli", {"validate", "--no-net", root.filePath("usr/share/metainfo/" + appId + ".metainfo.xml")}).code, 0);

    // The signature holds for the package with the signing key, and the manifest entry binds it to
    // this version, the package manager's platform key and the file's name.
    const QJsonObject keyFile = QJsonDocument::fromJson(fileBytes(out.filePath("signing-key.json"))).object();
    // In the generated key file, key_id is hex and public_key is base64.
    const update::PublicKey key{QByteArray::fromHex(keyFile.value("key_id").toString().toLatin1()),
                                QByteArray::fromBase64(keyFile.value("public_key").toString().toLatin1())};
    const QByteArray packageBytes = fileBytes(deb);
    // verify returns an empty string on success and error text otherwise.
    EXPECT_EQ(update::verify(key, fileBytes(deb + ".minisig"), packageBytes), "");
    // The manifest entry is looked up under the current platform key with a "-deb" suffix.
    const QString platform = update::currentPlatformKey() + "-deb";
    const auto manifest = update::parseManifest(fileBytes(deb + ".json"), platform);
    ASSERT_TRUE(std::holds_alternative<update::Manifest>(manifest)) << std::get<QString>(manifest).toStdString();
    EXPECT_EQ(std::get<update::Manifest>(manifest).version, identity::kVersion);
    // With 1.0.0 given as the running version, the entry must bind to this key, platform and file.
    EXPECT_EQ(update::checkBinding(key, std::get<update::Manifest>(manifest), platform, "1.0.0"), "");
    // The manifest's own signature field must verify the package bytes too, not only the .minisig
    // file.
    EXPECT_EQ(update::verify(key, std::get<update::Manifest>(manifest).signature.toUtf8(), packageBytes), "");
}
