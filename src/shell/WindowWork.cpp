#include "WindowWork.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <thread>

namespace gl::shell {

namespace {

// A bar holds an int: long counts are shown in thousandths.
constexpr qint64 kLongCount = 1000000;
int barMaximum(qint64 maximum) { return maximum <= kLongCount ? int(std::max<qint64>(maximum, 0)) : 1000; }
int barValue(qint64 position, qint64 maximum)
{
    if (maximum <= 0) return 0;
    const qint64 p = std::clamp<qint64>(position, 0, maximum);
    return maximum <= kLongCount ? int(p) : int(p * 1000 / maximum);
}

class Filter : public QObject {
public:
    explicit Filter(const std::function<bool(QObject *, QEvent *)> &refuses) : refuses_(refuses) {}
    bool eventFilter(QObject *o, QEvent *e) override { return refuses_(o, e); }

private:
    const std::function<bool(QObject *, QEvent *)> &refuses_;
};

// For the time of a piece of work: the bar (busy until the work says how
// much there is) and "Annulla" shown, the button setting `stop`, the
// application's events filtered; all put back when it ends, however it ends.
template <class Flag>
class Busy {
public:
    Busy(const WorkWidgets &w, const std::function<bool(QObject *, QEvent *)> &refuses, Flag &stop)
        : w_(w), barWasVisible_(w.bar->isVisible()), filter_(refuses)
    {
        w.bar->setRange(0, 0);
        w.bar->setValue(0);
        w.bar->setVisible(true);
        w.cancel->show();
        cancelled_ = QObject::connect(w.cancel, &QPushButton::clicked, w.cancel, [&stop] { stop = true; });
        qApp->installEventFilter(&filter_);
    }
    ~Busy()
    {
        qApp->removeEventFilter(&filter_);
        QObject::disconnect(cancelled_);
        w_.cancel->hide();
        if (!w_.keepBar || !ended_) w_.bar->setVisible(barWasVisible_);
    }
    void ended() { ended_ = true; } // without it (the work threw) the bar is as it was even with keepBar
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;

private:
    const WorkWidgets &w_;
    bool barWasVisible_;
    Filter filter_;
    QMetaObject::Connection cancelled_;
    bool ended_ = false;
};

} // namespace

bool isUserInput(const QEvent *e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

bool runApart(const WorkWidgets &widgets, const std::function<bool(QObject *, QEvent *)> &refuses, const Work &work)
{
    QProgressBar *bar = widgets.bar;
    std::atomic<bool> stop{false};
    std::atomic<qint64> maximum{0};
    std::atomic<int> lastValue{0};
    WorkProgress progress;
    progress.setMaximum = [&](qint64 m) {
        maximum.store(m, std::memory_order_relaxed);
        lastValue.store(0, std::memory_order_relaxed);
        QMetaObject::invokeMethod(bar, [bar, m] {
            bar->setRange(0, barMaximum(m));
            bar->setValue(0);
        });
    };
    progress.setPosition = [&](qint64 p) {
        // Only what the bar shows differently is posted: a long count is
        // shown in thousandths, so a fast loop does not flood the queue.
        const int value = barValue(p, maximum.load(std::memory_order_relaxed));
        if (lastValue.exchange(value, std::memory_order_relaxed) == value) return;
        QMetaObject::invokeMethod(bar, [bar, value] { bar->setValue(value); });
    };
    progress.stopRequested = [&stop] { return stop.load(std::memory_order_relaxed); };

    bool finished = false;
    std::exception_ptr failed;
    {
        Busy busy(widgets, refuses, stop);
        QEventLoop loop;
        std::thread worker([&] {
            try {
                finished = runWork(work, progress);
            } catch (...) {
                failed = std::current_exception();
            }
            // Posted after every update of the bar, so the loop shows them all before it ends.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        // Left early only when the program is ending: what is still done is not wanted.
        stop.store(true, std::memory_order_relaxed);
        worker.join();
        if (!failed) busy.ended();
    }
    if (failed) std::rethrow_exception(failed);
    return finished;
}

bool runAnswering(const WorkWidgets &widgets, const std::function<bool(QObject *, QEvent *)> &refuses, const Work &work)
{
    QProgressBar *bar = widgets.bar;
    bool stop = false;
    Busy busy(widgets, refuses, stop);
    qint64 maximum = 0;
    WorkProgress progress;
    progress.setMaximum = [&](qint64 m) {
        maximum = m;
        bar->setRange(0, barMaximum(m));
        bar->setValue(0);
        QCoreApplication::processEvents();
    };
    progress.setPosition = [&](qint64 p) {
        bar->setValue(barValue(p, maximum));
        QCoreApplication::processEvents();
    };
    progress.stopRequested = [&stop] { return stop; };
    progress.runAside = [](const std::function<void()> &step) {
        std::atomic<bool> done{false};
        std::exception_ptr failed;
        std::thread aside([&] {
            try {
                step();
            } catch (...) {
                failed = std::current_exception();
            }
            done.store(true);
        });
        while (!done.load()) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        aside.join();
        if (failed) std::rethrow_exception(failed);
    };
    const bool finished = runWork(work, progress);
    busy.ended();
    return finished;
}

} // namespace gl::shell
