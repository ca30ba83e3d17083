/*
 * Shows the ledger's sites table through a QSqlQueryModel whose SQL is rebuilt on each filter or
 * sort change, so filtering and ordering happen in the database and the view fetches rows as it
 * scrolls. The window wires a state combo box and a text box to the model's filters, and re-runs
 * the query when the ledger reports a change while the window is visible. Double clicks and the
 * answer button become open requests. Exports first fetch every row, then render the displayed
 * text with a header row and write it through QSaveFile.
 */
#include "app/ledgerreportwindow.h"

#include "core/messages.h"
#include "submit/ledger/ledger.h"
#include "submit/ledger/ledgerreport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Query columns: the shown ones in Column order, then the hidden ones.
const char *const kSelect =
    "SELECT address, state, changed_at, submitted_at, answer_title, filled, note,"
    " check_state, check_status, check_captcha, check_changed, answer_copy FROM sites";
// Index of answer_copy in kSelect. It equals ColumnCount, so records() never exports it, and the
// view hides it.
constexpr int AnswerCopyColumn = 11;
// Column names in Column order, indexed by the view's sort column, so only these fixed names are
// ever put into ORDER BY.
const char *const kSortColumns[] = {"address", "state", "changed_at", "submitted_at", "answer_title", "filled",
                                    "note", "check_state", "check_status", "check_captcha", "check_changed"};

// Stored times are ISO text with milliseconds. A valid one is shown in local time to the minute,
// an unparsable one as stored, and NULL as an empty string.
QString showTime(const QVariant &value)
{
    if (value.isNull())
        return {};
    const QDateTime t = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    return t.isValid() ? t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) : value.toString();
}
} // namespace

// Runs the query at once, so the model holds unfiltered rows in list order before any view asks
// for them.
LedgerReportModel::LedgerReportModel(const QString &connectionName, QObject *parent)
    : QSqlQueryModel(parent)
    , m_connection(connectionName)
{
    refresh();
}

// Only stores the filter; it takes effect at the next refresh, which the window's handlers call
// right after.
void LedgerReportModel::setStateFilter(const QString &state)
{
    m_state = state;
}

// Surrounding blanks are dropped, so a text of only spaces means no text filter.
void LedgerReportModel::setTextFilter(const QString &text)
{
    m_text = text.trimmed();
}

void LedgerReportModel::refresh()
{
    QString sql = QString::fromLatin1(kSelect);
    QStringList where;
    if (!m_state.isEmpty())
        where.append(QStringLiteral("state = :state"));
    // One :text placeholder serves all three LIKE tests, with backslash as their escape character.
    if (!m_text.isEmpty())
        where.append(QStringLiteral("(address LIKE :text ESCAPE '\\' OR note LIKE :text ESCAPE '\\'"
                                    " OR answer_title LIKE :text ESCAPE '\\')"));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    // A sorted column puts NULLs last in either direction, then breaks ties by list position (rows
    // without one come after) and rowid, so equal values keep a stable order. A sort column of -1
    // gives plain list order.
    if (m_sortColumn >= 0 && m_sortColumn < ColumnCount)
        sql += QStringLiteral(" ORDER BY %1 IS NULL, %1 %2, list_pos IS NULL, list_pos, rowid")
                   .arg(QLatin1String(kSortColumns[m_sortColumn]),
                        m_sortOrder == Qt::AscendingOrder ? QStringLiteral("ASC") : QStringLiteral("DESC"));
    else
        sql += QStringLiteral(" ORDER BY list_pos IS NULL, list_pos, rowid");
    // The connection is looked up by name and the statement is prepared again on every refresh.
    QSqlQuery query(QSqlDatabase::database(m_connection));
    query.prepare(sql);
    if (!m_state.isEmpty())
        query.bindValue(QStringLiteral(":state"), m_state);
    if (!m_text.isEmpty()) {
        QString pattern = m_text;
        // Backslashes are escaped first, so the ones added for % and _ are not doubled. For
        // example, 50%_off becomes %50\%\_off%, which matches that exact text anywhere in the
        // field.
        pattern.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
        query.bindValue(QStringLiteral(":text"), u'%' + pattern + u'%');
    }
    query.exec();
    setQuery(std::move(query));
}

