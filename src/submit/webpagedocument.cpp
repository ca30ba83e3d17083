#include "submit/webpagedocument.h"

#include "submit/captcha.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <exception>

namespace {

const QString &scriptSource()
{
    static const QString source = [] {
        QFile file(QStringLiteral(":/js/pagedocument.js"));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("The page-document script is missing from the resources.");
        return QString::fromUtf8(file.readAll());
    }();
    return source;
}

// Defines the script's namespace (once per document: the script keeps the
// one it finds) and then calls one of its functions. The definition is the
// same text every time, so the engine compiles it once and not on every call;
// the call is small. Both are sent at once and run in order, so a call is
// still one round trip. The argument is JSON text, which is a JavaScript
// literal: page or user text travels as data and is never part of the
// script's code.
void runScriptCall(QWebEnginePage *page, QLatin1StringView function, const QByteArray &jsonArgument,
                   const std::function<void(const QVariant &)> &callback)
{
    static const QString definition = scriptSource() + QLatin1String("\n;0");
    page->runJavaScript(definition, QWebEngineScript::ApplicationWorld);
    QString call = QLatin1String("typeof varembraPageDocument === 'object' ? varembraPageDocument.");
    call += function;
    call += QLatin1Char('(');
    call += QString::fromUtf8(jsonArgument);
    call += QLatin1String(") : null;");
    page->runJavaScript(call, QWebEngineScript::ApplicationWorld, callback);
}

QJsonObject parseAnswer(const QVariant &result, bool *ok)
{
    *ok = false;
    if (result.typeId() != QMetaType::QString)
        return {};
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(result.toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !json.isObject())
        return {};
    *ok = true;
    return json.object();
}

// The element at column slot `j`, or nullptr when the snapshot is not ours.
ElementData *elementAtSlot(const QJsonArray &index, qsizetype j, DocumentData &data)
{
    if (j < 0 || j >= index.size())
        return nullptr;
    const int i = index.at(j).toInt(-1);
    if (i < 0 || i >= data.elements.size())
        return nullptr;
    return &data.elements[i];
}

// The "flags", "texts" and "options" columns: what the user sees of each
// form element.
void readViews(const QJsonObject &json, const QJsonArray &index, DocumentData &data)
{
    enum Flag { Hidden = 1, Disabled = 2, ReadOnly = 4, Required = 8 };
    const QJsonArray flags = json.value(QLatin1String("flags")).toArray();
    for (qsizetype k = 0; k + 1 < flags.size(); k += 2) {
        ElementData *element = elementAtSlot(index, flags.at(k).toInt(-1), data);
        if (!element)
            continue;
        const int f = flags.at(k + 1).toInt();
        ElementView &view = element->view;
        view.visible = !(f & Hidden);
        view.disabled = f & Disabled;
        view.readOnly = f & ReadOnly;
        view.required = f & Required;
    }

    const QJsonArray texts = json.value(QLatin1String("texts")).toArray();
    for (qsizetype k = 0; k + 2 < texts.size(); k += 3) {
        ElementData *element = elementAtSlot(index, texts.at(k).toInt(-1), data);
        if (!element)
            continue;
        ElementView &view = element->view;
        QString text = texts.at(k + 2).toString();
        switch (texts.at(k + 1).toInt(-1)) {
        case 0: view.id = std::move(text); break;
        case 1: view.autocomplete = std::move(text); break;
        case 2: view.placeholder = std::move(text); break;
        case 3: view.title = std::move(text); break;
        case 4: view.ariaLabel = std::move(text); break;
        case 5: view.label = std::move(text); break;
        case 6: view.nearText = std::move(text); break;
        default: break;
        }
    }

    const QJsonArray options = json.value(QLatin1String("options")).toArray();
    for (qsizetype k = 0; k + 3 < options.size(); k += 4) {
        ElementData *element = elementAtSlot(index, options.at(k).toInt(-1), data);
        if (!element)
            continue;
        ElementView &view = element->view;
        view.selectedIndex = options.at(k + 1).toInt(-1);
        const QJsonArray optionTexts = options.at(k + 2).toArray();
        const QJsonArray optionValues = options.at(k + 3).toArray();
        view.optionTexts.clear();
        view.optionValues.clear();
        for (const QJsonValue &text : optionTexts)
            view.optionTexts.append(text.toString());
        for (const QJsonValue &value : optionValues)
            view.optionValues.append(value.toString());
    }
}

bool isTextEntry(const ElementData &element)
{
    if (element.tag == QLatin1String("textarea"))
        return true;
    if (element.tag != QLatin1String("input"))
        return false;
    static const QStringList kTextTypes{QStringLiteral("text"), QStringLiteral("search"), QStringLiteral("tel"),
                                        QStringLiteral("number"), QStringLiteral("")};
    return kTextTypes.contains(element.type.toLower());
}

// The "captcha" facts, decided by the one captcha rule; the captcha's text
// field is a visible text field that is itself a captcha element, else one
// whose label, placeholder or the text before it says "captcha".
void readCaptcha(const QJsonObject &json, const QJsonArray &index, DocumentData &data)
{
    data.captcha = false;
    data.captchaField = -1;
    const QJsonArray facts = json.value(QLatin1String("captcha")).toArray();
    for (const QJsonValue &value : facts) {
        const QJsonArray fact = value.toArray();
        CaptchaFacts captcha;
        captcha.tag = fact.at(0).toString();
        captcha.name = fact.at(1).toString();
        captcha.id = fact.at(2).toString();
        captcha.className = fact.at(3).toString();
        captcha.src = fact.at(4).toString();
        captcha.alt = fact.at(5).toString();
        if (!isCaptchaElement(captcha))
            continue;
        data.captcha = true;
        const ElementData *element = elementAtSlot(index, fact.at(6).toInt(-1), data);
        if (data.captchaField < 0 && element && element->view.visible && isTextEntry(*element))
            data.captchaField = index.at(fact.at(6).toInt(-1)).toInt();
    }
    if (!data.captcha || data.captchaField >= 0)
        return;
    for (int i = 0; i < data.elements.size(); ++i) {
        const ElementData &element = data.elements[i];
        if (!element.view.visible || !isTextEntry(element))
            continue;
        const ElementView &view = element.view;
        for (const QString *text : {&view.label, &view.placeholder, &view.ariaLabel, &view.nearText}) {
            if (text->contains(QLatin1String("captcha"), Qt::CaseInsensitive)) {
                data.captchaField = i;
                return;
            }
        }
    }
}

// `budget` is how many more elements the documents read so far leave room
// for: a snapshot never makes more than MaxSnapshotElements of them, whatever
// counts the page's documents claim.
void readDocument(const QJsonObject &json, DocumentData &data, bool withFrames, qsizetype &budget)
{
    data.hasBody = json.value(QLatin1String("hasBody")).toBool();
    data.bodyTextLength = data.hasBody ? qMax(0, json.value(QLatin1String("bodyLength")).toInt()) : 0;

    const int count = int(qBound(qsizetype(0), qsizetype(json.value(QLatin1String("count")).toInt()), budget));
    budget -= count;
    const QJsonArray index = json.value(QLatin1String("index")).toArray();
    const QJsonArray kind = json.value(QLatin1String("kind")).toArray();
    const QJsonArray name = json.value(QLatin1String("name")).toArray();
    const QJsonArray value = json.value(QLatin1String("value")).toArray();
    const QJsonArray alt = json.value(QLatin1String("alt")).toArray();
    const QJsonArray checked = json.value(QLatin1String("checked")).toArray();
    const QJsonArray kindTable = json.value(QLatin1String("kinds")).toArray();
    // Tags and types are shared strings, one per kind.
    QList<QPair<QString, QString>> kinds;
    kinds.reserve(kindTable.size());
    for (const QJsonValue &k : kindTable)
        kinds.append({ k[0].toString(), k[1].toString() });

    // Elements the snapshot does not describe only keep the positions right:
    // they are not inputs and nothing reads them.
    ElementData placeholder;
    placeholder.tag.clear();
    placeholder.type.clear();
    data.elements.reserve(count);
    const qsizetype described = index.size();
    const bool whole = kind.size() == described && name.size() == described && value.size() == described
        && alt.size() == described && checked.size() == described;
    for (qsizetype j = 0; whole && j < described; ++j) {
        const int i = index.at(j).toInt(-1);
        const int k = kind.at(j).toInt(-1);
        // Positions ascend; anything else is not a snapshot of ours.
        if (i < data.elements.size() || i >= count || k < 0 || k >= kinds.size())
            break;
        while (data.elements.size() < i)
            data.elements.append(placeholder);
        ElementData element;
        element.tag = kinds[k].first;
        element.view.tag = element.tag;
        element.type = kinds[k].second;
        element.name = name.at(j).toString().left(MaxSnapshotText);
        element.value = value.at(j).toString().left(MaxSnapshotText);
        element.alt = alt.at(j).toString().left(MaxSnapshotText);
        element.checked = checked.at(j).toInt() != 0;
        data.elements.append(std::move(element));
    }
    while (data.elements.size() < count)
        data.elements.append(placeholder);
    if (whole)
        readViews(json, index, data);
    readCaptcha(json, index, data);

    if (!withFrames)
        return;
    const QJsonArray frames = json.value(QLatin1String("frames")).toArray();
    data.frames.reserve(frames.size());
    for (const QJsonValue &frameValue : frames) {
        const QJsonObject frameJson = frameValue.toObject();
        const QString kind = frameJson.value(QLatin1String("kind")).toString();
        FrameData frame;
        if (kind == QLatin1String("document")) {
            frame.kind = FrameData::Kind::Document;
            frame.document = std::make_shared<DocumentData>();
            // One level of frames: the routines never descend further.
            readDocument(frameJson.value(QLatin1String("document")).toObject(), *frame.document, false, budget);
        } else if (kind == QLatin1String("nothtml")) {
            frame.kind = FrameData::Kind::NotHtml;
        } else {
            frame.kind = FrameData::Kind::Inaccessible;
        }
        data.frames.append(frame);
    }
}

// The operations as the apply call's "frames", "values" and "ops" members:
// values and frame paths are listed once each and the operations refer to
// them by position, which keeps a page with thousands of fields cheap to
// send (a routine writes only a few distinct values).
QByteArray operationsJson(const QList<DocumentOp> &operations)
{
    QJsonArray frames;
    QHash<QList<int>, int> frameIndex;
    QJsonArray values;
    QHash<QString, int> valueIndex;
    QByteArray ops;
    ops.reserve(operations.size() * 16);
    // Runs of operations share the frame and often the value: the last ones
    // are checked before the tables.
    const QList<int> *lastFrame = nullptr;
    int lastFrameIndex = -1;
    const QString *lastValue = nullptr;
    int lastValueIndex = -1;
    for (const DocumentOp &op : operations) {
        if (!lastFrame || *lastFrame != op.frame) {
            auto frame = frameIndex.constFind(op.frame);
            if (frame == frameIndex.cend()) {
                QJsonArray path;
                for (int f : op.frame)
                    path.append(f);
                frames.append(path);
                frame = frameIndex.insert(op.frame, int(frames.size()) - 1);
            }
            lastFrame = &op.frame;
            lastFrameIndex = *frame;
        }
        int kind = 0;
        int argument = 0;
        switch (op.kind) {
        case DocumentOp::Kind::SetValue:
            if (!lastValue || *lastValue != op.value) {
                auto value = valueIndex.constFind(op.value);
                if (value == valueIndex.cend()) {
                    values.append(op.value);
                    value = valueIndex.insert(op.value, int(values.size()) - 1);
                }
                lastValue = &op.value;
                lastValueIndex = *value;
            }
            argument = lastValueIndex;
            break;
        case DocumentOp::Kind::SetChecked:
            kind = 1;
            argument = op.checked ? 1 : 0;
            break;
        case DocumentOp::Kind::Click:
            kind = 2;
            break;
        }
        if (!ops.isEmpty())
            ops += ',';
        ops += QByteArray::number(kind);
        ops += ',';
        ops += QByteArray::number(lastFrameIndex);
        ops += ',';
        ops += QByteArray::number(op.index);
        ops += ',';
        ops += QByteArray::number(argument);
    }
    return "\"frames\":" + QJsonDocument(frames).toJson(QJsonDocument::Compact)
        + ",\"values\":" + QJsonDocument(values).toJson(QJsonDocument::Compact)
        + ",\"ops\":[" + ops + ']';
}

QString stopText(const QJsonObject &stop)
{
    const QString reason = stop.value(QLatin1String("reason")).toString();
    if (reason == QLatin1String("run"))
        return QCoreApplication::translate("PageAutomation", "The page was replaced before the changes could be made.");
    if (reason == QLatin1String("frame"))
        return QCoreApplication::translate("PageAutomation", "A frame of the page was replaced before the changes could be made.");
    if (reason == QLatin1String("gone") || reason == QLatin1String("changed"))
        return QCoreApplication::translate("PageAutomation", "The page changed a field before the changes could be made.");
    return QCoreApplication::translate("PageAutomation", "The page refused a change: %1")
        .arg(stop.value(QLatin1String("detail")).toString());
}

QString pageGoneText()
{
    return QCoreApplication::translate("PageAutomation", "The page was closed before the changes could be made.");
}

// Reports a failure from the event loop, not from inside a script callback
// (which may run while the page is being destroyed); by then it is also
// known whether the page still exists.
void failLater(QPointer<QWebEnginePage> guard, PageAutomation::Done done, QString textIfAlive)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard, done = std::move(done), text = std::move(textIfAlive)] {
            PageAutomation::Outcome outcome;
            outcome.error = guard ? text : pageGoneText();
            done(outcome);
        },
        Qt::QueuedConnection);
}

