#pragma once
// The rows of cabinets read before, so that a fleet run reads again only the
// cabinets whose files changed. An entry holds a cabinet's figures under a
// key made of the options and every log file's name, size and modification
// time: a new, grown or touched file, or other options, miss the entry.
//
// The file is JSON in the user's cache folder, replaced whole on save (a
// temporary file renamed over it), so a reader never sees half of it; a file
// that cannot be read or parsed is taken as empty and written anew.
#include "FleetRow.h"

#include <QHash>
#include <QString>
#include <mutex>

namespace gl::fleet {

class FleetCache {
public:
    // `<user cache folder>/Glacelog/fleet.json` ($XDG_CACHE_HOME, normally ~/.cache).
    static QString defaultPath();

    explicit FleetCache(QString path = defaultPath()); // loads what is there
    const QString &path() const { return path_; }

    // The key of a cabinet folder under `optionsText`: the options and the
    // name, size and modification time of every entry whose name begins
    // with "logdb" (its -wal and -journal files included).
    static QString keyOf(const QString &folderPath, const QString &optionsText);

    // Safe to call from several threads.
    std::optional<CabinetFigures> find(const QString &folderPath, const QString &key) const;
    void put(const QString &folderPath, const QString &key, const CabinetFigures &figures);

    // Writes the entries, merged over what the file holds now (another run
    // may have written other cabinets meanwhile). Throws UserError when the
    // file cannot be written.
    void save();

private:
    struct Entry {
        QString key;
        CabinetFigures figures;
    };
    QString path_;
    mutable std::mutex mutex_;
    QHash<QString, Entry> entries_; // by folder path
    QHash<QString, Entry> changed_;
};

} // namespace gl::fleet