QString LedgerReportModel::answerCopy(int row) const
{
    // Reads the hidden column through the base class, which returns the raw stored path.
    return QSqlQueryModel::data(index(row, AnswerCopyColumn)).toString();
}

QString LedgerReportModel::siteAddress(int row) const
{
    return QSqlQueryModel::data(index(row, Site)).toString();
}

// Only display and tooltip text is converted, so a tooltip repeats the cell. Every other role goes
// to the base model unchanged.
QVariant LedgerReportModel::data(const QModelIndex &idx, int role) const
{
    if (!idx.isValid())
        return {};
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return QSqlQueryModel::data(idx, role);
    const QVariant value = QSqlQueryModel::data(idx, Qt::DisplayRole);
    switch (idx.column()) {
    case Changed:
    case SubmittedAt:
        return showTime(value);
    // filled holds a JSON array of field names, shown separated by spaces, so ["email","name"]
    // shows as email name. Text that is not an array gives an empty cell.
    case Filled: {
        QStringList names;
        for (const QJsonValue &v : QJsonDocument::fromJson(value.toString().toUtf8()).array())
            names.append(v.toString());
        return names.join(u' ');
    }
    // NULL means the check has not run and stays blank, which keeps it apart from a stored 0,
    // shown as no.
    case Captcha:
        return value.isNull() ? QString() : value.toInt() ? tr("yes") : tr("no");
    case FormChanged:
        return value.isNull() ? QString() : value.toInt() ? tr("changed") : tr("same");
    default:
        return value.isNull() ? QVariant(QString()) : value;
    }
}

QVariant LedgerReportModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display headers are named here. names.value gives an empty string for any
    // section past the twelve names.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QSqlQueryModel::headerData(section, orientation, role);
    static const QStringList names{tr("Site"), tr("State"), tr("Last change"), tr("Submitted at"),
                                   tr("Answer page title"), tr("Fields filled"), tr("Note"), tr("Check"),
                                   tr("HTTP status"), tr("Captcha"), tr("Form changed"), tr("Answer copy")};
    return names.value(section);
}

// Sorting re-runs the SQL instead of sorting the fetched rows, so rows not yet fetched are ordered
// too. refresh ignores any column outside the range.
void LedgerReportModel::sort(int column, Qt::SortOrder order)
{
    m_sortColumn = column;
    m_sortOrder = order;
    refresh();
}

LedgerReportWindow::LedgerReportWindow(Ledger *ledger, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_model(new LedgerReportModel(ledger->connectionName(), this))
    , m_view(new QTableView(this))
    , m_stateBox(new QComboBox(this))
    , m_textBox(new QLineEdit(this))
    , m_answerButton(new QPushButton(tr("Open answer copy"), this))
{
    setObjectName(QStringLiteral("frmSubmissionReport"));
    setWindowTitle(tr("Submission report"));
    resize(900, 500);
    m_stateBox->setObjectName(QStringLiteral("cmbState"));
    m_stateBox->addItem(tr("All states"), QString());
    for (const QString &state : ledgerstate::all())
        m_stateBox->addItem(state, state);
    m_textBox->setObjectName(QStringLiteral("edtFilter"));
    m_textBox->setPlaceholderText(tr("Filter by site, note or answer title"));
    m_textBox->setClearButtonEnabled(true);
    auto *exportCsvButton = new QPushButton(tr("Export CSV"), this);
    exportCsvButton->setObjectName(QStringLiteral("btnExportCsv"));
    auto *exportHtmlButton = new QPushButton(tr("Export HTML"), this);
    exportHtmlButton->setObjectName(QStringLiteral("btnExportHtml"));
    m_answerButton->setObjectName(QStringLiteral("btnAnswerCopy"));

    m_view->setObjectName(QStringLiteral("tblReport"));
    m_view->setModel(m_model);
    m_view->setSortingEnabled(true);
    // With sorting enabled, setting the indicator to -1 reaches sort(-1), so the table starts in
    // list order with no column marked.
    m_view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The answer path stays in the model for openAnswerCopy but is not shown.
    m_view->setColumnHidden(AnswerCopyColumn, true);
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->verticalHeader()->hide();

    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(tr("State:"), this));
    filters->addWidget(m_stateBox);
    filters->addWidget(m_textBox, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_answerButton);
    buttons->addStretch(1);
    buttons->addWidget(exportCsvButton);
    buttons->addWidget(exportHtmlButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(m_view, 1);
    layout->addLayout(buttons);

    connect(m_stateBox, &QComboBox::currentIndexChanged, this, [this] {
        m_model->setStateFilter(m_stateBox->currentData().toString());
        m_model->refresh();
    });
    connect(m_textBox, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_model->setTextFilter(text);
        m_model->refresh();
    });
    connect(m_view, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            emit openSiteRequested(m_model->siteAddress(index.row()));
    });
    connect(m_answerButton, &QPushButton::clicked, this, &LedgerReportWindow::openAnswerCopy);
    connect(exportCsvButton, &QPushButton::clicked, this, [this] { askAndExport(true); });
    connect(exportHtmlButton, &QPushButton::clicked, this, [this] { askAndExport(false); });
    // The ledger changes while the window is open: the rows follow.
    connect(ledger, &Ledger::siteChanged, this, [this] {
        // A hidden window skips the query, so its rows can be stale until refresh is called.
        if (isVisible())
            refresh();
    });
}

