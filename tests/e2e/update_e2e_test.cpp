/*
 * End-to-end tests of the terminal's self-update. Each test starts a simulated services process,
 * publishes a build through its admin endpoints, and starts a Shell whose install target is a
 * copied executable in a temporary folder. It then drives AppUpdate until uiState reaches
 * "available", "error" or "updating". The tests check what replaced the install target, which
 * files sit beside it, which storage flags were written, the error text, and whether the published
 * script ran, shown by the marker file it writes. InstalledTerminal bundles that setup for the
 * later tests, and publish, offer, manifestEntry and servedFile wrap the admin and manifest
 * requests.
 */
#include "SimProcess.h"
#include "TestSupport.h"

#include <client/app/LocalStorage.h>
#include <client/app/NotificationService.h>
#include <client/instance/AppUpdate.h>
#include <client/instance/ClientInstance.h>
#include <client/instance/RootView.h>
#include <client/instance/UpdateScreens.h>
#include <shell/Shell.h>
#include <shell/ShellWindow.h>
#include <shell/UpdatePackage.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QUrl>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace qb;

namespace {

// Returns the whole file, or an empty array when it cannot be opened, so a missing file compares
// unequal to any non-empty expected content.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncates before writing so shorter content fully replaces longer content; reports success only
// when every byte was written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

// Runs a tampered package and then the genuine one in the same session, so the tampered attempt
// must leave the target, the marker and the update screen clean for the later success to mean
// anything.
TEST(UpdateE2E, ASignedPackageReplacesTheInstalledFileAndRestartsItATamperedOneIsRefused)
{
    test::SimProcess sim;
    QString error;
    ASSERT_TRUE(sim.start(&error)) << error.toStdString();
    QTemporaryDir dir;
    // The installed terminal is a copy of this build in a temporary folder; the published build is
    // a small program that, started by the restart, leaves a mark.
    const QString target = dir.filePath("quorbex-trader");
    const QString marker = dir.filePath("restarted");
    // The copy is what the updater replaces; its bytes are kept in running to tell later whether a
    // swap happened.
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUORBEX_TERMINAL_EXE), target));
    const QByteArray running = fileBytes(target);
    ASSERT_FALSE(running.isEmpty());
    const QString build = dir.filePath("build-9.9.9");
    // The new build is a shell script whose only effect is creating the marker, so the marker's
    // existence proves the restart launched the replacement.
    const QByteArray newBuild = QStringLiteral("#!/bin/sh\necho started > '%1'\n").arg(marker).toUtf8();
    ASSERT_TRUE(writeFile(build, newBuild));
    ASSERT_TRUE(sim.admin("/admin/update/quorbex-trader-desk", {{"version", "9.9.9"}, {"notes", "Faster charts"}, {"package_file", build}}, "PUT"));
    // forced_below stays at 1.0.0 while 9.9.9 is current, and the test expects the optional
    // dialog, OptionalUpdateModal, to be the screen shown.
    ASSERT_TRUE(sim.admin("/admin/version-policy/quorbex-trader-desk",
                          {{"current_version", "9.9.9"}, {"min_supported_version", "1.0.0"}, {"forced_below", "1.0.0"}, {"changelog", "Faster charts"}},
                          "PUT"));

    ShellOptions options;
    ASSERT_TRUE(sim.terminalOptions(dir.filePath("profile"), false, &options, &error)) << error.toStdString();
    // installTarget points the updater at the copy instead of the executable the test runs from.
    options.installTarget = target;
    Shell shell(options);
    ASSERT_TRUE(shell.start(&error)) << error.toStdString();
    ShellWindow *main = shell.window("main");
    RootView *root = main->client().rootView();
    ASSERT_NE(root, nullptr);
    AppUpdate &update = root->update();
    // The shell checks for updates on its own after start; waiting up to 15 seconds for
    // "available" is what makes the modal exist below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return update.uiState() == "available"; }, 15000)) << update.uiState().toStdString();
    auto *dialog = qobject_cast<OptionalUpdateModal *>(root->currentUpdateScreen());
    ASSERT_NE(dialog, nullptr);

    // A package changed on the server after it was signed: refused, nothing replaced, no restart.
    const QString served = QDir(sim.value("data_dir")).filePath("packages");
    // The served archive is found by its version and platform suffix, so the file changed is the
    // one this platform downloads.
    const QStringList packages = QDir(served).entryList({"*9.9.9-" + update::currentPlatformKey() + ".tar.gz"}, QDir::Files);
    ASSERT_FALSE(packages.isEmpty());
    const QString package = QDir(served).filePath(packages.first());
    QByteArray tampered = newBuild;
    // Both words are seven letters, so the tampered package keeps the original length and the
    // refusal cannot rest on a size difference.
    tampered.replace("started", "hijackd");
    ASSERT_TRUE(writeFile(package, tampered));
    dialog->updateButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return update.uiState() == "error"; }, 15000)) << update.uiState().toStdString();
    EXPECT_TRUE(update.errorMessage().value_or("").contains("does not match")) << update.errorMessage().value_or("").toStdString();
    // Equal to running means neither a swap nor a rollback left other bytes in the target.
    EXPECT_EQ(fileBytes(target), running);
    EXPECT_FALSE(QFile::exists(marker));
    // After the failure the update screen is dismissed rather than left covering the window.
    EXPECT_EQ(root->currentUpdateScreen(), nullptr);

    // The package as signed: downloaded, verified, swapped in, flags written, restarted.
    ASSERT_TRUE(writeFile(package, newBuild));
    // Restoring the package alone is not enough: a fresh check moves the flow from "error" back to
    // "available" before performUpdate can run.
    test::await(update.checkForUpdates());
    ASSERT_EQ(update.uiState(), "available");
    // performUpdate is awaited directly instead of through the dialog button, so the checks below
    // run once download, verification and swap have completed.
    test::await(update.performUpdate());
    EXPECT_EQ(update.downloadProgress(), 100);
    EXPECT_EQ(fileBytes(target), newBuild);
    EXPECT_EQ(fileBytes(target + ".old"), running); // kept until the new version starts
    LocalStorage *storage = main->client().context().storage();
    // Both keys hold strings; the failed-restart test below expects the pending key absent
    // instead.
    EXPECT_EQ(storage->value(AppUpdate::kPendingKey), std::optional<QString>("true"));
    EXPECT_EQ(storage->value(AppUpdate::kVersionKey), std::optional<QString>("9.9.9"));
    // The marker shows the restart ran the new bytes now in the target.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker); }, 10000)) << "the new build was not started";
}

