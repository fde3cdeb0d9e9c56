// bench_window: what the user feels at an X display while the window works.
// The benchmark starts an Xvfb of its own, runs the main window on it (xcb
// platform) and times three commands over a year of readings (1,051,200 in
// twelve files): "Carica Letture", "Export Excel" of the "Dati" grid and
// "Rapporto PDF". Meanwhile a client on its own X connection, in a thread of
// its own, sends the window the window manager's _NET_WM_PING every 2 ms and
// takes the answers the window's event loop sends to the root window; the
// freeze of a command is the longest any ping waited for its answer, from the
// click until the command and what it left queued are done (the events run
// for 2 s after the call returns). Baselines in the same run: the one-thread
// SQLite C-API scan of the same files for the import, a minimal
// libxlsxwriter program writing the same cells for the export.
//
//   bench_window [DATA_FOLDER]   (default: bench_window_data beside the binary;
//                                 the files are written on the first run and reused)
#include "../support/MinimalXlsx.h"
#include "../support/SilentPrompts.h"
#include "../support/SqliteScan.h"
#include "DatiPage.h"
#include "DemoLogs.h"
#include "FMain.h"
#include "FMainTestSurface.h"
#include "FileListing.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <X11/Xlib.h>
// Xlib's macros collide with Qt's and the program's names.
#undef None
#undef Bool
#undef Status
#undef Always

namespace {

constexpr int kRuns = 3;
constexpr int kReadings = 1051200;

// An Xvfb of the benchmark's own, stopped with it: by the destructor, or by
// the kernel when the benchmark dies first.
class OwnXvfb {
public:
    ~OwnXvfb() { stop(); }

    // Starts the server on a free display; false (and why in `error`) when it could not.
    bool start()
    {
        int fds[2];
        if (pipe(fds) != 0) return fail(QStringLiteral("pipe: %1").arg(QString::fromLocal8Bit(strerror(errno))));
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ < 0) return fail(QStringLiteral("fork: %1").arg(QString::fromLocal8Bit(strerror(errno))));
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(1); // the benchmark ended before the line above
            close(fds[0]);
            const int quiet = open("/dev/null", O_WRONLY);
            if (quiet >= 0) {
                dup2(quiet, STDOUT_FILENO);
                dup2(quiet, STDERR_FILENO);
            }
            const QByteArray fd = QByteArray::number(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
                   static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // Xvfb writes its display number once it accepts connections.
        QByteArray number;
        bool ended = false;
        QElapsedTimer t;
        t.start();
        while (!number.endsWith('\n') && t.elapsed() < 20000) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buf[32];
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) { // the server ended: its status says why
                ended = true;
                break;
            }
            number.append(buf, int(n));
        }
        close(fds[0]);
        if (!number.endsWith('\n')) {
            int status = 0;
            if (ended && waitpid(pid_, &status, 0) == pid_) pid_ = -1;
            return fail(!ended ? QStringLiteral("Xvfb gave no display within 20 s")
                        : WIFEXITED(status) && WEXITSTATUS(status) == 127
                            ? QStringLiteral("Xvfb is not installed (scripts/install-deps installs it)")
                            : QStringLiteral("Xvfb ended at start-up (status %1)").arg(status));
        }
        display = ":" + number.trimmed();
        return true;
    }

    void stop()
    {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        for (int i = 0; i < 50; ++i) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            usleep(100000);
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    QByteArray display;
    QString error;

private:
    bool fail(const QString &why)
    {
        error = why;
        stop();
        return false;
    }

    pid_t pid_ = -1;
};

// A client on its own X connection that pings `window` every 2 ms the way a
// window manager does (_NET_WM_PING in WM_PROTOCOLS) and takes the answers,
// which the window's event loop sends to the root window.
class Pinger {
public:
    // `tag` tells this client's pings from those of an earlier one still
    // queued at the window.
    Pinger(const QByteArray &display, unsigned long window, long tag) : window_(window), tag_(tag)
    {
        d_ = XOpenDisplay(display.constData());
        if (!d_) return;
        root_ = DefaultRootWindow(d_);
        // The window answers to the root window's StructureNotify and
        // SubstructureRedirect listeners; the latter is the window manager's
        // alone, and SubstructureNotify is not sent the answer.
        XSelectInput(d_, root_, StructureNotifyMask);
        protocols_ = XInternAtom(d_, "WM_PROTOCOLS", False);
        ping_ = XInternAtom(d_, "_NET_WM_PING", False);
        XSync(d_, False);
        clock_.start();
        thread_ = std::thread([this] { run(); });
    }
    ~Pinger()
    {
        stop();
        if (d_) XCloseDisplay(d_);
    }
    bool connected() const { return d_ != nullptr; }
    int answered() const { return answered_; }
    int sent() const { return sent_; }

    // Seconds on the client's clock, the one `Wait::sentAt` is read on.
    double now() const { return double(clock_.nsecsElapsed()) / 1e9; }

