#include "submit/dispatcher.h"

#include "submit/formfiller.h"
#include "submit/loginfiller.h"
#include "submit/submitfinder.h"

namespace {

// A body with at most this many characters of text is taken for a frameset
// page (whose body holds no text), so its frames are worked on instead.
constexpr int kFramesetTextLength = 3;

QString readText(const std::function<QString()> &source)
{
    return source ? source() : QString();
}

void runSmart(PageDocument &document, const QList<int> &path, const QString &mode,
              const ProcessContext &context, ProcessResult &result)
{
    QList<SmartDecision> decisions;
    if (mode == QLatin1String("login")) {
        decisions = PlanSmartLogin(document, readText(context.userName), readText(context.password));
    } else {
        decisions = PlanSmartFill(document, context.feed);
    }
    for (SmartDecision &decision : decisions)
        decision.frame = path;
    // Reported before the changes are made: a failure part way still leaves
    // the report of what was meant.
    result.smartDecisions += decisions;
    ApplySmartPlan(document, decisions);
}

void runRoutine(PageDocument &document, QList<int> path, const QString &mode,
                const ProcessContext &context, ProcessResult &result)
{
    result.processedDocuments.append(path);
    if (mode == QLatin1String("submit"))
        ClickSubmitButton(&document, result.messages);
    else if (context.feed.SmartFill)
        runSmart(document, path, mode, context, result);
    else if (mode == QLatin1String("login"))
        FillLoginFields(document, readText(context.userName), readText(context.password));
    else
        FillFormFields(document, context.feed);
}

void walk(PageDocument &document, const QString &mode, const ProcessContext &context,
          ProcessResult &result)
{
    // Throws for a document without a body: the run ends before any change.
    if (document.bodyTextLength() > kFramesetTextLength) {
        runRoutine(document, {}, mode, context, result);
        return;
    }
    // One level only: frames inside a frame's document are not descended into.
    const int count = document.frameCount();
    for (int i = 0; i < count; ++i) {
        PageDocument *frame = document.frameDocument(i);
        if (!frame)
            continue; // no window or not an HTML document
        runRoutine(*frame, {i}, mode, context, result);
    }
}

} // namespace

ProcessResult ProcessPage(PageDocument *document, const QString &mode, const ProcessContext &context)
{
    ProcessResult result;
    if (!document)
        return result;
    try {
        walk(*document, mode, context, result);
    } catch (const PageError &error) {
        result.error = error.text();
    }
    return result;
}
