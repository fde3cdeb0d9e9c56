/*
 * Writes a made-up workspace: device logs with planned door openings, a blackout and event codes,
 * and a reference database whose texts explain those codes. The episode tables drive both the rows
 * and the returned summary. writeDemoLogs runs one simulation over all readings and only cuts it
 * into files, so temperatures, energy and ids continue from one file to the next.
 * createDemoWorkspace ties the two writers together and refuses to run over an existing reference
 * database.
 */
#include "DemoLogs.h"

#include "DateTime.h"
#include "DeviceLogWriter.h"
#include "Errors.h"
#include "ReferenceSchema.h"
#include "Sqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <random>

namespace gl::devicelog {

namespace {

constexpr int kReadingsPerDay = 2880; // at the controller's 30 s

// One stretch of readings with something to see: a door held open, mains
// gone, or an event code set.
struct Episode {
    // Counted from 0, the first day of the demo.
    int day;
    int hour, minute;
    // A length in readings, not in time, so a longer step stretches the episode.
    int readings;
    int code = 0; // event code, where the episode is one
};

// When the cabinet in the demo had something to report.
const Episode kDoorA[] = {{0, 8, 15, 4}, {1, 12, 40, 6}, {3, 9, 5, 3}, {5, 17, 30, 8}};
const Episode kDoorB[] = {{0, 10, 20, 3}, {2, 15, 10, 5}, {4, 11, 45, 2}, {6, 8, 50, 4}};
// 90 readings are 45 minutes at a 30 s step.
const Episode kBlackout[] = {{3, 2, 10, 90}};
const Episode kEventsA[] = {{5, 14, 0, 6, 16}}; // evaporator probe; the blackout adds a high-temperature alarm
const Episode kEventsMonitor[] = {{1, 23, 0, 20, 1}}; // backup battery low; the blackout adds mains failure

// Finds the episode that covers a reading, or null. The start is turned into a reading number and
// the end is exclusive: at a 30 s step, day 1 at 12:40 is 2880 + 45600 / 30 = 4400, so an episode
// of 6 readings covers 4400 to 4405. If episodes overlapped, the first in the list would win.
template <size_t N> const Episode *episodeAt(const Episode (&list)[N], int reading, int perDay, int stepSeconds)
{
    for (const Episode &e : list) {
        const int start = e.day * perDay + (e.hour * 3600 + e.minute * 60) / stepSeconds;
        if (reading >= start && reading < start + e.readings) return &e;
    }
    return nullptr;
}

// Counts by starting day alone: a demo of 3 days has days 0 to 2 and so leaves out the blackout of
// day 3.
template <size_t N> int episodesWithin(const Episode (&list)[N], int days)
{
    int n = 0;
    for (const Episode &e : list) n += e.day < days;
    return n;
}

// A compressor cycle as a triangle between `low` and `high`: falling while the
// compressor runs (the first `onShare` of the period), rising while it rests.
double cycle(int reading, int period, double onShare, double low, double high, bool *running)
{
    // Divided as a double; whole numbers would give 0 throughout. The phase stays below 1 for
    // readings from 0 up.
    const double phase = double(reading % period) / period;
    *running = phase < onShare;
    // Both branches meet at `low` when the phase reaches onShare, and the rise ends at `high`,
    // where the next period starts, so the curve has no jumps. With period 44, share 0.36 and 2.6
    // to 5.6, reading 11 has phase 0.25 and gives about 3.5. onShare must lie strictly between 0
    // and 1, or a branch could divide by zero.
    return *running ? high - (high - low) * phase / onShare : low + (high - low) * (phase - onShare) / (1.0 - onShare);
}

double round1(double v) { return std::round(v * 10.0) / 10.0; }

} // namespace

DemoLogSummary writeDemoLogs(const QString &folder, const DemoLogOptions &o)
{
    if (o.days < 1 || o.files < 1 || o.stepSeconds < 1) throw UserError(QStringLiteral("demo: nothing to write"));
    if (!QDir().mkpath(folder)) throw UserError(QStringLiteral("cannot create %1").arg(folder));
    const QStringList cols = DeviceLogWriter::allColumns();
    // Turns a column name into its position in the writer's order. A name the writer doesn't have
    // throws here, before a log file is touched, instead of putting values in a wrong column.
    const auto col = [&cols](const char *name) {
        const int i = int(cols.indexOf(QLatin1String(name)));
        if (i < 0) throw UserError(QStringLiteral("demo: no column %1").arg(QLatin1String(name)));
        return i;
    };

    // Values every reading of this cabinet shares.
    QVariantList base(cols.size());
    // Addressed by name, so their order here is free. The high_temp_lim of 8.0 is also the limit
    // the alarm test in the loop uses, so change both together.
    const std::pair<const char *, QVariant> constants[] = {
        {"idRete", 1}, {"address", 1}, {"stato_IO_A", QStringLiteral("3")}, {"ssm", 0}, {"stato_test", 0},
        {"delta", 2}, {"twin_mode", 1}, {"minute_alarm", 0}, {"onoff", 1}, {"temp_cond_min", 21},
        {"temp_cond_max", 47}, {"prod_code", QStringLiteral("GLX-2C-0715")}, {"setpoint", 4.0},
        {"high_temp_lim", 8.0}, {"low_temp_lim", 0.0}, {"rl3", 0}, {"rl4", 0}, {"rl5", 0}, {"rl6", 0}, {"rl7", 0},
        {"rl8", 0}, {"eventi_B", 0}, {"address_B", QStringLiteral("02")}, {"setpoint_B", -18.0},
        {"high_temp_lim_B", -12.0}, {"low_temp_lim_B", -25.0}, {"stato_IO_B", 5}, {"ssm_B", 0}, {"onoff_B", 1},
        {"temp_cond_min_B", 21}, {"temp_cond_max_B", 47}, {"rl3_B", 0}, {"rl4_B", 0}, {"rl5_B", 0}, {"rl6_B", 0},
        {"rl7_B", 0}, {"rl8_B", 0}};
    for (const auto &[name, v] : constants) base[col(name)] = v;

    const int cId = col("id"), cData = col("Data"), cOra = col("Ora"), cMinuto = col("Minuto");
    const int cS1 = col("s1"), cS2 = col("s2"), cS3 = col("s3"), cWatt = col("watt"), cConsumo = col("consumo"),
              cTensione = col("tensione"), cAzione = col("azione_frigo"), cMaxEvap = col("max_evap"),
              cMinEvap = col("min_evap"), cTOn = col("time_comp_on"), cTOff = col("time_comp_off"),
              cTboard = col("tboard"), cPerc = col("perc_comp_on"), cRl1 = col("rl1"), cRl2 = col("rl2"),
              cDoor = col("door"), cBatt = col("tensione_batt"), cRete = col("assenza_rete"),
              cEvA = col("eventi_A"), cRhA = col("rh_A"), cPt = col("pt100"), cEvM = col("eventi_monitor"),
              cTS1 = col("TS1"), cTS2 = col("TS2");
    const int cS1B = col("s1_B"), cS2B = col("s2_B"), cS3B = col("s3_B"), cWattB = col("watt_B"),
              cConsumoB = col("consumo_B"), cTensioneB = col("tensione_B"), cAzioneB = col("azione_frigo_B"),
              cMaxEvapB = col("max_evap_B"), cMinEvapB = col("min_evap_B"), cTOnB = col("time_comp_on_B"),
              cTOffB = col("time_comp_off_B"), cTboardB = col("tboard_B"), cPercB = col("perc_comp_on_B"),
              cRl1B = col("rl1_B"), cRl2B = col("rl2_B"), cDoorB = col("door_B"), cReteB = col("assenza_rete_B"),
              cRhB = col("rh_B"), cPtB = col("pt100_B");

    // The draws are shared by all values and some are made only while a compressor runs or the
    // mains is on. Adding, removing or reordering one therefore changes the values that follow it.
    std::mt19937 rng(20251103u); // the same demo every time
    std::uniform_real_distribution<double> jitter(-0.1, 0.1);

    // Whole readings only: a step that doesn't divide the day leaves a gap before midnight, and
    // each day still starts at 0:00.
    const int perDay = 86400 / o.stepSeconds;
    const int total = o.days * perDay;
    // Rounded up so that no reading is left over: 10 readings in 3 files give 4, 4 and 2.
    const int perFile = (total + o.files - 1) / o.files;
    const double start = dt::fromDate(o.firstDay);
    DemoLogSummary sum;
    // Declared outside the file loop, like the energy totals below, so that a file boundary resets
    // nothing.
    double driftA = 0, driftB = 0; // warming while the mains is gone
    double kwhA = 0, kwhB = 0;
    for (int f = 0; f < o.files; ++f) {
        const QString path = QDir(folder).filePath(QStringLiteral("logdb%1.db").arg(f + 1));
        // The old file goes before the writer opens the path, so the new log doesn't start from
        // earlier contents.
        if (QFileInfo::exists(path) && !QFile::remove(path)) throw UserError(QStringLiteral("cannot replace %1").arg(path));
        DeviceLogWriter w(path);
        // The last files may get fewer readings, or none: 5 readings in 4 files give 2, 2, 1 and
        // 0.
        const int last = std::min(total, (f + 1) * perFile);
        for (int r = f * perFile; r < last; ++r) {
            QVariantList v = base;
            const int secondOfDay = (r % perDay) * o.stepSeconds;
            // r / perDay is a whole-number division and gives the days passed; the time of day is
            // added as a fraction.
            const double when = start + double(r / perDay) + secondOfDay / 86400.0;
            v[cId] = r + 1;
            v[cData] = dt::toIsoText(when);
            // Taken from whole seconds, not from `when`, so no rounding can move them: second
            // 45630 gives 12 and 40.
            v[cOra] = secondOfDay / 3600;
            v[cMinuto] = secondOfDay / 60 % 60;

            const bool blackout = episodeAt(kBlackout, r, perDay, o.stepSeconds);
            const bool doorA = episodeAt(kDoorA, r, perDay, o.stepSeconds);
            const bool doorB = episodeAt(kDoorB, r, perDay, o.stepSeconds);
            const double dayAngle = 2 * M_PI * secondOfDay / 86400.0;
            // Coolest at midnight with 21 degrees, warmest at noon with 27.
            const double ambient = 24.0 + 3.0 * std::sin(dayAngle - M_PI / 2);

            bool onA = false, onB = false;
            double s1 = cycle(r, 44, 0.36, 2.6, 5.6, &onA);     // 22 min cycle around 4 degrees
            double s1b = cycle(r, 68, 0.41, -19.8, -16.4, &onB); // 34 min cycle around -18
            if (blackout) {
                // Must come before the watts and relays are worked out, since those follow the
                // running flags. The temperature triangle itself carries on, with the drift added
                // on top.
                onA = onB = false;
                // The full blackout adds 90 x 0.06 = 5.4 degrees, enough to take s1 above 8.0. At
                // 0.12 per reading it takes 45 readings to fade.
                driftA += 0.06;
                driftB += 0.04;
            } else {
                driftA = std::max(0.0, driftA - 0.12); // the compressors pull it back afterwards
                driftB = std::max(0.0, driftB - 0.08);
            }
            s1 += driftA + (doorA ? 1.2 : 0.0) + jitter(rng);
            s1b += driftB + (doorB ? 1.5 : 0.0) + jitter(rng);
            // jitter times 10 spans -1 to 1, so a running compressor draws 290 to 330 W; 12 W
            // remain at rest and nothing in a blackout.
            const double wattA = onA ? 310 + 20 * jitter(rng) * 10 : (blackout ? 0 : 12);
            const double wattB = onB ? 420 + 20 * jitter(rng) * 10 : (blackout ? 0 : 12);
            // Watts over one step to kWh: 310 W for 30 s add about 0.0026.
            kwhA += wattA * o.stepSeconds / 3600.0 / 1000.0;
            kwhB += wattB * o.stepSeconds / 3600.0 / 1000.0;

            v[cS1] = round1(s1);
            v[cS2] = round1(onA ? -6.0 + jitter(rng) * 5 : s1 - 1.5);
            v[cS3] = round1(ambient + (onA ? 9.0 : 2.0));
            v[cWatt] = int(wattA);
            // Truncated, so the column never runs ahead of the total: 12.347 kWh is stored as
            // 1234.
            v[cConsumo] = int(kwhA * 100); // hundredths of a kWh, as the controller counts
            v[cTensione] = blackout ? 0 : 229 + int(jitter(rng) * 30);
            v[cAzione] = int(onA);
            v[cMaxEvap] = round1(s1 + 0.8);
            v[cMinEvap] = round1(onA ? -7.5 : s1 - 2.0);
            v[cTOn] = 8.0;
            v[cTOff] = 14.0;
            v[cTboard] = round1(ambient + 6.0);
            v[cPerc] = 36;
            v[cRl1] = int(onA);
            v[cRl2] = int(!blackout);
            v[cDoor] = int(doorA);
            v[cBatt] = blackout ? 12 : 13;
            v[cRete] = int(blackout);
            int evA = 0;
            if (const Episode *e = episodeAt(kEventsA, r, perDay, o.stepSeconds)) evA |= e->code;
            // Tests the unrounded value, so a reading stored as 8.0 can carry the alarm when s1
            // was 8.03. A door adds too little to get there without the drift: 5.6 + 1.2 + 0.1 is
            // 6.9.
            if (s1 > 8.0) evA |= 2; // high temperature alarm
            v[cEvA] = evA;
            v[cRhA] = 62 + int(jitter(rng) * 40) + (doorA ? 12 : 0);
            v[cPt] = round1(s1 + 0.2);
            int evM = 0;
            if (const Episode *e = episodeAt(kEventsMonitor, r, perDay, o.stepSeconds)) evM |= e->code;
            // Combined by bits, so a reading can carry several codes at once.
            if (blackout) evM |= 2; // mains failure
            v[cEvM] = evM;
            v[cTS1] = round1(s1 + 0.3 + jitter(rng));
            v[cTS2] = round1(s1b + 0.4 + jitter(rng));

            v[cS1B] = round1(s1b);
            v[cS2B] = round1(onB ? -27.0 + jitter(rng) * 5 : s1b - 2.0);
            v[cS3B] = round1(ambient + (onB ? 11.0 : 2.0));
            v[cWattB] = int(wattB);
            v[cConsumoB] = int(kwhB * 100);
            v[cTensioneB] = blackout ? 0 : 229 + int(jitter(rng) * 30);
            v[cAzioneB] = int(onB);
            v[cMaxEvapB] = round1(s1b + 1.0);
            v[cMinEvapB] = round1(onB ? -29.0 : s1b - 2.5);
            v[cTOnB] = 14.0;
            v[cTOffB] = 20.0;
            v[cTboardB] = round1(ambient + 6.5);
            v[cPercB] = 41;
            v[cRl1B] = int(onB);
            v[cRl2B] = int(!blackout);
            v[cDoorB] = int(doorB);
            v[cReteB] = int(blackout);
            v[cRhB] = 48 + int(jitter(rng) * 40) + (doorB ? 15 : 0);
            v[cPtB] = round1(s1b + 0.2);
            // The values are in allColumns() order because v starts as a copy of base and is
            // filled through the col() positions.
            w.addValues(v);
            ++sum.readings;
        }
        // Finished before the path is reported, so the summary lists completed files.
        w.finish();
        sum.files << path;
    }
    // Planned episodes, not the totals of EpisodeCounters: a door held open for 4 readings is one
    // opening here and counts 2 there.
    sum.doorOpeningsA = episodesWithin(kDoorA, o.days);
    sum.doorOpeningsB = episodesWithin(kDoorB, o.days);
    sum.blackouts = episodesWithin(kBlackout, o.days);
    // The blackout belongs to both event totals: its warming raises the alarm in eventi_A, and
    // eventi_monitor gets the mains bit.
    sum.eventEpisodesA = episodesWithin(kEventsA, o.days) + sum.blackouts;
    sum.eventEpisodesMonitor = episodesWithin(kEventsMonitor, o.days) + sum.blackouts;
    return sum;
}

// Creates the database with the event texts, the English translations and one FTP site. Unlike the
// logs, an existing file is refused, not replaced, since it may hold the user's own entries.
void writeDemoReferenceDb(const QString &path)
{
    if (QFileInfo::exists(path)) throw UserError(QStringLiteral("%1 exists already").arg(path));
    sql::Connection c(QStringLiteral("demo"));
    c.params() << QStringLiteral("DriverID=SQLite") << (QStringLiteral("Database=") + path);
    c.open();
    // The tables must exist before the inserts below can run.
    c.exec(referenceSchemaSql());

    sql::Statement err(c, QStringLiteral("insert into Errori (Lingua, Tipologia, Bit_Numero, Bit_Errore) "
                                         "values (:Lingua, :Tipologia, :Bit_Numero, :Bit_Errore)"));
    struct Message { const char *family; int position; const char *it; const char *en; };
    // Positions of the grouped binary text: 29 is bit 0, 28 bit 1, 27 bit 2, 26 bit 3, 24 bit 4.
    const Message messages[] = {
        {"VANO", 29, "Sonda S1 guasta", "S1 probe failure"},
        {"VANO", 28, "Allarme alta temperatura", "High temperature alarm"},
        {"VANO", 27, "Allarme bassa temperatura", "Low temperature alarm"},
        {"VANO", 26, "Porta aperta da troppo tempo", "Door open too long"},
        {"VANO", 24, "Sonda evaporatore guasta", "Evaporator probe failure"},
        {"MONITOR", 29, "Batteria tampone scarica", "Backup battery low"},
        {"MONITOR", 28, "Mancanza alimentazione di rete", "Mains power failure"},
        {"MONITOR", 27, "Sonda TS1 guasta", "TS1 probe failure"},
        {"MONITOR", 26, "Sonda TS2 guasta", "TS2 probe failure"},
    };
    // Each message gives two rows, Italian and English, through one statement whose parameters are
    // all set anew. The positions must match the codes in the logs: code 16 is bit 4, position 24,
    // so the event of day 5 reads "Evaporator probe failure".
    for (const Message &m : messages)
        for (const auto &[lang, text] : {std::pair{"IT", m.it}, std::pair{"EN", m.en}}) {
            err.setParam(QStringLiteral("Lingua"), QString::fromLatin1(lang));
            err.setParam(QStringLiteral("Tipologia"), QString::fromLatin1(m.family));
            err.setParam(QStringLiteral("Bit_Numero"), m.position);
            err.setParam(QStringLiteral("Bit_Errore"), QString::fromUtf8(text));
            err.execute();
        }

    sql::Statement tr(c, QStringLiteral("insert into traduzioni (Lingua, Italiano, Desc_Lingua) "
                                        "values (:Lingua, :Italiano, :Desc_Lingua)"));
    const std::pair<const char *, const char *> translations[] = {
        {"Carica Letture", "Load Readings"}, {"Amministratore", "Administrator"}, {"Dati", "Data"},
        {"Grafici", "Charts"}, {"Minimo / Massimo", "Minimum / Maximum"}, {"APERTURE PORTE", "DOOR OPENINGS"},
        {"GUASTI / EVENTI", "FAULTS / EVENTS"}, {"VANO A", "COMPARTMENT A"}, {"VANO B", "COMPARTMENT B"},
    };
    // The Italian text serves as the key, so it must match the wording to be translated exactly.
    for (const auto &[it, en] : translations) {
        tr.setParam(QStringLiteral("Lingua"), QStringLiteral("EN"));
        tr.setParam(QStringLiteral("Italiano"), QString::fromUtf8(it));
        tr.setParam(QStringLiteral("Desc_Lingua"), QString::fromUtf8(en));
        tr.execute();
    }

    // A site on this machine. No password is stored in the demo: whoever
    // points it at a real server types their own in "Gestione FTP".
    sql::Statement site(c, QStringLiteral("insert into ftp (Nome, Host, User, Password, Porta, Cartella) "
                                          "values (:Nome, :Host, :User, :Password, :Porta, :Cartella)"));
    site.setParam(QStringLiteral("Nome"), QStringLiteral("Demo"));
    site.setParam(QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
    site.setParam(QStringLiteral("User"), QStringLiteral("glacelog"));
    site.setParam(QStringLiteral("Password"), QString());
    site.setParam(QStringLiteral("Porta"), 22);
    site.setParam(QStringLiteral("Cartella"), QStringLiteral("/logs"));
    site.execute();
    c.close();
}

// Puts the logs into the "logs" folder under `dir` and Glacelog.db beside it.
DemoLogSummary createDemoWorkspace(const QString &dir, const DemoLogOptions &options)
{
    const QString ref = QDir(dir).filePath(QStringLiteral("Glacelog.db"));
    // Checked up front as well, because writeDemoLogs replaces old logs: without this, a second
    // run would overwrite them before the database step refused.
    if (QFileInfo::exists(ref)) throw UserError(QStringLiteral("%1 exists already").arg(ref));
    // Runs first because creating "logs" also creates `dir`, which SQLite needs to exist before it
    // can make the database.
    DemoLogSummary s = writeDemoLogs(QDir(dir).filePath(QStringLiteral("logs")), options);
    writeDemoReferenceDb(ref);
    return s;
}

} // namespace gl::devicelog