    struct Wait {
        double seconds = 0; // the longest wait for an answer
        double sentAt = 0;  // when that ping was sent, on the client's clock
    };
    // Stops pinging and returns the longest wait for an answer; a ping still
    // unanswered counts up to now. The answers already sent are taken first
    // (the events run briefly).
    Wait finish()
    {
        sending_ = false;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 50) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        stop();
        const qint64 end = clock_.nsecsElapsed();
        qint64 longest = longest_, sentAt = longestSentAt_;
        for (size_t i = 0; i < sentAt_.size(); ++i)
            if (!answeredAt_[i] && end - sentAt_[i] > longest) longest = end - sentAt_[i], sentAt = sentAt_[i];
        return {double(longest) / 1e9, double(sentAt) / 1e9};
    }

private:
    void stop()
    {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

    void send()
    {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window_;
        e.xclient.message_type = protocols_;
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(ping_);
        e.xclient.data.l[1] = long(sentAt_.size()); // the sequence number stands in for the timestamp
        e.xclient.data.l[2] = long(window_);
        e.xclient.data.l[3] = tag_;
        sentAt_.push_back(clock_.nsecsElapsed());
        answeredAt_.push_back(false);
        XSendEvent(d_, window_, False, NoEventMask, &e);
        XFlush(d_);
        sent_ = int(sentAt_.size());
    }

    void run()
    {
        constexpr qint64 kEvery = 2'000'000; // ns
        qint64 next = clock_.nsecsElapsed();
        while (!stop_) {
            if (sending_ && clock_.nsecsElapsed() >= next) {
                send();
                next = clock_.nsecsElapsed() + kEvery;
            }
            while (XPending(d_)) {
                XEvent e;
                XNextEvent(d_, &e);
                const XClientMessageEvent &m = e.xclient;
                if (e.type != ClientMessage || m.message_type != protocols_ || m.format != 32 ||
                    Atom(m.data.l[0]) != ping_ || m.data.l[3] != tag_)
                    continue;
                const size_t seq = size_t(m.data.l[1]);
                if (seq >= sentAt_.size() || answeredAt_[seq]) continue;
                answeredAt_[seq] = true;
                if (const qint64 w = clock_.nsecsElapsed() - sentAt_[seq]; w > longest_)
                    longest_ = w, longestSentAt_ = sentAt_[seq];
                ++answered_;
            }
            const qint64 wait = std::clamp<qint64>(next - clock_.nsecsElapsed(), 0, kEvery);
            const timespec ts{0, long(wait)};
            pollfd p{ConnectionNumber(d_), POLLIN, 0};
            ppoll(&p, 1, &ts, nullptr);
        }
    }

    Display *d_ = nullptr;
    unsigned long root_ = 0, window_;
    Atom protocols_ = 0, ping_ = 0;
    const long tag_;
    QElapsedTimer clock_;
    std::vector<qint64> sentAt_; // of the pinging thread until it is stopped
    std::vector<bool> answeredAt_;
    qint64 longest_ = 0, longestSentAt_ = 0;
    std::atomic<int> sent_{0}, answered_{0};
    std::atomic<bool> sending_{true}, stop_{false};
    std::thread thread_;
};

