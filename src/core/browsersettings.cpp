/*
 * Reads and writes vuduradeze.ini, building a fresh IniFile over m_path for each access so every
 * value comes straight from the file. Free functions build on BrowserSettings. The start-up
 * home-page rule decides and then writes EnterDate. Home pages and hot URLs are opened through
 * caller callbacks. The cool-bar layout is read back, checked so that each band is named exactly
 * once, and saved in a single write.
 */
#include "core/browsersettings.h"

#include "core/appinfo.h"
#include "core/inifile.h"

#include <QtGlobal>

namespace {

const QString ProgramSection = QStringLiteral("PROGRAM");
const QString InternetConfigSection = QStringLiteral("Internet Config");
const QString FavoriteSection = QStringLiteral("Favorite");
const QString HomePagesSection = QStringLiteral("MstURL");
const QString HotUrlSection = QStringLiteral("HotURL");
const QString HotCaptionSection = QStringLiteral("HotCap");
const QString UpdateSection = QStringLiteral("Update");

// Position 2 gives "cb2".
QString bandSection(int position)
{
    return QStringLiteral("cb%1").arg(position);
}

// Hot key 5 gives "F5".
QString hotKey(int n)
{
    return QStringLiteral("F%1").arg(n);
}

// positiveOr(0, 600) gives 600 and positiveOr(1, 600) gives 1, so only values of 1 or more are
// kept.
int positiveOr(int value, int fallback)
{
    return value >= 1 ? value : fallback;
}

} // namespace

BrowserSettings::BrowserSettings(QString iniPath)
    : m_path(std::move(iniPath))
{
}

QString BrowserSettings::enterDate() const
{
    return IniFile(m_path).readString(ProgramSection, QStringLiteral("EnterDate"));
}

void BrowserSettings::setEnterDate(const QString &date)
{
    IniFile(m_path).writeString(ProgramSection, QStringLiteral("EnterDate"), date);
}

bool BrowserSettings::beginMax() const
{
    return IniFile(m_path).readBool(ProgramSection, QStringLiteral("BeginMax"), false);
}

bool BrowserSettings::maximized() const
{
    return IniFile(m_path).readBool(ProgramSection, QStringLiteral("Maximized"), true);
}

WindowPlacement BrowserSettings::placement() const
{
    const IniFile ini(m_path);
    WindowPlacement p;
    // Maximized defaults to true, so a file holding neither key starts maximized.
    p.maximized = beginMax() || maximized();
    // Left and Top are used as stored, negative values included; only the size is checked.
    const int left = ini.readInteger(ProgramSection, QStringLiteral("Left"), DefaultLeft);
    const int top = ini.readInteger(ProgramSection, QStringLiteral("Top"), DefaultTop);
    // A zero or negative size would leave no window to see.
    const int width = positiveOr(ini.readInteger(ProgramSection, QStringLiteral("Width"), DefaultWidth), DefaultWidth);
    const int height = positiveOr(ini.readInteger(ProgramSection, QStringLiteral("Height"), DefaultHeight), DefaultHeight);
    p.geometry = QRect(left, top, width, height);
    return p;
}

int BrowserSettings::homePageOption() const
{
    // A missing key reads as option 2, the once-a-day rule.
    return IniFile(m_path).readInteger(InternetConfigSection, QStringLiteral("Option"), DefaultHomePageOption);
}

int BrowserSettings::sidePanelWidth() const
{
    return IniFile(m_path).readInteger(FavoriteSection, QStringLiteral("Width"), DefaultSidePanelWidth);
}

bool BrowserSettings::sidePanelVisible() const
{
    return IniFile(m_path).readBool(FavoriteSection, QStringLiteral("Visible"), true);
}

bool BrowserSettings::hasBandLayout() const
{
    // Only [cb0] is checked; missing [cb1] or [cb2] later read their defaults through storedBand.
    return IniFile(m_path).sectionExists(bandSection(0));
}