namespace {

// Replaces what the services publish for the desk; callers pass version and package_file, and may
// add platform and signature to override the generated entry.
bool publish(const test::SimProcess &sim, const QJsonObject &update)
{
    return sim.admin("/admin/update/quorbex-trader-desk", update, "PUT");
}

// Same policy shape as the first test, without a changelog.
bool offer(const test::SimProcess &sim, const QString &version)
{
    return sim.admin("/admin/version-policy/quorbex-trader-desk",
                     {{"current_version", version}, {"min_supported_version", "1.0.0"}, {"forced_below", "1.0.0"}}, "PUT");
}

/// The manifest's entry for `platform` as the services publish it now.
QJsonObject manifestEntry(const test::SimProcess &sim, const QString &platform)
{
    // Any missing key along the way yields an empty object, which callers check with isEmpty.
    return sim.json("/api/version/quorbex-trader-desk/latest.json").value("platforms").toObject().value(platform).toObject();
}

/// Where the services keep the package an entry points to.
QString servedFile(const test::SimProcess &sim, const QJsonObject &entry)
{
    // Only the file name of the entry's URL is used, looked up under packages in the services'
    // data directory.
    return QDir(sim.value("data_dir")).filePath("packages/" + QUrl(entry.value("url").toString()).fileName());
}

/// This build installed in a temporary folder, started against the services, its optional
/// update dialog up.
struct InstalledTerminal
{
    // Steps use EXPECT, so a failed step is recorded and construction carries on to the wait at
    // the end.
    InstalledTerminal(const test::SimProcess &sim, const QString &folder, const std::function<void(ShellOptions &)> &adjust = {})
        : target(QDir(folder).filePath("quorbex-trader"))
    {
        QString error;
        EXPECT_TRUE(QFile::copy(QStringLiteral(QUORBEX_TERMINAL_EXE), target));
        running = fileBytes(target);
        ShellOptions options;
        EXPECT_TRUE(sim.terminalOptions(QDir(folder).filePath("profile"), false, &options, &error)) << error.toStdString();
        options.installTarget = target;
        // adjust runs after installTarget is set and before the Shell is built, so a test can
        // change any option the shell starts with.
        if (adjust)
            adjust(options);
        shell = std::make_unique<Shell>(options);
        EXPECT_TRUE(shell->start(&error)) << error.toStdString();
        root = shell->window("main")->client().rootView();
        // Every posted notification is collected in shown, letting a test count what the user was
        // told.
        QObject::connect(&shell->window("main")->client().context().notifications(), &NotificationService::notificationPosted,
                         [this](const Notification &n) { shown << n; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return update().uiState() == "available"; }, 15000)) << update().uiState().toStdString();
    }
    AppUpdate &update() const { return root->update(); }
    /// Presses "Actualizar ahora" and waits for the flow to end in `state`.
    bool install(const char *state)
    {
        // Returns false without clicking when no optional dialog is up, as after an error until a
        // new check has been awaited.
        auto *dialog = qobject_cast<OptionalUpdateModal *>(root->currentUpdateScreen());
        if (!dialog)
            return false;
        dialog->updateButton()->click();
        // The poll ends as soon as the state matches, or returns false after 15 seconds.
        return QTest::qWaitFor([&] { return update().uiState() == QLatin1String(state); }, 15000);
    }
    /// Nothing was put in place of the running build, and nothing is left beside it.
    void expectUntouched() const
    {
        EXPECT_EQ(fileBytes(target), running);
        // Any of these suffix files would show a swap begun or left behind; the first test shows
        // .old remains after a successful swap.
        for (const char *beside : {".old", ".new", ".update"})
            EXPECT_FALSE(QFile::exists(target + beside)) << beside;
    }

