// One episode search that walks a whole cdsLog of 1,051,200 readings (two
// years of one reading a minute) without finding anything, against a plain
// loop reading the same column of the same table in index order.
#include "EpisodeSearch.h"
#include "LogTable.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

using namespace gl;

int main()
{
    constexpr int kReadings = 1051200;
    auto log = devicelog::makeLogTable();
    const int id = log->fieldByName(u"id"), data = log->fieldByName(u"Data"), ora = log->fieldByName(u"Ora"),
              minuto = log->fieldByName(u"Minuto"), door = log->fieldByName(u"door");
    log->reserve(kReadings);
    for (int i = 0; i < kReadings; ++i) {
        log->append();
        log->setInt(id, i + 1);
        log->setFloat(data, 46000 + i / 1440);
        log->setInt(ora, (i / 60) % 24);
        log->setInt(minuto, i % 60);
        log->setInt(door, 0); // all quiet: the search never stops early
        log->post();
    }
    const auto &kind = devicelog::episodeKind(QStringLiteral("door"));

    double bestSearch = 1e300, bestLoop = 1e300;
    long long sink = 0;
    for (int round = 0; round < 5; ++round) {
        log->first();
        QElapsedTimer t;
        t.start();
        const auto r = devicelog::searchEpisode(*log, kind, true);
        bestSearch = std::min(bestSearch, t.nsecsElapsed() / 1e6);
        if (r.found || log->recNo() != kReadings - 1) {
            std::fprintf(stderr, "unexpected result\n");
            return 1;
        }
        t.restart();
        const std::vector<int32_t> &order = log->order();
        for (int p = 0; p < kReadings; ++p) sink += log->intAt(order[size_t(p)], door);
        bestLoop = std::min(bestLoop, t.nsecsElapsed() / 1e6);
    }
    std::printf("readings: %d\n", kReadings);
    std::printf("search walking the whole table: %.2f ms (best of 5)\n", bestSearch);
    std::printf("baseline, plain loop over the same column: %.2f ms (best of 5)\n", bestLoop);
    std::printf("ratio search / loop: %.2f (target at most 5)%s\n", bestSearch / bestLoop, sink ? " " : "");
    std::printf("navigate: ratio %.2f (target 5)\n", bestSearch / bestLoop);
    return 0;
}
