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
#include <span>

namespace gl::devicelog {

namespace {

constexpr int kReadingsPerDay = 2880; // at the controller's 30 s

// One stretch of readings with something to see: a door held open, mains
// gone, or an event code set.
struct Episode {
    // Counted from 0 at the first day of the logs, so an episode with a day beyond the options'
    // range is never reached.
    int day;
    int hour, minute;
    // A length in readings, not in time: 4 readings last two minutes at 30 s but four minutes at
    // 60 s, while the start stays at the same clock time.
    int readings;
    int code = 0; // event code, where the episode is one
};

// When the cabinet in the demo had something to report.
const Episode kDoorA[] = {{0, 8, 15, 4}, {1, 12, 40, 6}, {3, 9, 5, 3}, {5, 17, 30, 8}};
const Episode kDoorB[] = {{0, 10, 20, 3}, {2, 15, 10, 5}, {4, 11, 45, 2}, {6, 8, 50, 4}};
// At 30 s this begins at reading 3 * 2880 + 260 = 8900 and covers 90 readings, from 02:10 up to
// 02:55.
const Episode kBlackout[] = {{3, 2, 10, 90}};
const Episode kEventsA[] = {{5, 14, 0, 6, 16}};       // evaporator probe; the blackout adds a high-temperature alarm
const Episode kEventsMonitor[] = {{1, 23, 0, 20, 1}}; // backup battery low; the blackout adds mains failure

// Finds the episode that covers a reading, or null. The pointer goes into the caller's list, so
// the list must outlive it; where episodes overlap, the first one listed wins.
const Episode *episodeAt(std::span<const Episode> list, int reading, int perDay, int stepSeconds)
{
    for (const Episode &e : list) {
        // Clock time becomes a reading number, rounded down to a whole step. With 2880 readings a
        // day, day 1 at 12:40 gives 2880 + 45600 / 30 = 4400, and 6 readings cover 4400 to 4405;
        // the end is exclusive.
        const int start = e.day * perDay + (e.hour * 3600 + e.minute * 60) / stepSeconds;
        if (reading >= start && reading < start + e.readings) return &e;
    }
    return nullptr;
}

// Counts episodes by the day they start. For the door list of compartment A, 3 days give 2 (days 0
// and 1) and 7 days give 4.
int episodesWithin(std::span<const Episode> list, int days)
{
    int n = 0;
    for (const Episode &e : list) n += e.day < days;
    return n;
}

// A compressor cycle as a triangle between `low` and `high`: falling while the
// compressor runs (the first `onShare` of the period), rising while it rests.
double cycle(int reading, int period, double onShare, double low, double high, bool *running)
{
    // The phase lies in [0, 1), and a period starts at `high` with the compressor just switched
    // on. With period 44 and share 0.36, readings 0 to 15 run and 16 to 43 rest.
    const double phase = double(reading % period) / period;
    *running = phase < onShare;
    // Both branches meet at `low` when the phase equals the share, so the curve has no jump.
    // Reading 11 of 44 has phase 0.25: 5.6 - 3.0 * 0.25 / 0.36 is about 3.5 degrees. The share
    // must lie strictly between 0 and 1, or a slope could divide by zero.
    return *running ? high - (high - low) * phase / onShare : low + (high - low) * (phase - onShare) / (1.0 - onShare);
}

// Halves round away from zero, so -18.25 becomes -18.3.
double round1(double v) { return std::round(v * 10.0) / 10.0; }

// One compartment of the demo cabinet: where its values go and how it behaves.
struct Compartment {
    // Behaviour.
    int period;          // compressor cycle, in readings
    double onShare;      // share of the cycle the compressor runs
    double low, high;    // S1 swing
    double evaporatorOn; // S2 while the compressor runs
    double wattOn;
    int cycleOn, cycleOff; // minutes, as the controller reports them
    int rhBase, rhDoor;
    // Door rise is added whole while the door is open and vanishes when it closes; the blackout
    // rise accumulates in `drift` with each reading and recovery takes it off again.
    double doorRise, blackoutRise, recovery; // degrees per reading
    // Only a view of an episode table, which here has static storage and so outlives the
    // compartment.
    std::span<const Episode> doors;
    // Columns.
    int s1, s2, s3, watt, consumo, tensione, azione, maxEvap, minEvap, tOn, tOff, tboard, perc, rl1, rl2, door, rete,
        rh, pt;
    // State.
    double drift = 0, kwh = 0;
};

} // namespace

// Checks the options, resolves every column position by name, then writes the files one after
// another and returns what they contain.
DemoLogSummary writeDemoLogs(const QString &folder, const DemoLogOptions &o)
{
    // The divisions below by the step and by the number of files rely on this check.
    if (o.days < 1 || o.files < 1 || o.stepSeconds < 1) throw UserError(QStringLiteral("demo: nothing to write"));
    if (!QDir().mkpath(folder)) throw UserError(QStringLiteral("cannot create %1").arg(folder));
    const QStringList cols = DeviceLogWriter::allColumns();
    // Resolves a column name to its position in the writer's own order, because rows are handed
    // over as plain value lists. The match is case-sensitive, and an unknown name stops the run
    // before any log file is touched.
    const auto col = [&cols](const QString &name) {
        const int i = int(cols.indexOf(name));
        if (i < 0) throw UserError(QStringLiteral("demo: no column %1").arg(name));
        return i;
    };

    // Values every reading of this cabinet shares.
    QVariantList base(cols.size());
    // Columns named neither here nor per reading keep a null variant, which the writer stores as
    // NULL.
    const std::pair<const char *, QVariant> constants[] = {{"idRete", 1},
                                                           {"address", 1},
                                                           {"stato_IO_A", QStringLiteral("3")},
                                                           {"ssm", 0},
                                                           {"stato_test", 0},
                                                           {"delta", 2},
                                                           {"twin_mode", 1},
                                                           {"minute_alarm", 0},
                                                           {"onoff", 1},
                                                           {"temp_cond_min", 21},
                                                           {"temp_cond_max", 47},
                                                           {"prod_code", QStringLiteral("GLX-2C-0715")},
                                                           {"setpoint", 4.0},
                                                           {"high_temp_lim", 8.0},
                                                           {"low_temp_lim", 0.0},
                                                           {"rl3", 0},
                                                           {"rl4", 0},
                                                           {"rl5", 0},
                                                           {"rl6", 0},
                                                           {"rl7", 0},
                                                           {"rl8", 0},
                                                           {"eventi_B", 0},
                                                           {"address_B", QStringLiteral("02")},
                                                           {"setpoint_B", -18.0},
                                                           {"high_temp_lim_B", -12.0},
                                                           {"low_temp_lim_B", -25.0},
                                                           {"stato_IO_B", 5},
                                                           {"ssm_B", 0},
                                                           {"onoff_B", 1},
                                                           {"temp_cond_min_B", 21},
                                                           {"temp_cond_max_B", 47},
                                                           {"rl3_B", 0},
                                                           {"rl4_B", 0},
                                                           {"rl5_B", 0},
                                                           {"rl6_B", 0},
                                                           {"rl7_B", 0},
                                                           {"rl8_B", 0}};
    for (const auto &[name, v] : constants) base[col(QString::fromLatin1(name))] = v;

    // Takes a compartment with only its behaviour filled in and returns it with the column
    // positions set. Most names are a stem plus the suffix, so "s1" becomes "s1_B" for B. Humidity
    // and door come as full names because A's do not follow one pattern: "rh_A" but "door".
    const auto columnsOf = [&col](Compartment c, const char *suffix, const char *rh, const char *door) {
        const auto n = [&](const char *stem) { return col(QString::fromLatin1(stem) + QLatin1String(suffix)); };
        c.s1 = n("s1"), c.s2 = n("s2"), c.s3 = n("s3"), c.watt = n("watt"), c.consumo = n("consumo");
        c.tensione = n("tensione"), c.azione = n("azione_frigo"), c.maxEvap = n("max_evap"), c.minEvap = n("min_evap");
        c.tOn = n("time_comp_on"), c.tOff = n("time_comp_off"), c.tboard = n("tboard"), c.perc = n("perc_comp_on");
        c.rl1 = n("rl1"), c.rl2 = n("rl2"), c.rete = n("assenza_rete"), c.pt = n("pt100");
        c.rh = col(QLatin1String(rh));
        c.door = col(QLatin1String(door));
        return c;
    };
    // Compartment A keeps +4 degrees on a 22-minute cycle, B -18 on a 34-minute one.
    Compartment a =
        columnsOf({44, 0.36, 2.6, 5.6, -6.0, 310, 8, 14, 62, 12, 1.2, 0.06, 0.12, kDoorA}, "", "rh_A", "door");
    // The values follow the order of the behaviour fields in Compartment, so moving a field there
    // changes their meaning here. Cycle and minutes belong together: 68 readings of 30 s are 34
    // minutes, the sum of 14 on and 20 off.
    Compartment b = columnsOf({68, 0.41, -19.8, -16.4, -27.0, 420, 14, 20, 48, 15, 1.5, 0.04, 0.08, kDoorB}, "_B",
                              "rh_B", "door_B");
    const int cId = col(QStringLiteral("id")), cData = col(QStringLiteral("Data")), cOra = col(QStringLiteral("Ora")),
              cMinuto = col(QStringLiteral("Minuto")), cBatt = col(QStringLiteral("tensione_batt")),
              cEvA = col(QStringLiteral("eventi_A")), cEvM = col(QStringLiteral("eventi_monitor")),
              cTS1 = col(QStringLiteral("TS1")), cTS2 = col(QStringLiteral("TS2"));

    // One sequence serves both compartments and the TS columns. An added, removed or reordered
    // draw therefore shifts every later value, even in columns that were not touched.
    std::mt19937 rng(20251103u); // the same demo every time
    std::uniform_real_distribution<double> jitter(-0.1, 0.1);
    // Rounded down, and each day starts again at midnight. A 7 s step gives 12342 readings, the
    // last at second 86387, so the following step is 13 s long.
    const int perDay = 86400 / o.stepSeconds;

    // Fills one compartment's columns of reading r; returns its S1.
    const auto compartment = [&](Compartment &c, QVariantList &v, int r, bool blackout, double ambient) {
        bool on = false;
        // The cycle runs on by reading number during a blackout too; only `on` is overridden, so
        // the compressor resumes wherever the phase then stands.
        double s1 = cycle(r, c.period, c.onShare, c.low, c.high, &on);
        const bool doorOpen = episodeAt(c.doors, r, perDay, o.stepSeconds);
        if (blackout) {
            on = false;
            // In A, 90 readings at 0.06 add up to 5.4 degrees, enough to lift S1 over the 8 degree
            // alarm limit. At 0.12 per reading the drift is gone 45 readings after the mains
            // return.
            c.drift += c.blackoutRise;
        } else {
            c.drift = std::max(0.0, c.drift - c.recovery); // the compressor pulls it back afterwards
        }
        // An open door alone lifts A to at most 5.6 + 1.2 + 0.1 = 6.9 degrees, so door openings do
        // not raise the high temperature alarm.
        s1 += c.drift + (doorOpen ? c.doorRise : 0.0) + jitter(rng);
        // Running power varies by up to 20 W either way; at rest 12 W remain, and nothing during a
        // blackout.
        const double watt = on ? c.wattOn + jitter(rng) * 200 : (blackout ? 0 : 12);
        // Watts times seconds to kWh: 310 W over 30 s add about 0.0026. The sum stays in double
        // across all files, since rounding each reading to hundredths would lose nearly all of it.
        c.kwh += watt * o.stepSeconds / 3600.0 / 1000.0;
        v[c.s1] = round1(s1);
        v[c.s2] = round1(on ? c.evaporatorOn + jitter(rng) * 5 : s1 - 1.5);
        v[c.s3] = round1(ambient + (on ? 9.0 : 2.0));
        v[c.watt] = int(watt);
        v[c.consumo] = int(c.kwh * 100); // hundredths of a kWh, as the controller counts
        // The cast cuts toward zero, so the jitter moves the voltage by whole volts around 229.
        v[c.tensione] = blackout ? 0 : 229 + int(jitter(rng) * 30);
        v[c.azione] = int(on);
        v[c.maxEvap] = round1(s1 + 0.8);
        v[c.minEvap] = round1(on ? c.evaporatorOn - 1.5 : s1 - 2.0);
        v[c.tOn] = double(c.cycleOn);
        v[c.tOff] = double(c.cycleOff);
        v[c.tboard] = round1(ambient + 6.0);
        v[c.perc] = int(100 * c.onShare);
        v[c.rl1] = int(on);
        v[c.rl2] = int(!blackout);
        v[c.door] = int(doorOpen);
        v[c.rete] = int(blackout);
        v[c.rh] = c.rhBase + int(jitter(rng) * 40) + (doorOpen ? c.rhDoor : 0);
        v[c.pt] = round1(s1 + 0.2);
        return s1;
    };

    const int total = o.days * perDay;
    // Rounded up so that the files together hold every reading: 20160 in 3 files give 6720 each,
    // while 2880 in 7 give 412 each and 408 in the last.
    const int perFile = (total + o.files - 1) / o.files;
    // A day number, to which whole days and the fraction of a day are added below.
    const double start = dt::fromDate(o.firstDay);
    DemoLogSummary sum;
    for (int f = 0; f < o.files; ++f) {
        const QString path = QDir(folder).filePath(QStringLiteral("logdb%1.db").arg(f + 1));
        // The writer refuses an existing file, so an earlier demo log has to go first.
        if (QFileInfo::exists(path) && !QFile::remove(path))
            throw UserError(QStringLiteral("cannot replace %1").arg(path));
        DeviceLogWriter w(path);
        // Keeps the last file from running past the total; with more files than readings, the
        // surplus files get a table without rows.
        const int last = std::min(total, (f + 1) * perFile);
        for (int r = f * perFile; r < last; ++r) {
            // A fresh copy per reading, so no value of the previous reading can linger.
            QVariantList v = base;
            // Reading 3000 at 30 s is number 120 of day 1: second 3600, hence hour 1 and minute 0.
            const int secondOfDay = (r % perDay) * o.stepSeconds;
            const double when = start + double(r / perDay) + secondOfDay / 86400.0;
            // Numbering continues from file to file, so ids stay unique when the files are read
            // together.
            v[cId] = r + 1;
            v[cData] = dt::toIsoText(when);
            v[cOra] = secondOfDay / 3600;
            v[cMinuto] = secondOfDay / 60 % 60;

            const bool blackout = episodeAt(kBlackout, r, perDay, o.stepSeconds);
            // A daily wave: 21 degrees at midnight, 24 at 06:00 and 27 at noon.
            const double ambient = 24.0 + 3.0 * std::sin(2 * M_PI * secondOfDay / 86400.0 - M_PI / 2);
            // A goes before B in each reading, as both draw from the same random sequence.
            const double s1 = compartment(a, v, r, blackout, ambient);
            const double s1b = compartment(b, v, r, blackout, ambient);
            v[cBatt] = blackout ? 12150 : 13420; // millivolts, as the controller stores them
            int evA = 0;
            if (const Episode *e = episodeAt(kEventsA, r, perDay, o.stepSeconds)) evA |= e->code;
            // Compares the unrounded value, so a reading logged as 8.0 can carry the alarm. The
            // limit repeats the constant `high_temp_lim` above, and the two must change together.
            if (s1 > 8.0) evA |= 2; // high temperature alarm
            v[cEvA] = evA;
            int evM = 0;
            if (const Episode *e = episodeAt(kEventsMonitor, r, perDay, o.stepSeconds)) evM |= e->code;
            if (blackout) evM |= 2; // mains failure
            v[cEvM] = evM;
            v[cTS1] = round1(s1 + 0.3 + jitter(rng));
            v[cTS2] = round1(s1b + 0.4 + jitter(rng));
            w.addValues(v);
            ++sum.readings;
        }
        // Called here rather than left to the destructor, which swallows errors: a failed commit
        // must reach the caller, and only a committed file is listed.
        w.finish();
        sum.files << path;
    }
    sum.doorOpeningsA = episodesWithin(kDoorA, o.days);
    sum.doorOpeningsB = episodesWithin(kDoorB, o.days);
    sum.blackouts = episodesWithin(kBlackout, o.days);
    // The blackout counts for A as well because its warming sets the alarm bit. Seven days give
    // one probe episode plus one blackout, so 2.
    sum.eventEpisodesA = episodesWithin(kEventsA, o.days) + sum.blackouts;
    sum.eventEpisodesMonitor = episodesWithin(kEventsMonitor, o.days) + sum.blackouts;
    return sum;
}

void writeDemoReferenceDb(const QString &path)
{
    if (QFileInfo::exists(path)) throw UserError(QStringLiteral("%1 exists already").arg(path));
    sql::Connection c(QStringLiteral("demo"));
    c.params() << QStringLiteral("DriverID=SQLite") << (QStringLiteral("Database=") + path);
    c.open();
    c.exec(referenceSchemaSql());

    sql::Statement err(c, QStringLiteral("insert into Errori (Lingua, Tipologia, Bit_Numero, Bit_Errore) "
                                         "values (:Lingua, :Tipologia, :Bit_Numero, :Bit_Errore)"));
    struct Message {
        const char *family;
        int position;
        const char *it;
        const char *en;
    };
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
    // No English text may equal another text of the window: the way back to
    // Italian goes through the English text, so "Data" for the page "Dati"
    // would turn the column "Data" into "Dati".
    const std::pair<const char *, const char *> translations[] = {
        {"Carica Letture", "Load Readings"},
        {"Amministratore", "Administrator"},
        {"Dati", "Readings"},
        {"Grafici", "Charts"},
        {"Minimo / Massimo", "Minimum / Maximum"},
        {"APERTURE PORTE", "DOOR OPENINGS"},
        {"GUASTI / EVENTI", "FAULTS / EVENTS"},
        {"VANO A", "COMPARTMENT A"},
        {"VANO B", "COMPARTMENT B"},
        {"Episodi", "Episodes"},
        {"Tutti i tipi", "All kinds"},
        {"Ritardo allarme (minuti)", "Alarm delay (minutes)"},
        {"Buchi nei dati", "Data gaps"},
        {"Durata", "Duration"},
        {"Inizio", "Start"},
        {"Fine", "End"},
        // The episodes' kinds and words, the counters' tooltips, what a command wrote.
        {"Porta VANO A", "Door, compartment A"},
        {"Porta VANO B", "Door, compartment B"},
        {"Eventi VANO A", "Events, compartment A"},
        {"Eventi VANO B", "Events, compartment B"},
        {"Eventi MONITOR", "Monitor events"},
        {"Sopra il limite VANO A", "Above the limit, compartment A"},
        {"Sotto il limite VANO A", "Below the limit, compartment A"},
        {"Sopra il limite VANO B", "Above the limit, compartment B"},
        {"Sotto il limite VANO B", "Below the limit, compartment B"},
        {"sì", "yes"},
        {"in corso", "ongoing"},
        {"Episodi mostrati", "Episodes shown"},
        {"1 apertura, %1", "1 opening, %1"},
        {"%1 aperture, %2", "%1 openings, %2"},
        {"1 evento, %1", "1 event, %1"},
        {"%1 eventi, %2", "%1 events, %2"},
        {"Salvato: %1", "Saved: %1"},
        // What an exported workbook or chart picture says it was made from.
        {"Cartella", "Folder"},
        {"Limiti del controllore", "Controller limits"},
        {"nessun file di log (logdb*.db) in %1", "no log files (logdb*.db) in %1"},
        // What happened around an excursion, and the report that lists it.
        {"Contesto", "Context"},
        {"codici %1", "codes %1"},
        {"Nessun dato", "No data"},
        {"Set point VANO A", "Set point, compartment A"},
        {"Set point VANO B", "Set point, compartment B"},
        {"Limite alto VANO A", "High limit, compartment A"},
        {"Limite alto VANO B", "High limit, compartment B"},
        {"Limite basso VANO A", "Low limit, compartment A"},
        {"Limite basso VANO B", "Low limit, compartment B"},
        {"nessun evento", "nothing"},
        {"Solo il riepilogo", "Summary only"},
        {"Riepilogo e allarmi con il contesto", "Summary and alarms with their context"},
        {"Completo: tutti gli episodi", "Full: every episode"},
        {"Contenuto del rapporto", "Report contents"},
        {"Limiti applicati", "Limits applied"},
        {"Limiti in vigore", "Limits in force"},
        {"Limite basso", "Low limit"},
        {"Limite alto", "High limit"},
        {"Ritardo di allarme", "Alarm delay"},
        {"singolo", "single"},
        {"cumulativo", "cumulative"},
        {"Fonte", "Source"},
        {"Limiti dell'utente", "User limits"},
        {"Profilo %1", "Profile %1"},
        {"Avviso basso", "Low warning"},
        {"Avviso alto", "High warning"},
        {"Interruzione dei dati oltre", "Data gaps over"},
        {"Contesto delle escursioni", "Context of the excursions"},
        {"da %1 prima dell'inizio alla fine", "from %1 before the start to the end"},
        {"Modifiche della configurazione", "Configuration changes"},
        {"Nessuna modifica della configurazione nell'intervallo", "No configuration change in the range"},
        {"Quando", "When"},
        {"Campo", "Field"},
        {"Prima", "Before"},
        {"Dopo", "After"},
        {"Limiti del controllore: i valori registrati alla prima lettura dell'intervallo; le modifiche sono "
         "elencate sotto il riepilogo.",
         "Controller limits: the values logged at the first reading of the range; the changes are listed under the "
         "summary."},
        {"Escursioni di temperatura, ciascuna con porte, blackout, eventi, interruzioni dei dati e modifiche della "
         "configurazione da %1 prima del suo inizio alla sua fine.",
         "Temperature excursions, each with the doors, blackouts, events, data gaps and configuration changes from %1 "
         "before its start to its end."},
        {"Nessuna escursione di temperatura nell'intervallo", "No temperature excursion in the range"},
    };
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

// Builds the logs first and the database second; an error in the logs leaves no database behind.
DemoLogSummary createDemoWorkspace(const QString &dir, const DemoLogOptions &options)
{
    const QString ref = QDir(dir).filePath(QStringLiteral("Glacelog.db"));
    // Checked before the logs are written, because that step replaces log files already there. The
    // folder `dir` itself comes into being with its logs folder.
    if (QFileInfo::exists(ref)) throw UserError(QStringLiteral("%1 exists already").arg(ref));
    DemoLogSummary s = writeDemoLogs(QDir(dir).filePath(QStringLiteral("logs")), options);
    writeDemoReferenceDb(ref);
    return s;
}

} // namespace gl::devicelog
