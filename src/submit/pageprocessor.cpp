#include "submit/pageprocessor.h"

#include <QCoreApplication>
#include <QSet>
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
    // The snapshot as the routine left it, and the changes it made.
    std::shared_ptr<DocumentData> routineData;
    QList<DocumentOp> operations;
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

// The element data of frame path `frame`, index `index`, or nullptr.
const ElementData *elementAt(const DocumentData &top, const QList<int> &frame, int index)
{
    const DocumentData *data = documentAt(top, frame);
    if (!data || index < 0 || index >= data->elements.size())
        return nullptr;
    return &data->elements[index];
}

} // namespace

QList<DocumentOp> undoOperations(const DocumentData &after, const QList<DocumentOp> &operations, int applied)
{
    QList<DocumentOp> undo;
    QSet<QPair<QList<int>, int>> seen;
    QSet<QList<int>> radioFrames; // documents where a radio button was set
    for (int k = 0; k < operations.size() && k < applied; ++k) {
        const DocumentOp &op = operations[k];
        if (op.kind == DocumentOp::Kind::Click)
            continue;
        // The first change of an element knows what it held before.
        if (seen.contains({op.frame, op.index}))
            continue;
        seen.insert({op.frame, op.index});
        DocumentOp back;
        back.kind = op.kind;
        back.frame = op.frame;
        back.index = op.index;
        back.value = op.previousValue;
        back.checked = op.previousChecked;
        undo.prepend(back);
        const ElementData *element = elementAt(after, op.frame, op.index);
        if (op.kind == DocumentOp::Kind::SetChecked && element
            && element->type.compare(QLatin1String("radio"), Qt::CaseInsensitive) == 0)
            radioFrames.insert(op.frame);
    }
    // Checking a radio button unchecks the others of its group on the page:
    // the ones that were checked are checked again.
    for (const QList<int> &frame : std::as_const(radioFrames)) {
        const DocumentData *data = documentAt(after, frame);
        if (!data)
            continue;
        for (int i = 0; i < data->elements.size(); ++i) {
            const ElementData &element = data->elements[i];
            if (!element.isInput() || element.type.compare(QLatin1String("radio"), Qt::CaseInsensitive) != 0)
                continue;
            // Checked before the run: unchanged and checked now, or changed
            // from checked.
            bool before = element.checked;
            if (seen.contains({frame, i})) {
                before = false;
                for (const DocumentOp &back : std::as_const(undo)) {
                    if (back.frame == frame && back.index == i)
                        before = back.checked;
                }
            }
            if (!before)
                continue;
            DocumentOp again;
            again.kind = DocumentOp::Kind::SetChecked;
            again.frame = frame;
            again.index = i;
            again.checked = true;
            undo.append(again);
        }
    }
    return undo;
}

void UndoPageChanges(QWebEnginePage *page, const QList<DocumentOp> &undo, QObject *receiver, PageRunDone done)
{
    QObject *target = receiver ? receiver : QCoreApplication::instance();
    QPointer<QObject> receiverGuard(target);
    QPointer<QWebEnginePage> guard(page);
    if (!page) {
        QMetaObject::invokeMethod(target, [done = std::move(done)] { done(PageRunResult()); }, Qt::QueuedConnection);
        return;
    }
    auto state = std::make_shared<PageRunResult>();
    PageAutomation::run(
        page,
        [undo](MemoryDocument &document) {
            for (const DocumentOp &op : undo) {
                PageDocument *target = &document;
                for (int frame : op.frame) {
                    target = frame < target->frameCount() ? target->frameDocument(frame) : nullptr;
                    if (!target)
                        break;
                }
                if (!target || op.index < 0 || op.index >= target->elementCount())
                    continue;
                PageElement *element = target->element(op.index);
                if (!element)
                    continue;
                if (op.kind == DocumentOp::Kind::SetValue)
                    element->setValue(op.value);
                else if (op.kind == DocumentOp::Kind::SetChecked)
                    element->setChecked(op.checked);
            }
        },
        [state, guard, receiverGuard, done = std::move(done)](const PageAutomation::Outcome &outcome) {
            if (!outcome.ok && guard)
                state->process.error = outcome.error;
            if (receiverGuard)
                QMetaObject::invokeMethod(receiverGuard.data(), [state, done] { done(*state); }, Qt::QueuedConnection);
        });
}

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
    // The labels are read only for whoever decides by them: the smart
    // matcher's fill and login, and the count of what it would do otherwise.
    const bool smartRun = context.feed.SmartFill && mode != QLatin1String("submit");
    const PageAutomation::Texts texts = smartRun || context.smartWouldDiffer ? PageAutomation::Texts::Read
                                                                             : PageAutomation::Texts::Skip;
    QPointer<QObject> receiverGuard(target);
    PageAutomation::run(
        page,
        [state, mode, context](MemoryDocument &document) {
            state->result.process = ProcessPage(&document, mode, context);
            collectClicks(document, *state);
            collectWrites(document, *state);
            state->result.hasPasswordField = hasPasswordField(document.data());
            // Shared copies: the snapshot is gone when the changes are made.
            state->routineData = std::make_shared<DocumentData>(document.data());
            state->operations = document.operations();
        },
        [state, guard, receiverGuard, done = std::move(done)](const PageAutomation::Outcome &outcome) {
            PageRunResult &result = state->result;
            for (const auto &[position, click] : std::as_const(state->requestedClicks)) {
                if (position < outcome.opsApplied)
                    result.clicks.append(click);
            }
            // Each name once; a set keeps this linear on pages of many fields.
            QSet<QString> named;
            for (const auto &[position, name] : std::as_const(state->requestedWrites)) {
                if (position < outcome.opsApplied && !named.contains(name)) {
                    named.insert(name);
                    result.filledFields.append(name);
                }
            }
            result.after = outcome.after;
            if (state->routineData)
                result.undo = undoOperations(*state->routineData, state->operations, outcome.opsApplied);
            state->routineData.reset();
            state->operations.clear();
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
        after, texts);
}
