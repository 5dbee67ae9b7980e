#include <client/app/Logging.h>

#include <QApplication>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Widget tests need a platform; never open real windows from a test run.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QByteArray dir = "/tmp/qb-test-runtime-" + QByteArray::number(qint64(getuid()));
        mkdir(dir.constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", dir);
    }
    qb::installRedactingMessageHandler();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