    QString target;
    QByteArray running;
    std::unique_ptr<Shell> shell;
    RootView *root = nullptr;
    QList<Notification> shown;
};

} // namespace

TEST(UpdateE2E, AnOlderSignedBuildOfferedAsNewerAndAnotherPlatformsBuildAreRefused)
{
    test::SimProcess sim;
    QString error;
    ASSERT_TRUE(sim.start(&error)) << error.toStdString();
    QTemporaryDir dir;
    const QString platform = update::currentPlatformKey();
    const QString marker = dir.filePath("restarted");
    const QString build = dir.filePath("build");
    ASSERT_TRUE(writeFile(build, QStringLiteral("#!/bin/sh\necho started > '%1'\n").arg(marker).toUtf8()));

    // A genuine 1.0.4, signed for what it is; then a compromised manifest serves it as 9.9.9.
    ASSERT_TRUE(publish(sim, {{"version", "1.0.4"}, {"package_file", build}}));
    // This entry's signature is genuine but bound to 1.0.4; it is reused below.
    const QJsonObject old = manifestEntry(sim, platform);
    ASSERT_FALSE(old.isEmpty());
    // Publishing the same package with the old signature and an explicit platform makes the
    // manifest claim 9.9.9 for bytes signed as 1.0.4.
    ASSERT_TRUE(publish(sim, {{"version", "9.9.9"}, {"package_file", servedFile(sim, old)}, {"platform", platform},
                              {"signature", old.value("signature")}}));
    ASSERT_TRUE(offer(sim, "9.9.9"));
    InstalledTerminal terminal(sim, dir.path());
    ASSERT_TRUE(terminal.install("error")) << terminal.update().uiState().toStdString();
    EXPECT_TRUE(terminal.update().errorMessage().value_or("").contains("signed for version 1.0.4, not 9.9.9"))
        << terminal.update().errorMessage().value_or("").toStdString();
    terminal.expectUntouched();

    // Another platform's genuine 9.9.9 under this platform's entry.
    ASSERT_TRUE(publish(sim, {{"version", "9.9.9"}, {"package_file", build}}));
    // Picks a platform other than the current one: darwin-aarch64, unless that is this platform.
    const QString other = platform == "darwin-aarch64" ? "windows-x86_64" : "darwin-aarch64";
    const QJsonObject foreign = manifestEntry(sim, other);
    ASSERT_FALSE(foreign.isEmpty());
    ASSERT_TRUE(publish(sim, {{"version", "9.9.9"}, {"package_file", servedFile(sim, foreign)}, {"platform", platform},
                              {"signature", foreign.value("signature")}}));
    // Awaiting a new check brings the dialog back after the previous error, which install needs.
    test::await(terminal.update().checkForUpdates());
    ASSERT_TRUE(terminal.install("error"));
    EXPECT_TRUE(terminal.update().errorMessage().value_or("").contains(QStringLiteral("signed for %1, not %2").arg(other, platform)))
        << terminal.update().errorMessage().value_or("").toStdString();
    terminal.expectUntouched();
    // Neither refused package was executed.
    EXPECT_FALSE(QFile::exists(marker));
}