// The caps on what the page script answers (see MaxSnapshotElements), as
// the "limits" member of a call's argument.
QByteArray limitsJson()
{
    return "\"limits\":{\"elements\":" + QByteArray::number(MaxSnapshotElements) + ",\"text\":"
        + QByteArray::number(MaxSnapshotText) + ",\"total\":" + QByteArray::number(MaxSnapshotTextTotal)
        + ",\"short\":" + QByteArray::number(ShortSnapshotText) + '}';
}

quint64 nextRunId()
{
    static quint64 id = 0;
    return ++id;
}

// What a run's callbacks share: set once the run has ended, so that an
// answer that comes after the run was abandoned is dropped.
struct RunWatch
{
    bool ended = false;
};

int g_runTimeoutMs = PageAutomation::DefaultRunTimeoutMs;

void applyOperations(QPointer<QWebEnginePage> guard, quint64 runId, const MemoryDocument &document,
                     QString routineError, PageAutomation::After after, PageAutomation::Done done,
                     std::shared_ptr<RunWatch> watch)
{
    if (!guard) {
        failLater(guard, std::move(done), pageGoneText());
        return;
    }
    QByteArray argument = "{\"run\":" + QByteArray::number(runId) + ",\"after\":"
        + (after == PageAutomation::After::Read ? "true," : "false,") + limitsJson() + ',';
    argument += operationsJson(document.operations());
    argument += '}';

    runScriptCall(
        guard, QLatin1StringView("apply"), argument,
        [guard, done = std::move(done), routineError = std::move(routineError), watch](const QVariant &result) {
            if (watch->ended)
                return;
            bool parsed = false;
            const QJsonObject answer = parseAnswer(result, &parsed);
            if (!parsed) {
                failLater(guard, done,
                          QCoreApplication::translate("PageAutomation", "The changes could not be made to the page."));
                return;
            }
            PageAutomation::Outcome outcome;
            outcome.opsApplied = answer.value(QLatin1String("applied")).toInt();
            outcome.clicked = answer.value(QLatin1String("clicked")).toBool();
            const QJsonValue after = answer.value(QLatin1String("after"));
            if (after.isObject())
                outcome.after = documentDataFromJson(after.toObject());
            const QJsonValue stop = answer.value(QLatin1String("stop"));
            if (stop.isObject())
                outcome.error = stopText(stop.toObject());
            else
                outcome.error = routineError;
            outcome.ok = outcome.error.isEmpty();
            done(outcome);
        });
}

} // namespace