// A state that is not in the combo box falls back to All states. Setting the index refreshes
// through the combo's handler only when the index actually changes. The filter is stored again
// here in either case, without a refresh.
void LedgerReportWindow::setStateFilter(const QString &state)
{
    const int index = m_stateBox->findData(state);
    m_stateBox->setCurrentIndex(index < 0 ? 0 : index);
    m_model->setStateFilter(m_stateBox->currentData().toString());
}

void LedgerReportWindow::refresh()
{
    m_model->refresh();
}

// Fetches every remaining row first, since the view only fetches as it scrolls. Cells come through
// data(), so an export holds the same text as the table, with local times and yes/no for captchas.
QList<QStringList> LedgerReportWindow::records()
{
    while (m_model->canFetchMore())
        m_model->fetchMore();
    QList<QStringList> records;
    QStringList header;
    for (int c = 0; c < LedgerReportModel::ColumnCount; ++c)
        header.append(m_model->headerData(c, Qt::Horizontal).toString());
    records.append(header);
    for (int r = 0; r < m_model->rowCount(); ++r) {
        QStringList record;
        for (int c = 0; c < LedgerReportModel::ColumnCount; ++c)
            record.append(m_model->data(m_model->index(r, c)).toString());
        records.append(record);
    }
    return records;
}

namespace {
// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
// short write leaves any existing file as it was. The error is shown and false is returned.
bool writeFile(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        messages().error(QObject::tr("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
        return false;
    }
    return true;
}
} // namespace

bool LedgerReportWindow::exportCsv(const QString &path)
{
    return writeFile(path, csvDocument(records()));
}

bool LedgerReportWindow::exportHtml(const QString &path)
{
    return writeFile(path, htmlTableDocument(windowTitle(), records()));
}

void LedgerReportWindow::askAndExport(bool csv)
{
    const QString filter = csv ? tr("CSV files (*.csv)") : tr("HTML files (*.html *.htm)");
    const QString suggested = QDir::home().filePath(csv ? QStringLiteral("submission-report.csv")
                                                        : QStringLiteral("submission-report.html"));
    const QString path = QFileDialog::getSaveFileName(this, csv ? tr("Export CSV") : tr("Export HTML"), suggested, filter);
    // An empty path means the dialog was cancelled. The export's result is not reported beyond the
    // message writeFile gives on failure.
    if (path.isEmpty())
        return;
    if (csv)
        exportCsv(path);
    else
        exportHtml(path);
}

// With single-row selection, the current index is on the chosen row. A row with no copy, or whose
// file no longer exists, gives a message naming the site instead.
void LedgerReportWindow::openAnswerCopy()
{
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid()) {
        messages().inform(tr("Select a site first."));
        return;
    }
    const QString copy = m_model->answerCopy(current.row());
    if (copy.isEmpty() || !QFileInfo::exists(copy)) {
        messages().inform(tr("No copy of an answer page is saved for %1.").arg(m_model->siteAddress(current.row())));
        return;
    }
    emit openFileRequested(copy);
}
