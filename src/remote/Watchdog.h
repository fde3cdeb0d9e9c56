#pragma once
// A silence watchdog for a blocking socket. libssh's own time-out covers the
// TCP connect, the handshake and the login, but not every SFTP call: an
// opendir or read sent to a server that has gone quiet waits for ever. While
// armed, a small thread watches the time since the last byte arrived on the
// socket (the kernel's count of received bytes, looked at ten times a second,
// so a slow link that delivers a long reply byte by byte stays alive however
// long one call takes) or since the program last said it is about to wait
// (kick), and once that exceeds the limit it shuts the socket down so the
// blocked call returns with an error on the one thread that made it.
//
// A link can also keep delivering a byte now and then for ever. While a file
// is being transferred (beginTransfer), a second rule applies: fewer than
// `minBytes` received over the last `windowSeconds` shut the socket down too,
// with slow() telling why.
#include <atomic>
#include <deque>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace gl::remote {

class Watchdog {
public:
    Watchdog();
    ~Watchdog();
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

    // Starts watching `fd`: `seconds` of silence from now shut it down.
    void arm(int fd, int seconds);
    // Progress seen, or local work done: the silence counts from now.
    void kick() { last_.store(now(), std::memory_order_relaxed); }
    void disarm();
    bool fired() const { return fired_.load(); }

    void setSlowRule(int windowSeconds, int64_t minBytes);
    void beginTransfer();
    void endTransfer();
    bool slow() const { return slow_.load(); }

private:
    static int64_t now();
    void run();

    std::mutex m_;
    std::condition_variable cv_;
    bool stop_ = false;
    std::atomic<bool> armed_{false};
    std::atomic<bool> fired_{false};
    std::atomic<bool> slow_{false};
    bool transfer_ = false; // under m_
    int64_t slowWindowMs_ = 300000, slowMinBytes_ = 64 * 1024;
    struct Sample {
        int64_t ms;
        uint64_t received;
    };
    std::deque<Sample> samples_; // since the transfer began, the window's first one and on (thread only)
    std::atomic<int> fd_{-1};
    std::atomic<int64_t> limitMs_{0};
    std::atomic<int64_t> last_{0};
    uint64_t received_ = 0; // the socket's received bytes at the last look (thread only)
    std::thread thread_;
};

} // namespace gl::remote
