#include "FlushQueue.h"

#include "Errors.h"

#include <QFileInfo>

namespace gl::remote {

namespace {

// A flush waits mostly on the file system's journal, which commits the
// flushes under way together; two at a time kept up with the link here (one
// to eight made no steady difference). A few more files may wait, one
// descriptor each.
constexpr int kThreads = 2;
constexpr size_t kWaiting = 8;

} // namespace

FlushQueue::FlushQueue()
{
    for (int i = 0; i < kThreads; ++i) threads_.emplace_back([this] { run(); });
}

FlushQueue::~FlushQueue()
{
    {
        std::unique_lock<std::mutex> l(m_);
        cv_.wait(l, [this] { return todo_.empty() && busy_ == 0; });
        stop_ = true;
    }
    cv_.notify_all();
    for (std::thread &t : threads_) t.join();
}

void FlushQueue::push(std::unique_ptr<PartFile> part, qint64 bytes, std::function<void()> committed)
{
    std::unique_lock<std::mutex> l(m_);
    cv_.wait(l, [this] { return todo_.size() < kWaiting; });
    const QString folder = QFileInfo(part->target()).absolutePath();
    if (!folders_.contains(folder)) folders_ << folder;
    todo_.push_back({std::move(part), bytes, std::move(committed)});
    cv_.notify_all();
}

void FlushQueue::run()
{
    std::unique_lock<std::mutex> l(m_);
    for (;;) {
        cv_.wait(l, [this] { return stop_ || !todo_.empty(); });
        if (todo_.empty()) return; // stopping, nothing left
        Item item = std::move(todo_.front());
        todo_.pop_front();
        ++busy_;
        cv_.notify_all();
        l.unlock();
        Done d{item.part->target(), item.bytes, {}};
        try {
            item.part->commit();
            if (item.committed) {
                std::lock_guard<std::mutex> one(committedM_);
                item.committed();
            }
        } catch (const UserError &e) {
            d.error = e.text();
        }
        item.part.reset(); // a failed file's temporary copy goes here
        l.lock();
        --busy_;
        done_.push_back(std::move(d));
        cv_.notify_all();
    }
}

std::vector<FlushQueue::Done> FlushQueue::takeDone()
{
    std::lock_guard<std::mutex> l(m_);
    std::vector<Done> out;
    out.swap(done_);
    return out;
}

std::vector<FlushQueue::Done> FlushQueue::finish()
{
    QStringList folders;
    {
        std::unique_lock<std::mutex> l(m_);
        cv_.wait(l, [this] { return todo_.empty() && busy_ == 0; });
        folders.swap(folders_);
    }
    std::vector<Done> out = takeDone();
    for (const QString &f : folders) {
        try {
            PartFile::syncFolder(f);
        } catch (const UserError &e) {
            out.push_back({f, 0, e.text()});
        }
    }
    return out;
}

} // namespace gl::remote
