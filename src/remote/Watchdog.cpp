#include "Watchdog.h"

#include <cstddef>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace gl::remote {

namespace {

// Bytes the kernel has received on a TCP socket so far; 0 when it cannot tell.
uint64_t bytesReceived(int fd)
{
    tcp_info info{};
    socklen_t len = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) != 0 ||
        len < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
        return 0;
    return info.tcpi_bytes_received;
}

} // namespace

Watchdog::Watchdog() : thread_([this] { run(); }) {}

Watchdog::~Watchdog()
{
    {
        std::lock_guard<std::mutex> l(m_);
        stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

int64_t Watchdog::now()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void Watchdog::arm(int fd, int seconds)
{
    std::lock_guard<std::mutex> l(m_);
    fd_.store(fd);
    limitMs_.store(int64_t(seconds) * 1000);
    fired_.store(false);
    slow_.store(false);
    transfer_ = false;
    received_ = bytesReceived(fd);
    kick();
    armed_.store(true);
    cv_.notify_all();
}

// Taking the lock means that once disarm() returns the thread is not inside
// its check, so the descriptor may be closed and its number reused safely.
void Watchdog::disarm()
{
    std::lock_guard<std::mutex> l(m_);
    armed_.store(false);
}

void Watchdog::setSlowRule(int windowSeconds, int64_t minBytes)
{
    std::lock_guard<std::mutex> l(m_);
    slowWindowMs_ = int64_t(windowSeconds) * 1000;
    slowMinBytes_ = minBytes;
}

void Watchdog::beginTransfer()
{
    std::lock_guard<std::mutex> l(m_);
    transfer_ = true;
    samples_.clear();
}

void Watchdog::endTransfer()
{
    std::lock_guard<std::mutex> l(m_);
    transfer_ = false;
    samples_.clear();
}

void Watchdog::run()
{
    std::unique_lock<std::mutex> l(m_);
    while (!stop_) {
        // Asleep while nothing is watched; a tenth of a second between looks otherwise.
        if (!armed_.load()) {
            cv_.wait(l);
            continue;
        }
        cv_.wait_for(l, std::chrono::milliseconds(100));
        if (stop_ || !armed_.load()) continue;
        const uint64_t received = bytesReceived(fd_.load());
        if (received != received_) {
            received_ = received;
            kick();
        }
        const int64_t t = now();
        bool tooSlow = false;
        if (transfer_) {
            // The oldest sample kept is the last one at or before the window's start.
            samples_.push_back({t, received});
            while (samples_.size() > 1 && samples_[1].ms <= t - slowWindowMs_) samples_.pop_front();
            const Sample &first = samples_.front();
            tooSlow = t - first.ms >= slowWindowMs_ && int64_t(received - first.received) < slowMinBytes_;
        }
        if (tooSlow || t - last_.load(std::memory_order_relaxed) > limitMs_.load()) {
            armed_.store(false);
            slow_.store(tooSlow);
            fired_.store(true);
            // shutdown, not close: the descriptor stays owned by libssh, the
            // blocked read just sees the end of the stream.
            ::shutdown(fd_.load(), SHUT_RDWR);
        }
    }
}

} // namespace gl::remote
