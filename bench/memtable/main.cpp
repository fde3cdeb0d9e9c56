// bench_memtable: 1,000,000 rows shaped like cdsLog (84 fields), appended and
// posted with view updates suspended as the import does, once in key order
// and once as twelve files read newest first. Prints rows per second and
// resident memory per row, against two baselines of the same run: the
// in-order load (for the out-of-order cost) and the same values appended to
// a plain vector of typed rows (for speed and memory). The same rows written
// straight into a bare column store (no cursor, posting or index) tell the
// codec's share from the dataset's.
//
//   bench_memtable [ROWS]
#include "LogTable.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace gl;

namespace {

long residentBytes()
{
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

// How each field's value is made for reading number r (30 s apart).
enum class Kind {
    Id,
    Data,
    Ora,
    Minuto,
    Temp,
    SetPoint,
    Limit,
    Relay,
    Watt,
    Counter,
    Volt,
    Small,
    Text3,
    Prod,
    AddrB,
    Null
};

struct FieldPlan {
    int field;
    Kind kind;
    double offset;
};

std::vector<FieldPlan> plan(const MemTable &t)
{
    std::vector<FieldPlan> p;
    for (int f = 0; f < t.fieldCount(); ++f) {
        const QString n = t.field(f).name.toLower();
        const bool b = n.endsWith(QLatin1String("_b"));
        const double off = b ? -22.0 : 0.0;
        Kind k;
        if (n == QLatin1String("id")) k = Kind::Id;
        else if (n == QLatin1String("data")) k = Kind::Data;
        else if (n == QLatin1String("ora")) k = Kind::Ora;
        else if (n == QLatin1String("minuto")) k = Kind::Minuto;
        else if (n == QLatin1String("address")) k = Kind::Text3;
        else if (n == QLatin1String("prod_code")) k = Kind::Prod;
        else if (n == QLatin1String("address_b")) k = Kind::AddrB;
        else if (n == QLatin1String("assenza_rete_b")) k = Kind::Null;
        else if (n.startsWith(QLatin1String("setpoint"))) k = Kind::SetPoint;
        else if (n.contains(QLatin1String("temp_lim"))) k = Kind::Limit;
        else if (n.startsWith(QLatin1String("rl")) || n.startsWith(QLatin1String("door")) ||
                 n.startsWith(QLatin1String("assenza")) || n.startsWith(QLatin1String("onoff")))
            k = Kind::Relay;
        else if (n.startsWith(QLatin1String("watt"))) k = Kind::Watt;
        else if (n.startsWith(QLatin1String("consumo"))) k = Kind::Counter;
        else if (n.startsWith(QLatin1String("tensione"))) k = Kind::Volt;
        else if (t.field(f).type == FieldType::Float) k = Kind::Temp;
        else k = Kind::Small;
        p.push_back({f, k, off + f * 0.01});
    }
    return p;
}

// `t`: a MemTable in insert state, or one row of a bare ColumnStore.
template <class Target>
void fillRow(Target &t, const std::vector<FieldPlan> &plan, int r)
{
    const double start = 45964.0; // 3 November 2025
    const int sec = r * 30;
    const double wave = std::sin(r * 0.142) * 1.5; // a compressor cycle
    for (const FieldPlan &p : plan) {
        switch (p.kind) {
        case Kind::Id:
            t.setInt(p.field, r + 1);
            break;
        case Kind::Data:
            t.setFloat(p.field, start + sec / 86400.0);
            break;
        case Kind::Ora:
            t.setInt(p.field, sec / 3600 % 24);
            break;
        case Kind::Minuto:
            t.setInt(p.field, sec / 60 % 60);
            break;
        case Kind::Temp:
            t.setFloat(p.field, std::round((4.0 + p.offset + wave) * 10.0) / 10.0);
            break;
        case Kind::SetPoint:
            t.setFloat(p.field, 4.0 + p.offset);
            break;
        case Kind::Limit:
            t.setFloat(p.field, 8.0 + p.offset);
            break;
        case Kind::Relay:
            t.setInt(p.field, (r / 13 + p.field) % 7 == 0);
            break;
        case Kind::Watt:
            t.setInt(p.field, wave > 0 ? 310 + r % 40 : 12);
            break;
        case Kind::Counter:
            t.setInt(p.field, r / 3);
            break;
        case Kind::Volt:
            t.setInt(p.field, 228 + r % 5);
            break;
        case Kind::Small:
            t.setInt(p.field, (r + p.field) % 50);
            break;
        case Kind::Text3:
            t.setText(p.field, QStringLiteral("1"));
            break;
        case Kind::Prod:
            t.setText(p.field, QStringLiteral("GLX-2C-0715"));
            break;
        case Kind::AddrB:
            t.setText(p.field, QStringLiteral("02"));
            break;
        case Kind::Null:
            break;
        }
    }
}

struct Result {
    double seconds = 0;
    long bytes = 0;    // resident growth
    long storage = 0;  // what the table says it holds
    int firstOra = -1; // a check that the order came out right
    double firstData = 0;
};

double elapsed(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// One load into a fresh cdsLog: in key order, or twelve files newest first.
Result loadTable(int rows, bool newestFileFirst)
{
    Result res;
    const long before = residentBytes();
    auto t = devicelog::makeLogTable();
    const auto p = plan(*t);
    const auto t0 = std::chrono::steady_clock::now();
    t->disableControls();
    const int files = 12, perFile = (rows + files - 1) / files;
    for (int k = 0; k < files; ++k) {
        const int file = newestFileFirst ? files - 1 - k : k;
        for (int r = file * perFile; r < std::min(rows, (file + 1) * perFile); ++r) {
            t->append();
            fillRow(*t, p, r);
            t->post();
        }
    }
    t->enableControls(); // the views re-read: the index must be in order now
    t->first();
    res.seconds = elapsed(t0);
    res.bytes = residentBytes() - before;
    res.storage = long(t->storageBytes());
    res.firstData = t->asFloat(1);
    t->last();
    res.firstOra = t->asInt(2);
    return res;
}

// One row of a bare column store, written through the table's setter names.
struct StoreRow {
    ColumnStore &store;
    int row;
    void setInt(int f, int32_t v) { store.setInt(row, f, v); }
    void setFloat(int f, double v) { store.setFloat(row, f, v); }
    void setText(int f, const QString &v) { store.setText(row, f, v); }
};

// The same rows in key order into a column store of cdsLog's fields.
Result loadStore(int rows)
{
    Result res;
    const long before = residentBytes();
    auto t = devicelog::makeLogTable(); // for the fields and the plan only
    std::vector<FieldDef> fields;
    for (int f = 0; f < t->fieldCount(); ++f) fields.push_back(t->field(f));
    const auto p = plan(*t);
    const auto t0 = std::chrono::steady_clock::now();
    ColumnStore store(fields);
    for (int r = 0; r < rows; ++r) {
        StoreRow row{store, store.appendRow()};
        fillRow(row, p, r);
    }
    res.seconds = elapsed(t0);
    res.bytes = residentBytes() - before;
    res.storage = long(store.bytes());
    res.firstData = store.floatAt(0, 1);
    res.firstOra = store.intAt(rows - 1, 2);
    return res;
}

// The same values appended to a vector of plain typed rows: 32-bit integers,
// doubles and a short text buffer each, one null byte a field.
Result loadPlain(int rows)
{
    struct Row {
        int32_t ints[54];
        double dbls[27];
        char texts[3][26];
        uint8_t nulls[84];
    };
    Result res;
    const long before = residentBytes();
    auto t = devicelog::makeLogTable(); // for the plan only
    const auto p = plan(*t);
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<Row> v;
    for (int r = 0; r < rows; ++r) {
        Row row{};
        int ni = 0, nd = 0, nt = 0;
        const double wave = std::sin(r * 0.142) * 1.5;
        for (const FieldPlan &f : p) {
            const FieldType ty = t->field(f.field).type;
            if (ty == FieldType::Text) std::strncpy(row.texts[nt++ % 3], "02", 25);
            else if (ty == FieldType::Integer) row.ints[ni++ % 54] = (r + f.field) % 50;
            else row.dbls[nd++ % 27] = std::round((4.0 + f.offset + wave) * 10.0) / 10.0;
        }
        v.push_back(row);
    }
    res.seconds = elapsed(t0);
    res.bytes = residentBytes() - before;
    res.storage = long(v.capacity() * sizeof(Row));
    return res;
}

// Each load runs in a child process, so one load's freed memory cannot
// hide the next one's.
template <class F>
Result isolated(F &&load)
{
    int fd[2];
    if (pipe(fd) != 0) std::exit(1);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fd[0]);
        const Result r = load();
        if (write(fd[1], &r, sizeof r) != ssize_t(sizeof r)) _exit(1);
        _exit(0);
    }
    close(fd[1]);
    Result r;
    if (read(fd[0], &r, sizeof r) != ssize_t(sizeof r)) std::exit(1);
    close(fd[0]);
    waitpid(pid, nullptr, 0);
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const Result plain = isolated([&] { return loadPlain(rows); });
    const Result inOrder = isolated([&] { return loadTable(rows, false); });
    const Result outOfOrder = isolated([&] { return loadTable(rows, true); });
    const Result store = isolated([&] { return loadStore(rows); });
    if (inOrder.firstData != outOfOrder.firstData || inOrder.firstOra != outOfOrder.firstOra ||
        inOrder.firstData != store.firstData || inOrder.firstOra != store.firstOra) {
        std::printf("FAIL: the loads disagree on their first/last row\n");
        return 1;
    }
    const auto line = [rows](const char *what, const Result &r) {
        std::printf("%-34s %9.0f rows/s  %7.1f bytes/row resident  %7.1f bytes/row stored\n", what, rows / r.seconds,
                    double(r.bytes) / rows, double(r.storage) / rows);
    };
    std::printf("%d rows of 84 fields\n", rows);
    line("baseline: plain typed rows", plain);
    line("cdsLog, in key order", inOrder);
    line("cdsLog, 12 files newest first", outOfOrder);
    line("column store alone, in key order", store);
    std::printf("out-of-order / in-order time: %.2fx (target <= 2x)\n", outOfOrder.seconds / inOrder.seconds);
    std::printf("cdsLog / column store alone, time: %.2fx (cursor, posting and index)\n",
                inOrder.seconds / store.seconds);
    std::printf("cdsLog / plain rows, time: %.2fx; resident memory: %.2fx (target < 400 bytes/row)\n",
                inOrder.seconds / plain.seconds, double(inOrder.bytes) / double(plain.bytes));
    std::printf("memtable: ratio %.2f (target 2), %.0f bytes/row (target 400)\n", outOfOrder.seconds / inOrder.seconds,
                double(inOrder.bytes) / rows);
    return 0;
}