TEST(UpdateE2E, AFailedRestartLeavesTheRunningTerminalUsableWithTheErrorShown)
{
    test::SimProcess sim;
    QString error;
    ASSERT_TRUE(sim.start(&error)) << error.toStdString();
    QTemporaryDir dir;
    // Signed as this platform's build, but an executable no machine runs (no architecture).
    QByteArray foreign("\x7f" "ELF\x02\x01\x01", 7);
    foreign.append(QByteArray(57, '\0'));
    const QString build = dir.filePath("build");
    ASSERT_TRUE(writeFile(build, foreign));
    ASSERT_TRUE(publish(sim, {{"version", "9.9.9"}, {"package_file", build}}));
    ASSERT_TRUE(offer(sim, "9.9.9"));
    InstalledTerminal terminal(sim, dir.path());

    ASSERT_TRUE(terminal.install("error")) << terminal.update().uiState().toStdString();
    const QString message = terminal.update().errorMessage().value_or("");
    // The message carries both the updater's wording and the system's reason for the failed
    // launch.
    EXPECT_TRUE(message.contains("could not be started") && message.contains("Exec format error")) << message.toStdString();
    // The overlay is gone, the window takes input again, and the reason is on screen.
    EXPECT_EQ(terminal.root->currentUpdateScreen(), nullptr);
    // An enabled routed view shows the overlay no longer blocks input.
    EXPECT_TRUE(terminal.root->routedView()->isEnabled());
    // Exactly one notification: the failure is reported once.
    ASSERT_EQ(terminal.shown.size(), 1);
    EXPECT_EQ(terminal.shown.first().severity, "error");
    EXPECT_EQ(terminal.shown.first().detail, message);
    // The running version is back in place, and the next start claims no update.
    terminal.expectUntouched();
    LocalStorage *storage = terminal.shell->window("main")->client().context().storage();
    // With no pending flag, the next start does not treat the old build as freshly updated.
    EXPECT_FALSE(storage->value(AppUpdate::kPendingKey).has_value());
}

