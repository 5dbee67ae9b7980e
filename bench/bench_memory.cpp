// Resident memory of the whole terminal in one process: the main window logged in to
// quorbex-sim's demo account with the default workspace, its trade panel switched to four
// charts, and each chart scrolled back until it holds the candle cap (20,000 bars) or the
// server's whole history. Reports VmRSS and its peak; the target is under 200 MB.
#include <chartkit/model/ChartModel.h>
#include <chartkit/views/ChartWidget.h>
#include <client/app/AppContext.h>
#include <client/charts/CandleMarketData.h>
#include <client/charts/MultiChartPanel.h>
#include <client/charts/SingleChart.h>
#include <client/instance/ClientInstance.h>
#include <client/session/AuthStore.h>
#include <shell/Shell.h>
#include <shell/ShellWindow.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

using namespace qb;

namespace {

// Checks done first, so a condition that already holds returns true at once. Otherwise it
// processes events for up to 20 ms between checks and returns false once more than ms milliseconds
// pass without done becoming true.
bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

/// A field of /proc/self/status in MB.
double statusMb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // Matches the line that starts with the field name and converts its kB figure to MB. For
    // example, "VmRSS:  204800 kB" gives 200.0. Returns -1 when the file cannot be read or the
    // field is absent.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

int fail(const char *why)
{
    std::fprintf(stderr, "bench_memory: %s\n", why);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication is built, because the platform plugin is chosen at construction.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QProcess sim;
    // The sim's stderr passes through to this process, and its stdout stays readable for the ready
    // line.
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(QStringLiteral(QUORBEX_SIM_PATH), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data-dir"),
                                                 dir.filePath(QStringLiteral("sim"))});
    QByteArray line;
    // The result of waitFor is ignored here: a missing or unparsable line yields an empty object,
    // which the check below catches.
    waitFor([&] {
        line += sim.readAllStandardOutput();
        return line.contains('\n') || sim.state() == QProcess::NotRunning;
    }, 20000);
    const QJsonObject ready = QJsonDocument::fromJson(line.left(line.indexOf('\n'))).object();
    if (ready.isEmpty())
        return fail("quorbex-sim did not start");

    ShellOptions options;
    options.dataDir = dir.filePath(QStringLiteral("profile"));
    options.secretMode = SecretStore::Mode::Memory;
    options.config.centralUrl = ready.value(QStringLiteral("central_url")).toString();
    options.config.publicIpUrl = ready.value(QStringLiteral("public_ip_url")).toString();
    QString error;
    if (!options.config.addCaFile(ready.value(QStringLiteral("ca_file")).toString(), &error))
        return fail("no CA file");
    options.autoServer = ready.value(QStringLiteral("broker_server")).toString();
    options.autoLogin = ready.value(QStringLiteral("demo_login")).toVariant().toString();
    options.autoPassword = ready.value(QStringLiteral("demo_password")).toString();
    // Taken before the Shell exists, so the later figures show what the terminal adds on top of
    // the bare QApplication.
    const double baseline = statusMb("VmRSS:");

    Shell shell(options);
    if (!shell.start(&error))
        return fail("the terminal did not start");
    ShellWindow *main = shell.window(QStringLiteral("main"));
    AppContext &ctx = main->client().context();
    MultiChartPanel *panel = nullptr;
    // panel is assigned inside the condition. The wait ends only when login has finished and a
    // MultiChartPanel child exists, so panel is non-null afterwards.
    if (!waitFor([&] { return ctx.store<AuthStore>().isAuthed() && (panel = main->findChild<MultiChartPanel *>()); }, 30000))
        return fail("no logged-in trade panel");
    const double loggedIn = statusMb("VmRSS:");

    panel->setLayout(QStringLiteral("grid"));
    if (!waitFor([&] {
            // Every chart slot must exist and have data before paging starts.
            for (int p = 0; p < MultiChartPanel::kMaxCharts; ++p)
                if (!panel->chart(p) || !panel->chart(p)->hasData())
                    return false;
            return true;
        }, 30000))
        return fail("the four charts did not fill");

    // Each chart scrolled to its oldest bar until no more history comes (or the cap is reached).
    QElapsedTimer paging;
    paging.start();
    for (int p = 0; p < MultiChartPanel::kMaxCharts; ++p) {
        SingleChart *chart = panel->chart(p);
        chart::ChartModel &model = chart->chart()->model();
        // Starting at -1 means the first poll never matches the bar count, so each chart is
        // scrolled at least once.
        int last = -1;
        waitFor([&] {
            const int bars = model.timeScale().barCount();
            // Finished only when three things hold: the bar count has not changed since the last
            // poll, no history load is in flight, and the data source reports no more history.
            if (bars == last && !chart->candles().isLoadingHistoryData(chart->symbolCode(), chart->timeframe())
                && !chart->candles().hasMoreHistory(chart->symbolCode(), chart->timeframe()))
                return true;
            last = bars;
            // Otherwise the view moves back to the oldest bars, and the next poll checks whether
            // anything older arrived.
            model.timeScale().setVisibleLogicalRange({-0.5, 150});
            model.viewChanged();
            return false;
        }, 120000);
    }
    // Let repaints and deferred deletes settle before reading.
    waitFor([] { return false; }, 2000);

    std::printf("Resident memory of the terminal (whole process, offscreen)\n");
    std::printf("  before the shell started     %7.1f MB\n", baseline);
    std::printf("  logged in, default workspace %7.1f MB\n", loggedIn);
    for (int p = 0; p < MultiChartPanel::kMaxCharts; ++p) {
        SingleChart *chart = panel->chart(p);
        std::printf("  chart %d %-8s %s: %d bars\n", p, qPrintable(chart->symbolCode()), qPrintable(chart->timeframe()),
                    chart->chart()->model().timeScale().barCount());
    }
    std::printf("  paging took %lld ms\n", static_cast<long long>(paging.elapsed()));
    // VmHWM, read alongside, is the peak resident size since the process started.
    const double rss = statusMb("VmRSS:");
    std::printf("  four charts paged in         %7.1f MB (peak %.1f MB)  target < 200 MB: %s\n", rss, statusMb("VmHWM:"),
                rss < 200 ? "met" : "NOT met");
    // Only the sim is stopped explicitly; the shell and the application are torn down when main
    // returns.
    sim.terminate();
    sim.waitForFinished(5000);
    return 0;
}
