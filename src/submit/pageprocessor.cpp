#include "submit/pageprocessor.h"

#include <QCoreApplication>
#include <QWebEnginePage>

namespace {

// What the routine saw, kept until the changes have been made.
struct RunState
{
    PageRunResult result;
    // Clicks the routine asked for, with their position among the recorded
    // operations: only those before a stop were made.
    QList<QPair<int, PageClick>> requestedClicks;
    // Values written, with their position among the recorded operations.
    QList<QPair<int, QString>> requestedWrites;
};

const DocumentData *documentAt(const DocumentData &top, const QList<int> &path)
{
    const DocumentData *document = &top;
    for (int index : path) {
        if (index < 0 || index >= document->frames.size() || !document->frames[index].document)
            return nullptr;
        document = document->frames[index].document.get();
    }
    return document;
}

void collectClicks(const MemoryDocument &document, RunState &state)
{
    const QList<DocumentOp> &operations = document.operations();
    for (int k = 0; k < operations.size(); ++k) {
        const DocumentOp &op = operations[k];
        if (op.kind != DocumentOp::Kind::Click)
            continue;
        PageClick click;
        click.frame = op.frame;
        click.index = op.index;
        if (const DocumentData *data = documentAt(document.data(), op.frame);
            data && op.index >= 0 && op.index < data->elements.size()) {
            click.name = data->elements[op.index].name;
            click.value = data->elements[op.index].value;
        }
        state.requestedClicks.append({k, click});
    }
}

void collectWrites(const MemoryDocument &document, RunState &state)
{
    const QList<DocumentOp> &operations = document.operations();
    for (int k = 0; k < operations.size(); ++k) {
        const DocumentOp &op = operations[k];
        if (op.kind != DocumentOp::Kind::SetValue)
            continue;
        if (const DocumentData *data = documentAt(document.data(), op.frame);
            data && op.index >= 0 && op.index < data->elements.size()) {
            const ElementData &element = data->elements[op.index];
            // A password is written by Login from the side panel: never a
            // field of the feed information.
            if (element.type.compare(QLatin1String("password"), Qt::CaseInsensitive) != 0)
                state.requestedWrites.append({k, element.name});
        }
    }
}

bool hasPasswordField(const DocumentData &document)
{
    for (const ElementData &element : document.elements) {
        if (element.isInput() && element.type.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0)
            return true;
    }
    for (const FrameData &frame : document.frames) {
        if (frame.document && hasPasswordField(*frame.document))
            return true;
    }
    return false;
}

} // namespace

void ProcessWebPage(QWebEnginePage *page, const QString &mode, const ProcessContext &context,
                    QObject *receiver, PageRunDone done, PageAutomation::After after)
{
    QObject *target = receiver ? receiver : QCoreApplication::instance();
    if (!page) {
        // No document loaded: nothing to do and nothing to report.
        QMetaObject::invokeMethod(target, [done = std::move(done)] { done(PageRunResult()); },
                                  Qt::QueuedConnection);
        return;
    }
    auto state = std::make_shared<RunState>();
    QPointer<QWebEnginePage> guard(page);
    QPointer<QObject> receiverGuard(target);
    PageAutomation::run(
        page,
        [state, mode, context](MemoryDocument &document) {
            state->result.process = ProcessPage(&document, mode, context);
            collectClicks(document, *state);
            collectWrites(document, *state);
            state->result.hasPasswordField = hasPasswordField(document.data());
        },
        [state, guard, receiverGuard, done = std::move(done)](const PageAutomation::Outcome &outcome) {
            PageRunResult &result = state->result;
            for (const auto &[position, click] : std::as_const(state->requestedClicks)) {
                if (position < outcome.opsApplied)
                    result.clicks.append(click);
            }
            for (const auto &[position, name] : std::as_const(state->requestedWrites)) {
                if (position < outcome.opsApplied && !result.filledFields.contains(name))
                    result.filledFields.append(name);
            }
            result.after = outcome.after;
            // A stop while applying came before whatever ended the routine
            // (the routine recorded those operations first), so it is the
            // error to report. A page closed meanwhile is no error: whoever
            // closed it is not waiting for its run.
            if (!outcome.ok) {
                if (guard)
                    result.process.error = outcome.error;
                else
                    result.process.error.reset();
            }
            if (!receiverGuard)
                return;
            // Script callbacks may run while the page is being torn down;
            // the caller (who may show message boxes) hears from the event
            // loop instead.
            QMetaObject::invokeMethod(
                receiverGuard.data(), [state, done] { done(state->result); }, Qt::QueuedConnection);
        },
        after);
}
