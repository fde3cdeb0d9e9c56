#pragma once
// Fetched files on their way to disk. Flushing each file before its rename
// is what keeps a power cut from leaving a truncated file under a final name,
// but it waits on the disk for milliseconds per file; done here, beside the
// transfer of the next files and for many files at once, the download runs
// at the speed of the link.
// Results come back on the caller's thread; what must happen the moment a
// file has its final name (saying so) runs on the flush thread.
#include "PartFile.h"

#include <functional>

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace gl::remote {

class FlushQueue {
public:
    struct Done {
        QString path; // the final name, now holding the whole file
        qint64 bytes = 0;
        QString error; // set when the file could not be flushed or renamed (it is gone then)
    };

    FlushQueue();
    ~FlushQueue(); // waits for every file handed over; their final names stay
    FlushQueue(const FlushQueue &) = delete;
    FlushQueue &operator=(const FlushQueue &) = delete;

    // Hands a complete file over; blocks while too many are waiting.
    // `committed` runs on a flush thread right after the file got its final
    // name, one such call at a time; it may throw UserError, which fails the
    // file's Done (the file keeps its name).
    void push(std::unique_ptr<PartFile> part, qint64 bytes, std::function<void()> committed = {});
    std::vector<Done> takeDone(); // the files finished so far, in no promised order
    // Waits for every file handed over, then flushes each folder they went to once.
    std::vector<Done> finish();

private:
    void run();

    struct Item {
        std::unique_ptr<PartFile> part;
        qint64 bytes;
        std::function<void()> committed;
    };
    std::mutex m_;
    std::mutex committedM_; // one `committed` call at a time
    std::condition_variable cv_;
    std::deque<Item> todo_;
    std::vector<Done> done_;
    QStringList folders_;
    int busy_ = 0;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

} // namespace gl::remote
