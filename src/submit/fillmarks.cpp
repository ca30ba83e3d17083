/*
 * Drives the outlines and the focus a fill leaves on a page by running the script from the
 * resources in the application's isolated world. Each call sends the whole script followed by one
 * call into its namespace, with a JSON argument built here, and returns without waiting for a
 * result.
 */
#include "submit/fillmarks.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace {

// The script is read once, on first use, and kept. If the resource is absent, the program stops at
// the first call.
const QString &scriptSource()
{
    static const QString source = [] {
        QFile file(QStringLiteral(":/js/fillmarks.js"));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("The fill-marks script is missing from the resources.");
        return QString::fromUtf8(file.readAll());
    }();
    return source;
}

QJsonArray pathJson(const QList<int> &path)
{
    QJsonArray array;
    for (int index : path)
        array.append(index);
    return array;
}

void call(QWebEnginePage *page, const QString &function, const QJsonObject &argument)
{
    if (!page)
        return;
    page->runJavaScript(fillmarks::scriptCall(function, QJsonDocument(argument).toJson(QJsonDocument::Compact)),
                        QWebEngineScript::ApplicationWorld);
}

} // namespace

namespace fillmarks {

QString scriptCall(const QString &function, const QByteArray &jsonArgument)
{
    // The argument is JSON, a JavaScript literal: page text stays data.
    return scriptSource() + QLatin1String("\n;varembraFillMarks.") + function + QLatin1Char('(')
        + QString::fromUtf8(jsonArgument) + QLatin1String(");");
}

// Each distinct frame path is sent once in frames. fields is a flat list of triples: frame
// position, element index, name. Example: fields 4 and 7 in the top document and field 2 in frame
// {1} give frames [[],[1]] and fields [0,4,a,0,7,b,1,2,c].
void mark(QWebEnginePage *page, const FillReport &report)
{
    QJsonArray frames;
    QHash<QList<int>, int> frameIndex;
    QJsonArray fields;
    for (const WrittenField &field : report.written) {
        auto at = frameIndex.constFind(field.frame);
        if (at == frameIndex.cend()) {
            frames.append(pathJson(field.frame));
            at = frameIndex.insert(field.frame, int(frames.size()) - 1);
        }
        fields.append(*at);
        fields.append(field.index);
        fields.append(field.name);
    }
    call(page, QStringLiteral("mark"), QJsonObject{{QStringLiteral("frames"), frames}, {QStringLiteral("fields"), fields}});
}

void clear(QWebEnginePage *page)
{
    call(page, QStringLiteral("clear"), QJsonObject());
}

void focus(QWebEnginePage *page, const FilledFieldRef &field)
{
    call(page, QStringLiteral("focus"),
         QJsonObject{{QStringLiteral("frame"), pathJson(field.frame)},
                     {QStringLiteral("index"), field.index},
                     {QStringLiteral("name"), field.name}});
}

} // namespace fillmarks
