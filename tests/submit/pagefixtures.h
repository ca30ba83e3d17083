// Small builders for in-memory page documents and a readable form of the
// operations recorded on them, shared by the submission engine's tests.
#pragma once

#include "submit/feedinfo.h"
#include "submit/memorydocument.h"

#include <QStringList>

#include <memory>

namespace fixtures {

inline ElementData input(const QString &type, const QString &name, const QString &value = {},
                         const QString &alt = {})
{
    ElementData e;
    e.type = type;
    e.name = name;
    e.value = value;
    e.alt = alt;
    return e;
}

// A non-input element (textarea, select, button, a, img ...).
inline ElementData other(const QString &tag, const QString &name, const QString &value = {})
{
    ElementData e;
    e.tag = tag;
    e.type = QString();
    e.name = name;
    e.value = value;
    return e;
}

// An ordinary page: enough body text to be processed as it is.
inline std::shared_ptr<DocumentData> page(const QList<ElementData> &elements,
                                          const QString &bodyText = QStringLiteral("Submit your feed"))
{
    auto data = std::make_shared<DocumentData>();
    data->bodyText = bodyText;
    data->elements = elements;
    return data;
}

// A frameset page: no body text, only frames.
inline std::shared_ptr<DocumentData> frameset(const QList<FrameData> &frames)
{
    auto data = std::make_shared<DocumentData>();
    data->frames = frames;
    return data;
}

inline FrameData frame(std::shared_ptr<DocumentData> document)
{
    FrameData f;
    f.document = std::move(document);
    return f;
}

inline FrameData frameOfKind(FrameData::Kind kind)
{
    FrameData f;
    f.kind = kind;
    f.document = page({input(QStringLiteral("text"), QStringLiteral("homepage"))});
    return f;
}

inline FeedInfo sampleFeed()
{
    FeedInfo feed;
    feed.Url = QStringLiteral("http://feeds.example.org/news.xml");
    feed.EMail = QStringLiteral("owner@example.org");
    feed.Category = QStringLiteral("Science");
    return feed;
}

// "value 2 text", "check 3", "click 4"; frame documents prefixed "frame 1: ".
inline QString describe(const DocumentOp &op)
{
    QString text;
    switch (op.kind) {
    case DocumentOp::Kind::SetValue:
        text = QStringLiteral("value %1 %2").arg(op.index).arg(op.value);
        break;
    case DocumentOp::Kind::SetChecked:
        text = QStringLiteral("%1 %2").arg(op.checked ? QStringLiteral("check") : QStringLiteral("uncheck")).arg(op.index);
        break;
    case DocumentOp::Kind::Click:
        text = QStringLiteral("click %1").arg(op.index);
        break;
    }
    if (!op.frame.isEmpty()) {
        QStringList path;
        for (int i : op.frame)
            path.append(QString::number(i));
        text.prepend(QStringLiteral("frame %1: ").arg(path.join(QLatin1Char('.'))));
    }
    return text.trimmed();
}

inline QStringList describe(const QList<DocumentOp> &ops)
{
    QStringList list;
    for (const DocumentOp &op : ops)
        list.append(describe(op));
    return list;
}

} // namespace fixtures
