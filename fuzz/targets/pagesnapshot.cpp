// The JSON snapshot a page returns to the engine. Pages are hostile: any text
// must become a bounded document model, and the fill, login and submit
// routines must run on it without crashing; what they record refers only to
// elements and frames that exist.
#include "fuzzcheck.h"
#include "targets.h"

#include "submit/dispatcher.h"
#include "submit/memorydocument.h"
#include "submit/webpagedocument.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Reads everything the routines may read, through the document interface.
void walk(PageDocument &document, int depth)
{
    try {
        document.bodyTextLength();
    } catch (const PageError &) {
    }
    const int elements = document.elementCount();
    for (int i = 0; i < elements; ++i) {
        PageElement *element = document.element(i);
        try {
            element->isInput();
            element->type();
            element->name();
            element->property(QStringLiteral("value"));
            element->property(QStringLiteral("alt"));
            element->view();
        } catch (const PageError &) {
        }
    }
    for (int f = 0; f < document.frameCount(); ++f) {
        try {
            if (PageDocument *frame = document.frameDocument(f)) {
                FUZZ_CHECK(depth == 0, QStringLiteral("frames deeper than one level"));
                walk(*frame, depth + 1);
            }
        } catch (const PageError &) {
        }
    }
}

const DocumentData *documentAt(const DocumentData &top, const QList<int> &path)
{
    const DocumentData *doc = &top;
    for (int f : path) {
        if (f < 0 || f >= doc->frames.size() || !doc->frames[f].document)
            return nullptr;
        doc = doc->frames[f].document.get();
    }
    return doc;
}

} // namespace

namespace fuzz {

void pageSnapshot(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !json.isObject())
        return;

#ifdef VAREMBRA_FUZZING
    // A claimed count of hundreds of thousands of elements only makes the
    // model large (the cap on it is replayed by the regression test): the
    // fuzzer's time goes to the shapes of small ones.
    const auto claims = [](const QJsonObject &doc) { return doc.value(QLatin1String("count")).toDouble() > 20000; };
    if (claims(json.object()))
        return;
    for (const QJsonValue &frame : json.object().value(QLatin1String("frames")).toArray()) {
        if (claims(frame.toObject().value(QLatin1String("document")).toObject()))
            return;
    }
#endif
    const std::shared_ptr<DocumentData> snapshot = documentDataFromJson(json.object());
    FUZZ_CHECK(snapshot != nullptr, QStringLiteral("no document"));

    qsizetype total = snapshot->elements.size();
    for (const FrameData &frame : snapshot->frames)
        total += frame.document ? frame.document->elements.size() : 0;
    FUZZ_CHECK(total <= MaxSnapshotElements, QString::number(total));
    if (total > 20000)
        return;

    {
        MemoryDocument document(snapshot);
        walk(document, 0);
    }

    ProcessContext context;
    context.feed.Category = QStringLiteral("Blogs");
    context.feed.Url = QStringLiteral("http://example.org/feed.xml");
    context.feed.EMail = QStringLiteral("me@example.org");
    context.feed.Title = QStringLiteral("Example feed");
    context.userName = [] { return QStringLiteral("user"); };
    context.password = [] { return QStringLiteral("secret"); };
    for (const QString &mode : { QString(), QStringLiteral("login"), QStringLiteral("submit") }) {
        auto copy = documentDataFromJson(json.object());
        MemoryDocument document(copy);
        const ProcessResult result = ProcessPage(&document, mode, context);
        for (const DocumentOp &op : document.operations()) {
            const DocumentData *target = documentAt(*copy, op.frame);
            FUZZ_CHECK(target != nullptr, QStringLiteral("an operation on a frame that does not exist"));
            FUZZ_CHECK(op.index >= 0 && op.index < target->elements.size(),
                       QStringLiteral("an operation on element %1").arg(op.index));
        }
        Q_UNUSED(result);
    }
}

} // namespace fuzz
