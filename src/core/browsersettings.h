// The window and browser settings file (vuduradeze.ini): every section, key,
// type and default in one place. Reads and writes go straight to the file
// through IniFile, so a value is always what the file holds right now.
#pragma once

#include <QDate>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Where and how the main window is placed when it is activated.
struct WindowPlacement
{
    bool maximized = false;
    // The normal (restored) geometry: Left, Top, Width, Height.
    QRect geometry;
};

// One band of the cool bar at a given position: which band (its tag: 0 the
// menu bar, 1 the address band, 2 the button band), whether it starts a new
// line and its width in pixels.
struct BandState
{
    int tag = 0;
    bool brk = true;
    int width = 100;

    bool operator==(const BandState &) const = default;
};

class BrowserSettings
{
public:
    // Band tags, as stored in [cb<i>] obj.
    static constexpr int MenuBarBand = 0;
    static constexpr int AddressBand = 1;
    static constexpr int ButtonBand = 2;
    static constexpr int BandCount = 3;

    static constexpr int DefaultLeft = 0;
    static constexpr int DefaultTop = 0;
    static constexpr int DefaultWidth = 600;
    static constexpr int DefaultHeight = 480;
    static constexpr int DefaultHomePageOption = 2;
    static constexpr int DefaultSidePanelWidth = 200;
    static constexpr int DefaultBandWidth = 100;

    explicit BrowserSettings(QString iniPath);

    const QString &path() const { return m_path; }

    // [PROGRAM]
    QString enterDate() const;
    // Throws AppError("Unable to write to <path>") when the file cannot be written.
    void setEnterDate(const QString &date);
    bool beginMax() const;
    bool maximized() const;
    // BeginMax or Maximized maximizes; the stored coordinates are the normal
    // geometry (a width or height below 1 reads as its default).
    WindowPlacement placement() const;

    // [Internet Config] Option: 1 home pages at every start, 2 at the first
    // start of each day, anything else never.
    int homePageOption() const;

    // [Favorite]
    int sidePanelWidth() const;
    bool sidePanelVisible() const;

    // [cb0] .. [cb2]
    bool hasBandLayout() const; // whether [cb0] exists
    // The raw stored values of position i (defaults for missing keys).
    BandState storedBand(int position) const;
    // Throws AppError on a failed write.
    void writeBand(int position, const BandState &band);

    // [MstURL]: the values of all keys in file order (empty values included).
    QStringList homePages() const;

    // [HotURL] F<n> and [HotCap] F<n>; empty when not set.
    QString hotUrl(int n) const;
    QString hotCaption(int n) const;

    // [Update] URL: where the site-list update fetches the published list.
    QString siteListUpdateUrl() const;

private:
    QString m_path;
};

// ---- Home pages at start ----------------------------------------------------

// Today's date as the settings file stores it in EnterDate: "yyyyMMdd".
QString enterDateText(QDate date);

struct HomePageDecision
{
    bool open = false;
    // The value to write to [PROGRAM] EnterDate afterwards, if any.
    std::optional<QString> writeEnterDate;

    bool operator==(const HomePageDecision &) const = default;
};

// The once-a-day rule. Option 1: open, write nothing. Option 2: open when
// today differs from the stored date, and store today in either case.
// Any other option: nothing.
HomePageDecision decideHomePages(int option, const QString &storedEnterDate, QDate today);

// Applies the rule to the file: opens the home pages through the callback,
// then writes EnterDate when the rule says so. A failed write throws
// AppError("Unable to write to <path>").
void applyStartupHomePageRule(BrowserSettings &settings, QDate today, const std::function<void()> &openHomePages);

// Source of "today"; the main window holds one so that tests can set the date.
using Clock = std::function<QDate()>;
Clock systemClock();

// ---- Home pages and hot URLs on demand --------------------------------------

// Opens every [MstURL] value in file order (empty values are skipped); with
// no keys at all (section missing or empty) opens the maker's web site.
void OpenHomePages(const QString &iniPath, const std::function<void(const QString &)> &openUrl);

// Opens [HotURL] F<n> when it is set.
void OpenHotUrl(int n, const QString &iniPath, const std::function<void(const QString &)> &openUrl);

// ---- Tool-band layout -------------------------------------------------------

// Menu bar, address band, button band, each on its own line, 100 pixels wide.
QList<BandState> defaultBandLayout();

// The stored layout, position by position, or nothing when [cb0] is absent
// (the bands then keep their order and properties as built).
//
// The stored obj values must name each band exactly once. When they do not
// (a band named twice, or a value outside 0..2), the bands go back to the
// default order, and each band keeps the line break and width stored for it
// only where the file names it at exactly one position; the other bands get
// the default properties. A stored width below 1 reads as the default width.
std::optional<QList<BandState>> readBandLayout(const BrowserSettings &settings);

// The width each cool-bar position gets on activation: the widths of
// readBandLayout(), or each [cb<i>] Width (default 100) when [cb0] is absent.
QList<int> readBandWidths(const BrowserSettings &settings);

// Writes [cb<i>] obj, brk and Width for the first three bands, in one
// replacement of the file: after a crash it holds the old layout or the new
// one. Throws AppError("Unable to write to <path>") when the write fails;
// the file is then left as it was.
void SaveBandLayout(const QString &iniPath, const QList<BandState> &bands);
