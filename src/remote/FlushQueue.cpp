#include "FlushQueue.h"

#include "Errors.h"

#include <QFileInfo>

namespace gl::remote {

namespace {

// One thread flushes. It takes every file waiting at once and flushes them
// with one flush of their file system (PartFile::syncTogether), so the more
// files wait, the less each one costs: a flush per file (two or eight
// threads alike) made 3,000 files of 1-4 KB take 1.3x OpenSSH sftp's time,
// and most of ours was those flushes. Up to 32 files may wait, one
// descriptor each.
constexpr int kThreads = 1;
constexpr size_t kWaiting = 32;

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
        // Every file waiting is taken at once: their writes are all started
        // before the first flush, so that flush commits the journal for all
        // of them and the others' flushes find little left to wait for.
        std::vector<Item> batch;
        while (!todo_.empty()) {
            batch.push_back(std::move(todo_.front()));
            todo_.pop_front();
        }
        busy_ += int(batch.size());
        cv_.notify_all();
        l.unlock();
        std::vector<PartFile *> parts;
        for (Item &item : batch) parts.push_back(item.part.get());
        PartFile::syncTogether(parts);
        for (Item &item : batch) {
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
            l.unlock();
        }
        l.lock();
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