BandState BrowserSettings::storedBand(int position) const
{
    const IniFile ini(m_path);
    const QString section = bandSection(position);
    BandState band;
    // A missing obj reads as tag 0, so a file holding only [cb0] names band 0 three times.
    band.tag = ini.readInteger(section, QStringLiteral("obj"), 0);
    band.brk = ini.readBool(section, QStringLiteral("brk"), true);
    band.width = ini.readInteger(section, QStringLiteral("Width"), DefaultBandWidth);
    return band;
}

void BrowserSettings::writeBand(int position, const BandState &band)
{
    const QString section = bandSection(position);
    // All three keys go to the file in one write.
    IniFile(m_path).writeStrings({
        { section, QStringLiteral("obj"), QString::number(band.tag) },
        { section, QStringLiteral("brk"), band.brk ? QStringLiteral("1") : QStringLiteral("0") },
        { section, QStringLiteral("Width"), QString::number(band.width) },
    });
}

QStringList BrowserSettings::homePages() const
{
    const IniFile ini(m_path);
    QStringList urls;
    const QStringList keys = ini.readSectionKeys(HomePagesSection);
    for (const QString &key : keys)
        urls.append(ini.readString(HomePagesSection, key));
    return urls;
}

QString BrowserSettings::hotUrl(int n) const
{
    return IniFile(m_path).readString(HotUrlSection, hotKey(n));
}

QString BrowserSettings::hotCaption(int n) const
{
    return IniFile(m_path).readString(HotCaptionSection, hotKey(n));
}

QString BrowserSettings::siteListUpdateUrl() const
{
    // Without [Update] URL, the published site-list address is used.
    return IniFile(m_path).readString(UpdateSection, QStringLiteral("URL"), appinfo::SiteListDownloadUrl);
}

// ---- Home pages at start ----------------------------------------------------

QString enterDateText(QDate date)
{
    // Year, month and day come as zero-padded digits, so two texts match exactly when the dates
    // do.
    return date.toString(QStringLiteral("yyyyMMdd"));
}

HomePageDecision decideHomePages(int option, const QString &storedEnterDate, QDate today)
{
    HomePageDecision decision;
    if (option == 1) {
        decision.open = true;
    } else if (option == 2) {
        const QString todayText = enterDateText(today);
        decision.open = todayText != storedEnterDate;
        // Today is written whether or not the pages open, so later starts on the same day compare
        // equal and open nothing.
        decision.writeEnterDate = todayText;
    }
    return decision;
}

void applyStartupHomePageRule(BrowserSettings &settings, QDate today, const std::function<void()> &openHomePages)
{
    const HomePageDecision decision = decideHomePages(settings.homePageOption(), settings.enterDate(), today);
    // An empty callback opens nothing, yet EnterDate is still written. Opening comes first, so a
    // failed write throws only after the pages have opened.
    if (decision.open && openHomePages)
        openHomePages();
    if (decision.writeEnterDate)
        settings.setEnterDate(*decision.writeEnterDate);
}

Clock systemClock()
{
    // The lambda reads the date on every call rather than once.
    return [] { return QDate::currentDate(); };
}

// ---- Home pages and hot URLs on demand --------------------------------------

void OpenHomePages(const QString &iniPath, const std::function<void(const QString &)> &openUrl)
{
    const QStringList urls = BrowserSettings(iniPath).homePages();
    if (urls.isEmpty()) {
        // With no keys at all, the program's own start page opens.
        openUrl(appinfo::StartPageUrl);
        return;
    }
    for (const QString &url : urls) {
        // A section holding only empty values opens nothing.
        if (!url.isEmpty())
            openUrl(url);
    }
}

void OpenHotUrl(int n, const QString &iniPath, const std::function<void(const QString &)> &openUrl)
{
    const QString url = BrowserSettings(iniPath).hotUrl(n);
    if (!url.isEmpty())
        openUrl(url);
}

