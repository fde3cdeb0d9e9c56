#pragma once
// Fetched files on their way to disk. Flushing each file before its rename
// is what keeps a power cut from leaving a truncated file under a final name,
// but it waits on the disk for milliseconds per file; done here, beside the
// transfer of the next file, the download runs at the speed of the link.
// Results come back on the caller's thread, which alone reports them.
#include "PartFile.h"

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
    void push(std::unique_ptr<PartFile> part, qint64 bytes);
    std::vector<Done> takeDone(); // the files finished so far, in no promised order
    // Waits for every file handed over, then flushes each folder they went to once.
    std::vector<Done> finish();

private:
    void run();

    struct Item {
        std::unique_ptr<PartFile> part;
        qint64 bytes;
    };
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<Item> todo_;
    std::vector<Done> done_;
    QStringList folders_;
    int busy_ = 0;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

} // namespace gl::remote
