#include "SiteList.h"

#include "Errors.h"
#include "RemoteName.h"
#include "Sqlite.h"
#include "ViewsSuspended.h"

#include <algorithm>

namespace gl::remote {

namespace {
const QString kScelta = QStringLiteral("Scelta");
const QString kNome = QStringLiteral("Nome");
const QString kHost = QStringLiteral("Host");
const QString kUser = QStringLiteral("User");
const QString kPassword = QStringLiteral("Password");
const QString kCartella = QStringLiteral("Cartella");
const QString kPorta = QStringLiteral("Porta");
} // namespace

std::unique_ptr<MemTable> makeFtpTable(QObject *parent)
{
    std::vector<FieldDef> f;
    f.push_back({kScelta, FieldType::Text, 1});
    for (const QString &n : {kNome, kHost, kUser, kPassword, kCartella, kPorta}) f.push_back({n, FieldType::Text, 0});
    return std::make_unique<MemTable>(QStringLiteral("cdsFTP"), std::move(f), parent);
}

void fillSiteTable(MemTable &cdsFTP, sql::TableReader &tbFTP)
{
    tbFTP.deactivate();
    tbFTP.activate();
    // src and dst are paired by position, so a field added or moved in one must be added or moved
    // in the other. Their order need not match the table's, because each index is looked up by
    // name.
    const int src[] = {tbFTP.requireColumn(kNome),     tbFTP.requireColumn(kHost),  tbFTP.requireColumn(kUser),
                       tbFTP.requireColumn(kPassword), tbFTP.requireColumn(kPorta), tbFTP.requireColumn(kCartella)};
    const int dst[] = {cdsFTP.fieldByName(kNome),     cdsFTP.fieldByName(kHost),  cdsFTP.fieldByName(kUser),
                       cdsFTP.fieldByName(kPassword), cdsFTP.fieldByName(kPorta), cdsFTP.fieldByName(kCartella)};
    const int scelta = cdsFTP.fieldByName(kScelta);
    // Lives until the function returns, so it spans the emptying, all the appends and the final
    // move to the first row.
    ViewsSuspended suspended(cdsFTP);
    cdsFTP.empty();
    for (; !tbFTP.eof(); tbFTP.next()) {
        cdsFTP.append();
        cdsFTP.setText(scelta, QStringLiteral("N"));
        // A null column reads as the empty text; an integer Porta as its digits.
        for (int i = 0; i < 6; ++i) cdsFTP.setText(dst[i], tbFTP.isNull(src[i]) ? QString() : tbFTP.asText(src[i]));
        cdsFTP.post();
    }
    cdsFTP.first();
}

int portFromText(const QString &porta)
{
    bool ok = false;
    const int p = porta.toInt(&ok);
    // A number that parses is returned as it is: "2222" gives 2222, while "22a" or an empty text
    // gives 21.
    return ok ? p : 21;
}

Site siteFromCurrentRow(const MemTable &t)
{
    Site s;
    s.password = t.asText(t.fieldByName(kPassword));
    s.cartella = t.asText(t.fieldByName(kCartella));
    s.port = portFromText(t.asText(t.fieldByName(kPorta)));
    s.nome = t.asText(t.fieldByName(kNome));
    s.user = t.asText(t.fieldByName(kUser));
    s.host = t.asText(t.fieldByName(kHost));
    return s;
}

// Moves the table's cursor and leaves it past the last row, so a caller that needs the current row
// must restore it.
static std::vector<Site> sitesOf(MemTable &t, bool tickedOnly)
{
    std::vector<Site> out;
    const int scelta = t.fieldByName(kScelta);
    // Moving to the first row posts a pending tick first.
    for (t.first(); !t.eof(); t.next())
        if (!tickedOnly || t.asText(scelta) == QLatin1String("S")) out.push_back(siteFromCurrentRow(t));
    return out;
}

std::vector<Site> tickedSites(MemTable &t) { return sitesOf(t, true); }
std::vector<Site> allSites(MemTable &t) { return sitesOf(t, false); }

QString GetRootDir(const QString &Cartella)
{
    // Either separator counts as an ending, so "pub/" and "pub\" come back unchanged and "pub"
    // becomes "pub/".
    if (Cartella.endsWith(QLatin1Char('/')) || Cartella.endsWith(QLatin1Char('\\'))) return Cartella;
    return Cartella + QLatin1Char('/');
}

QString trimBlanksAndControls(const QString &s)
{
    // The kept text is the half-open range b to e. For " ab" followed by a newline, b stops at 1
    // and e at 3, giving "ab"; a text of blanks alone ends with b equal to e and gives an empty
    // text.
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 0x20) ++b;
    while (e > b && s.at(e - 1).unicode() <= 0x20) --e;
    return s.mid(b, e - b);
}

