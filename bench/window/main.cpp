// How long the window's thread leaves the window unanswered during "Carica
// Letture" of a year (1,051,200 readings in twelve files), against the
// command's duration. A second thread pings the window's thread every 2 ms
// (a call queued to its event loop, as a window manager's ping is answered by
// it); the longest wait for an answer is the freeze. Baseline in the same
// run: the same import run on the window's thread, as the window once did.
// Offscreen platform, no X server: the ping stands in for _NET_WM_PING.
#include "../support/SilentPrompts.h"
#include "CabinetLoad.h"
#include "DemoLogs.h"
#include "FMain.h"
#include "FMainTestSurface.h"
#include "FileListing.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

struct ChosenFile : gl::bench::SilentPrompts {
    QString file;
    std::optional<QString> openFile(const gl::FileDialogRequest &) override { return file; }
};

// Pings the window's thread while it lives; `longest()` is the longest time
// a ping waited for its answer, in seconds.
class Pinger {
public:
    Pinger()
    {
        clock_.start();
        thread_ = std::thread([this] {
            while (!stop_) {
                const qint64 sent = clock_.nsecsElapsed();
                QMetaObject::invokeMethod(
                    &receiver_, [this, sent] { longest_ = std::max(longest_, clock_.nsecsElapsed() - sent); });
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~Pinger()
    {
        stop_ = true;
        thread_.join();
    }
    // The answers still queued are taken first.
    double longest()
    {
        QCoreApplication::processEvents();
        return double(longest_) / 1e9;
    }

private:
    QObject receiver_; // of the window's thread
    QElapsedTimer clock_;
    qint64 longest_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Events run for `seconds`: work the command left for later is measured too.
void settle(double seconds)
{
    QElapsedTimer t;
    t.start();
    while (t.nsecsElapsed() < qint64(seconds * 1e9)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                    : QCoreApplication::applicationDirPath() + QStringLiteral("/bench_window_data");
    if (gl::devicelog::listLogFiles(folder).size() != 12) {
        std::printf("writing a year in 12 files into %s\n", qPrintable(folder));
        std::fflush(stdout);
        gl::devicelog::writeDemoLogs(folder, {QDate(2023, 1, 1), 365, 12, 30});
    }
    ChosenFile prompts;
    prompts.file = QDir(folder).filePath(QStringLiteral("logdb1.db"));
    gl::installPrompts(&prompts);
    QTemporaryDir dir; // the reference database the window opens
    gl::devicelog::writeDemoReferenceDb(dir.filePath(QStringLiteral("Glacelog.db")));
    QDir::setCurrent(dir.path());
    TFRM_Main window;
    window.show();
    const TFRM_MainTestSurface w(window);
    settle(0.5);

    constexpr int kRuns = 3;
    std::vector<double> baseFreeze, baseTime, freeze, time;
    for (int run = 0; run < kRuns; ++run) {
        {
            gl::cabinet::Cabinet c;
            Pinger p;
            QElapsedTimer t;
            t.start();
            gl::cabinet::loadCabinet(c, folder);
            baseTime.push_back(double(t.nsecsElapsed()) / 1e9);
            settle(0.2);
            baseFreeze.push_back(p.longest());
        }
        {
            Pinger p;
            QElapsedTimer t;
            t.start();
            gl::guarded([&] { w.dxCaricaLettureClick(); });
            time.push_back(double(t.nsecsElapsed()) / 1e9);
            settle(2.0); // the "Episodi" refresh and whatever else the import left queued
            freeze.push_back(p.longest());
        }
        std::printf("run %d: on the window's thread %.3f s, frozen %.3f s | \"Carica Letture\" %.3f s, frozen %.3f s, "
                    "%d readings\n",
                    run + 1, baseTime.back(), baseFreeze.back(), time.back(), freeze.back(), w.cdsLog()->recordCount());
        std::fflush(stdout);
    }
    const double baseR = median(baseFreeze) / median(baseTime), r = median(freeze) / median(time);
    std::printf("baseline, the import on the window's thread: %.3f s, longest unanswered ping %.3f s, ratio %.3f "
                "(medians of %d)\n",
                median(baseTime), median(baseFreeze), baseR, kRuns);
    std::printf("\"Carica Letture\": %.3f s, longest unanswered ping %.3f s (medians of %d)\n", median(time),
                median(freeze), kRuns);
    std::printf("window: freeze %.3f (target 0.05)\n", r);
    return 0;
}
