#include "SimProcess.h"
#include "TestSupport.h"

#include <client/app/LocalStorage.h>
#include <client/instance/AppUpdate.h>
#include <client/instance/ClientInstance.h>
#include <client/instance/RootView.h>
#include <client/instance/UpdateScreens.h>
#include <shell/Shell.h>
#include <shell/ShellWindow.h>
#include <shell/UpdatePackage.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace qb;

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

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
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUORBEX_TERMINAL_EXE), target));
    const QByteArray running = fileBytes(target);
    ASSERT_FALSE(running.isEmpty());
    const QString build = dir.filePath("build-9.9.9");
    const QByteArray newBuild = QStringLiteral("#!/bin/sh\necho started > '%1'\n").arg(marker).toUtf8();
    ASSERT_TRUE(writeFile(build, newBuild));
    ASSERT_TRUE(sim.admin("/admin/update/quorbex-trader-desk", {{"version", "9.9.9"}, {"notes", "Faster charts"}, {"package_file", build}}, "PUT"));
    ASSERT_TRUE(sim.admin("/admin/version-policy/quorbex-trader-desk",
                          {{"current_version", "9.9.9"}, {"min_supported_version", "1.0.0"}, {"forced_below", "1.0.0"}, {"changelog", "Faster charts"}},
                          "PUT"));

    ShellOptions options;
    ASSERT_TRUE(sim.terminalOptions(dir.filePath("profile"), false, &options, &error)) << error.toStdString();
    options.installTarget = target;
    Shell shell(options);
    ASSERT_TRUE(shell.start(&error)) << error.toStdString();
    ShellWindow *main = shell.window("main");
    RootView *root = main->client().rootView();
    ASSERT_NE(root, nullptr);
    AppUpdate &update = root->update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return update.uiState() == "available"; }, 15000)) << update.uiState().toStdString();
    auto *dialog = qobject_cast<OptionalUpdateModal *>(root->currentUpdateScreen());
    ASSERT_NE(dialog, nullptr);

    // A package changed on the server after it was signed: refused, nothing replaced, no restart.
    const QString served = QDir(sim.value("data_dir")).filePath("packages");
    const QStringList packages = QDir(served).entryList({"*9.9.9-" + update::currentPlatformKey() + "*"}, QDir::Files);
    ASSERT_FALSE(packages.isEmpty());
    const QString package = QDir(served).filePath(packages.first());
    QByteArray tampered = newBuild;
    tampered.replace("started", "hijackd");
    ASSERT_TRUE(writeFile(package, tampered));
    dialog->updateButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return update.uiState() == "error"; }, 15000)) << update.uiState().toStdString();
    EXPECT_TRUE(update.errorMessage().value_or("").contains("does not match")) << update.errorMessage().value_or("").toStdString();
    EXPECT_EQ(fileBytes(target), running);
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_EQ(root->currentUpdateScreen(), nullptr);

    // The package as signed: downloaded, verified, swapped in, flags written, restarted.
    ASSERT_TRUE(writeFile(package, newBuild));
    test::await(update.checkForUpdates());
    ASSERT_EQ(update.uiState(), "available");
    test::await(update.performUpdate());
    EXPECT_EQ(update.downloadProgress(), 100);
    EXPECT_EQ(fileBytes(target), newBuild);
    EXPECT_EQ(fileBytes(target + ".old"), running); // kept until the new version starts
    LocalStorage *storage = main->client().context().storage();
    EXPECT_EQ(storage->value(AppUpdate::kPendingKey), std::optional<QString>("true"));
    EXPECT_EQ(storage->value(AppUpdate::kVersionKey), std::optional<QString>("9.9.9"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker); }, 10000)) << "the new build was not started";
}