namespace {

// The folders Qt looks for plugins in, below each of its library paths (the
// plugin types of Qt 6 and its add-on modules). The program's folder is no
// longer among those paths, but a site folder of such a name beside the
// executable would become one again for any Qt that adds it back.
bool isQtPluginFolderName(const QString &nome)
{
    static const QStringList kFolders = {
        QStringLiteral("accessible"),
        QStringLiteral("accessiblebridge"),
        QStringLiteral("assetimporters"),
        QStringLiteral("audio"),
        QStringLiteral("bearer"),
        QStringLiteral("canbus"),
        QStringLiteral("designer"),
        QStringLiteral("egldeviceintegrations"),
        QStringLiteral("gamepads"),
        QStringLiteral("generic"),
        QStringLiteral("geometryloaders"),
        QStringLiteral("geoservices"),
        QStringLiteral("help"),
        QStringLiteral("iconengines"),
        QStringLiteral("imageformats"),
        QStringLiteral("mediaservice"),
        QStringLiteral("multimedia"),
        QStringLiteral("networkaccess"),
        QStringLiteral("networkinformation"),
        QStringLiteral("opcua"),
        QStringLiteral("platforminputcontexts"),
        QStringLiteral("platforms"),
        QStringLiteral("platformthemes"),
        QStringLiteral("playlistformats"),
        QStringLiteral("position"),
        QStringLiteral("printsupport"),
        QStringLiteral("qmllint"),
        QStringLiteral("qmltooling"),
        QStringLiteral("renderers"),
        QStringLiteral("renderplugins"),
        QStringLiteral("sceneparsers"),
        QStringLiteral("script"),
        QStringLiteral("scxmldatamodel"),
        QStringLiteral("sensorgestures"),
        QStringLiteral("sensors"),
        QStringLiteral("sqldrivers"),
        QStringLiteral("styles"),
        QStringLiteral("texttospeech"),
        QStringLiteral("tls"),
        QStringLiteral("virtualkeyboard"),
        QStringLiteral("webview"),
        QStringLiteral("xcbglintegrations"),
    };
    // Compared ignoring case, for a folder that is copied to a file system that does.
    return kFolders.contains(nome, Qt::CaseInsensitive) ||
           nome.startsWith(QLatin1String("wayland-"), Qt::CaseInsensitive) ||
           nome.compare(QLatin1String("qt.conf"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString siteNameProblem(const QString &nome)
{
    // NUL would cut the folder's path short, and any control character makes
    // a name that no listing shows as it is: refused, and shown escaped.
    const auto control =
        std::find_if(nome.begin(), nome.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
    if (control != nome.end())
        return QStringLiteral("Il nome del sito \"%1\" contiene un carattere di controllo (U+%2): il sito non viene "
                              "visitato.")
            .arg(escapedName(nome.toUtf8()))
            .arg(uint(control->unicode()), 4, 16, QLatin1Char('0'));
    // "." is the program's folder itself, under a name that only hides it
    // (an empty name is that folder openly, and stays allowed).
    if (nome == QLatin1String("."))
        return QStringLiteral("Il nome del sito \"%1\" è la cartella del programma stessa: il sito non viene visitato.")
            .arg(nome);
    if (isQtPluginFolderName(nome))
        return QStringLiteral("Il nome del sito \"%1\" è quello di una cartella di plugin di Qt o del file qt.conf: il "
                              "sito non viene visitato.")
            .arg(nome);
    if (nome.contains(QLatin1Char('/')) || nome.contains(QLatin1Char('\\')))
        return QStringLiteral("Il nome del sito \"%1\" contiene un separatore di cartella: il sito non viene visitato.")
            .arg(nome);
    if (nome == QLatin1String(".."))
        return QStringLiteral(
                   "Il nome del sito \"%1\" porta fuori dalla cartella del programma: il sito non viene visitato.")
            .arg(nome);
    return {};
}

} // namespace gl::remote