// ---- Tool-band layout -------------------------------------------------------

QList<BandState> defaultBandLayout()
{
    QList<BandState> bands;
    // Tags 0 to 2 in order, each starting a new line at the default width.
    for (int tag = 0; tag < BrowserSettings::BandCount; ++tag)
        bands.append(BandState{tag, true, BrowserSettings::DefaultBandWidth});
    return bands;
}

std::optional<QList<BandState>> readBandLayout(const BrowserSettings &settings)
{
    if (!settings.hasBandLayout())
        return std::nullopt;

    QList<BandState> stored;
    for (int i = 0; i < BrowserSettings::BandCount; ++i) {
        BandState band = settings.storedBand(i);
        // Widths are corrected before the checks, so both the stored and the fallback layouts
        // carry widths of at least 1.
        band.width = positiveOr(band.width, BrowserSettings::DefaultBandWidth);
        stored.append(band);
    }

    // How many positions name each band; a valid layout names each once.
    int namedAt[BrowserSettings::BandCount] = {-1, -1, -1};
    int timesNamed[BrowserSettings::BandCount] = {0, 0, 0};
    bool inRange = true;
    for (int i = 0; i < BrowserSettings::BandCount; ++i) {
        const int tag = stored[i].tag;
        // An out-of-range tag is counted for no band, so the layout fails the each-once check.
        if (tag < 0 || tag >= BrowserSettings::BandCount) {
            inRange = false;
            continue;
        }
        ++timesNamed[tag];
        namedAt[tag] = i;
    }
    // Example: stored obj values 1, 1, 2 give timesNamed {0, 2, 1}. The layout is rejected, band 2
    // keeps position 2's brk and width, and bands 0 and 1 get the defaults.
    bool eachOnce = inRange;
    for (int tag = 0; tag < BrowserSettings::BandCount; ++tag)
        eachOnce = eachOnce && timesNamed[tag] == 1;
    if (eachOnce)
        return stored;

    // Not a usable order: default order, keeping a band's own stored
    // properties only where the file leaves no doubt which band they are for.
    QList<BandState> bands = defaultBandLayout();
    for (int tag = 0; tag < BrowserSettings::BandCount; ++tag) {
        // A band named twice is ambiguous, and a band named nowhere has nothing stored, so both
        // keep the defaults.
        if (timesNamed[tag] == 1) {
            bands[tag].brk = stored[namedAt[tag]].brk;
            bands[tag].width = stored[namedAt[tag]].width;
        }
    }
    return bands;
}

QList<int> readBandWidths(const BrowserSettings &settings)
{
    QList<int> widths;
    if (const auto layout = readBandLayout(settings)) {
        for (const BandState &band : *layout)
            widths.append(band.width);
    } else {
        // Without [cb0], each position's own stored width is used, with widths below 1 read as the
        // default.
        for (int i = 0; i < BrowserSettings::BandCount; ++i)
            widths.append(positiveOr(settings.storedBand(i).width, BrowserSettings::DefaultBandWidth));
    }
    return widths;
}

void SaveBandLayout(const QString &iniPath, const QList<BandState> &bands)
{
    // One replacement of the file for all bands: a layout half written
    // would name a band twice and read back as the default layout.
    QList<IniFile::Entry> entries;
    // Bands past the third are ignored. With fewer than three, only those positions are written.
    const qsizetype count = qMin<qsizetype>(bands.size(), BrowserSettings::BandCount);
    for (qsizetype i = 0; i < count; ++i) {
        const QString section = bandSection(int(i));
        entries.append({ section, QStringLiteral("obj"), QString::number(bands[i].tag) });
        entries.append({ section, QStringLiteral("brk"), bands[i].brk ? QStringLiteral("1") : QStringLiteral("0") });
        entries.append({ section, QStringLiteral("Width"), QString::number(bands[i].width) });
    }
    IniFile(iniPath).writeStrings(entries);
}