TEST(UpdateE2E, APackageManagedInstallHandsTheVerifiedPackageToThePackageManager)
{
    test::SimProcess sim;
    QString error;
    ASSERT_TRUE(sim.start(&error)) << error.toStdString();
    QTemporaryDir dir;
    const QString package = dir.filePath("package.deb");
    // The bytes only need to be recognisable when compared; the updater hands the file over
    // instead of placing it itself.
    const QByteArray packageBytes = "!<arch>\ndebian-binary   a Debian package of 9.9.9\n";
    ASSERT_TRUE(writeFile(package, packageBytes));
    ASSERT_TRUE(publish(sim, {{"version", "9.9.9"}, {"package_file", package}}));
    ASSERT_TRUE(offer(sim, "9.9.9"));
    // A stand-in package manager: refuses while told to (the administrator prompt was
    // cancelled), else takes the package and puts the new version in place, as dpkg would.
    const QString target = dir.filePath("quorbex-trader");
    const QString marker = dir.filePath("restarted");
    const QString installer = dir.filePath("install-package");
    // The script exits 126 while the refuse file exists; otherwise it copies its first argument to
    // handed.deb and writes a marker-creating script at the target path.
    ASSERT_TRUE(writeFile(installer, QStringLiteral("#!/bin/sh\n[ -f '%1/refuse' ] && exit 126\ncp \"$1\" '%1/handed.deb'\n"
                                                    "printf '#!/bin/sh\\necho started > %2\\n' > '%3'\n")
                                         .arg(dir.path(), marker, target)
                                         .toUtf8()));
    ASSERT_TRUE(writeFile(dir.filePath("refuse"), "yes"));
    InstalledTerminal terminal(sim, dir.path(), [&](ShellOptions &options) {
        // The script reads the package path as its first argument, so %1 in the command becomes
        // the verified package's path.
        options.packageInstaller = {"/bin/sh", installer, "%1"};
        options.updateDownloadDir = dir.filePath("downloads");
    });

    ASSERT_TRUE(terminal.install("error"));
    EXPECT_TRUE(terminal.update().errorMessage().value_or("").contains("the package manager did not install the update (exit 126)"))
        << terminal.update().errorMessage().value_or("").toStdString();
    // The kept file sits in updateDownloadDir, named by version and platform.
    const QString kept = dir.filePath("downloads/quorbex-trader-desk-9.9.9-linux-x86_64.deb");
    EXPECT_EQ(fileBytes(kept), packageBytes) << "the verified package is kept for the user";
    terminal.expectUntouched();

    // Removing the refuse file lets the next attempt succeed.
    QFile::remove(dir.filePath("refuse"));
    test::await(terminal.update().checkForUpdates());
    // This flow ends in "updating" rather than a swap, since the package manager replaces the
    // executable.
    ASSERT_TRUE(terminal.install("updating"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker); }, 15000)) << "the new version was not started";
    // The package manager received exactly the verified bytes.
    EXPECT_EQ(fileBytes(dir.filePath("handed.deb")), packageBytes);
    // The package manager replaced the executable; the updater wrote nothing beside it.
    for (const char *beside : {".old", ".new", ".update"})
        EXPECT_FALSE(QFile::exists(target + beside)) << beside;
}

TEST(UpdateE2E, APackageTheServerFailsToSendIsNeverInstalledAndSaysWhy)
{
    test::SimProcess sim;
    QString error;
    ASSERT_TRUE(sim.start(&error)) << error.toStdString();
    QTemporaryDir dir;
    const QString build = dir.filePath("build");
    ASSERT_TRUE(writeFile(build, QByteArray("#!/bin/sh\nexit 0\n")));
    ASSERT_TRUE(publish(sim, {{"version", "9.9.9"}, {"package_file", build}}));
    ASSERT_TRUE(offer(sim, "9.9.9"));
    InstalledTerminal terminal(sim, dir.path());
    // The manifest is read; the package itself answers with a server error.
    const QString package = QUrl(manifestEntry(sim, update::currentPlatformKey()).value("url").toString()).path();
    ASSERT_FALSE(package.isEmpty());
    // The fault is limited to count responses with status 500 and to the package's path.
    ASSERT_TRUE(sim.admin("/admin/faults/http", {{"count", 3}, {"status", 500}, {"path_prefix", package}}));
    ASSERT_TRUE(terminal.install("error")) << terminal.update().uiState().toStdString();
    const QString message = terminal.update().errorMessage().value_or("");
    // The message includes the HTTP reason text from the failed download.
    EXPECT_TRUE(message.contains("could not be downloaded") && message.contains("Internal Server Error")) << message.toStdString();
    terminal.expectUntouched();
}