// The dialogs of the three commands, answered: the first log file, the
// export's and the report's targets, the proposed report scope, a reviewer.
struct BenchPrompts : gl::bench::SilentPrompts {
    QString logFile, xlsx, pdf;
    std::optional<QString> openFile(const gl::FileDialogRequest &) override { return logFile; }
    std::optional<QString> saveFile(const gl::FileDialogRequest &req) override
    {
        return req.defaultExt == QLatin1String("pdf") ? pdf : xlsx;
    }
    std::optional<int> choice(const QString &, const QString &, const QStringList &, int current) override
    {
        return current;
    }
    std::optional<QString> inputText(const QString &, const QString &, const QString &, bool) override
    {
        return QStringLiteral("Bench");
    }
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

double seconds(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e9; }

struct Command {
    const char *name;
    std::vector<double> time, freeze;
    double ratio() const { return median(freeze) / median(time); }
};

struct Failure {
    QString why;
};

[[noreturn]] void failed(const QString &why) { throw Failure{why}; }

int bench(int argc, char **argv, const OwnXvfb &xvfb)
{
    qputenv("DISPLAY", xvfb.display);
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    std::printf("Xvfb on %s, 1600x1000\n", xvfb.display.constData());

    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                    : QCoreApplication::applicationDirPath() + QStringLiteral("/bench_window_data");
    if (gl::devicelog::listLogFiles(folder).size() != 12) {
        std::printf("writing a year in 12 files into %s\n", qPrintable(folder));
        std::fflush(stdout);
        gl::devicelog::writeDemoLogs(folder, {QDate(2023, 1, 1), 365, 12, 30});
    }
    QStringList paths;
    for (const QString &n : gl::devicelog::listLogFiles(folder)) paths << QDir(folder).filePath(n);

    QTemporaryDir dir; // the reference database the window opens, and the files written
    BenchPrompts prompts;
    prompts.logFile = QDir(folder).filePath(QStringLiteral("logdb1.db"));
    prompts.xlsx = dir.filePath(QStringLiteral("Dati.xlsx"));
    prompts.pdf = dir.filePath(QStringLiteral("Rapporto.pdf"));
    const QString baseXlsx = dir.filePath(QStringLiteral("base.xlsx"));
    gl::installPrompts(&prompts);
    gl::devicelog::writeDemoReferenceDb(dir.filePath(QStringLiteral("Glacelog.db")));
    QDir::setCurrent(dir.path());

    TFRM_Main window;
    window.show();
    const TFRM_MainTestSurface w(window);
    settle(1.0);
    const unsigned long xid = window.winId();

    long tag = 0;
    // Runs `command` from its click until its leftovers are done, pinged all along.
    const auto measure = [&](Command &c, const auto &command) {
        Pinger p(xvfb.display, xid, ++tag);
        if (!p.connected()) failed(QStringLiteral("the ping client could not connect to %1").arg(xvfb.display));
        QElapsedTimer t;
        t.start();
        while (p.answered() == 0 && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (p.answered() == 0) failed(QStringLiteral("the window never answered _NET_WM_PING"));
        t.restart();
        const double click = p.now();
        gl::guarded(command);
        c.time.push_back(seconds(t));
        settle(2.0); // whatever the command left queued (a refresh, a repaint)
        const Pinger::Wait longest = p.finish();
        c.freeze.push_back(longest.seconds);
        // Where the longest wait began tells work during the command from work it left queued.
        std::printf("  %s: %.3f s, longest unanswered ping %.3f s, sent %+.3f s after the click (%d pings, %d "
                    "answered)\n",
                    c.name, c.time.back(), longest.seconds, longest.sentAt - click, p.sent(), p.answered());
        std::fflush(stdout);
    };

    Command import{"\"Carica Letture\""}, xlsx{"\"Export Excel\" (Dati)"}, report{"\"Rapporto PDF\""};
    std::vector<double> scan, minimal;
    for (int run = 0; run < kRuns; ++run) {
        std::printf("run %d\n", run + 1);
        long long cells = 0;
        scan.push_back(gl::bench::sqliteScan(paths, cells, SQLITE_OPEN_NOMUTEX));
        std::printf("  baseline SQLite C-API scan, one thread, no mutex: %.3f s (%lld cells)\n", scan.back(), cells);

        measure(import, [&] { w.dxCaricaLettureClick(); });
        if (w.cdsLog()->recordCount() != kReadings)
            failed(QStringLiteral("\"Carica Letture\" loaded %1 readings of %2")
                       .arg(w.cdsLog()->recordCount())
                       .arg(kReadings));

        w.PageControl1()->setCurrentWidget(w.pageDati());
        settle(0.2);
        QFile::remove(prompts.xlsx);
        measure(xlsx, [&] { w.dxBarExportExcelClick(); });
        if (!QFile::exists(prompts.xlsx)) failed(QStringLiteral("\"Export Excel\" wrote no file"));
        {
            const gl::bench::MinimalCells grid = gl::bench::minimalCells(w.gridSnapshot(w.pageDati()->gridDatiElenco));
            QFile::remove(baseXlsx);
            QElapsedTimer t;
            t.start();
            gl::bench::writeMinimalXlsx(baseXlsx, QStringLiteral("Dati"), grid);
            minimal.push_back(seconds(t));
            std::printf("  baseline minimal libxlsxwriter program, constant memory: %.3f s (%zu rows x %d columns)\n",
                        minimal.back(), grid.rows, int(grid.columns.size()));
        }

        QFile::remove(prompts.pdf);
        measure(report, [&] { w.dxBarRapportoPDFClick(); });
        if (!QFile::exists(prompts.pdf)) failed(QStringLiteral("\"Rapporto PDF\" wrote no file"));
    }

    std::printf("\nmedians of %d runs:\n", kRuns);
    const Command *worst = nullptr;
    for (const Command *c : {&import, &xlsx, &report}) {
        std::printf("%-24s %.3f s, freeze (longest unanswered ping) %.3f s, freeze / duration %.3f\n", c->name,
                    median(c->time), median(c->freeze), c->ratio());
        if (!worst || c->ratio() > worst->ratio()) worst = c;
    }
    const double importR = median(import.time) / median(scan), xlsxR = median(xlsx.time) / median(minimal);
    std::printf("baseline SQLite C-API scan %.3f s: \"Carica Letture\" / it %.2f\n", median(scan), importR);
    std::printf("baseline minimal libxlsxwriter %.3f s: \"Export Excel\" / it %.2f\n", median(minimal), xlsxR);
    std::printf("worst freeze / duration: %s\n", worst->name);
    std::printf("window: freeze %.3f (target 0.05), import %.2f (target 0.5), xlsx %.2f (target 0.5)\n", worst->ratio(),
                importR, xlsxR);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    OwnXvfb xvfb; // outlives the application, which must leave the display first
    if (!xvfb.start()) {
        std::printf("bench_window: no X server of its own could be started: %s\n", qPrintable(xvfb.error));
        return 1;
    }
    try {
        return bench(argc, argv, xvfb);
    } catch (const Failure &f) {
        std::printf("bench_window: %s\n", qPrintable(f.why));
        return 1;
    }
}
