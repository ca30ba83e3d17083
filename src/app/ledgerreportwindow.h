// "Submission report": the ledger's sites in a sortable, filterable table
// read straight from the database, with exports to CSV and HTML.
#pragma once

#include <QSqlQueryModel>
#include <QWidget>

class Ledger;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;

// The sites table as the report shows it; sorting and filtering are done by
// the database, and rows are fetched as the view scrolls.
class LedgerReportModel : public QSqlQueryModel
{
    Q_OBJECT
public:
    enum Column { Site, State, Changed, SubmittedAt, AnswerTitle, Filled, Note,
                  CheckState, HttpStatus, Captcha, FormChanged, ColumnCount };

    explicit LedgerReportModel(const QString &connectionName, QObject *parent = nullptr);

    void setStateFilter(const QString &state);
    void setTextFilter(const QString &text);
    QString stateFilter() const { return m_state; }
    // Runs the query again (after the ledger changed).
    void refresh();
    // The saved answer copy and the site address of a row.
    QString answerCopy(int row) const;
    QString siteAddress(int row) const;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order) override;

private:
    QString m_connection;
    QString m_state;
    QString m_text;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

class LedgerReportWindow : public QWidget
{
    Q_OBJECT
public:
    LedgerReportWindow(Ledger *ledger, QWidget *parent = nullptr);

    LedgerReportModel *model() const { return m_model; }
    QTableView *view() const { return m_view; }
    void setStateFilter(const QString &state);
    void refresh();

    // The rows shown (every one, not only those fetched yet), with the
    // header first, as text.
    QList<QStringList> records();
    bool exportCsv(const QString &path);
    bool exportHtml(const QString &path);

signals:
    void openSiteRequested(const QString &site);
    void openFileRequested(const QString &path);

private:
    void openAnswerCopy();
    void askAndExport(bool csv);

    LedgerReportModel *m_model;
    QTableView *m_view;
    QComboBox *m_stateBox;
    QLineEdit *m_textBox;
    QPushButton *m_answerButton;
};