std::shared_ptr<DocumentData> documentDataFromJson(const QJsonObject &json)
{
    auto data = std::make_shared<DocumentData>();
    qsizetype budget = MaxSnapshotElements;
    readDocument(json, *data, true, budget);
    return data;
}

void PageAutomation::setRunTimeout(int milliseconds)
{
    g_runTimeoutMs = qMax(1, milliseconds);
}

int PageAutomation::runTimeout()
{
    return g_runTimeoutMs;
}

void PageAutomation::run(QWebEnginePage *page, Routine routine, Done userDone, After after, Texts texts)
{
    // A page can keep its script thread busy for ever, and then neither call
    // ever answers: the run is abandoned after the run time-out, and an
    // answer that comes later is dropped. `done` is called once either way.
    auto watch = std::make_shared<RunWatch>();
    auto once = std::make_shared<Done>([watch, userDone = std::move(userDone)](const Outcome &outcome) {
        if (watch->ended)
            return;
        watch->ended = true;
        userDone(outcome);
    });
    Done done = [once](const Outcome &outcome) { (*once)(outcome); };
    // The timer holds the run weakly: a run that ended keeps nothing alive.
    const int timeoutMs = g_runTimeoutMs;
    QTimer::singleShot(timeoutMs, QCoreApplication::instance(), [weak = std::weak_ptr<Done>(once), timeoutMs] {
        const std::shared_ptr<Done> pending = weak.lock();
        if (!pending)
            return;
        Outcome outcome;
        outcome.error = QCoreApplication::translate("PageAutomation",
                                                    "The page did not answer within %1 seconds: the run was abandoned.")
                            .arg((timeoutMs + 999) / 1000);
        (*pending)(outcome);
    });

    QPointer<QWebEnginePage> guard(page);
    if (!page) {
        failLater(guard, std::move(done), pageGoneText());
        return;
    }
    const quint64 runId = nextRunId();
    const QByteArray argument = "{\"run\":" + QByteArray::number(runId) + ',' + limitsJson()
        + (texts == Texts::Read ? ",\"texts\":true}" : "}");
    runScriptCall(
        page, QLatin1StringView("snapshot"), argument,
        [guard, runId, after, routine = std::move(routine), done, watch](const QVariant &result) {
            if (watch->ended)
                return;
            bool parsed = false;
            const QJsonObject answer = parseAnswer(result, &parsed);
            if (!parsed) {
                failLater(guard, done, QCoreApplication::translate("PageAutomation", "The page's document cannot be read."));
                return;
            }
            MemoryDocument document(documentDataFromJson(answer));
            QString routineError;
            // A document that is not HTML (an XML feed, an image) is left
            // alone. The apply call still runs: it ends the run in the page.
            if (answer.value(QLatin1String("html")).toBool()) {
                // The routine's failure ends it; what it changed before
                // stays, so the operations recorded so far are still applied.
                try {
                    routine(document);
                } catch (const AppError &error) {
                    routineError = error.text();
                } catch (const std::exception &error) {
                    routineError = QString::fromLocal8Bit(error.what());
                }
            }
            applyOperations(guard, runId, document, std::move(routineError), after, done, watch);
        });
}
