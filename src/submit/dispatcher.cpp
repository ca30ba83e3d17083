#include "submit/dispatcher.h"

#include "submit/formfiller.h"
#include "submit/smartmatcher.h"
#include "submit/loginfiller.h"
#include "submit/pagetext.h"
#include "submit/submitfinder.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

namespace {

// A body with at most this many characters of text is taken for a frameset
// page (whose body holds no text), so its frames are worked on instead.
constexpr int kFramesetTextLength = 3;

QString readText(const std::function<QString()> &source)
{
    return source ? source() : QString();
}

void runSmart(PageDocument &document, const QString &mode, const ProcessContext &context, FillLog &log)
{
    const QList<SmartDecision> plan = mode == QLatin1String("login")
        ? PlanSmartLogin(document, readText(context.userName), readText(context.password))
        : PlanSmartFill(document, context.feed);
    ApplySmartPlan(document, plan, &log);
}

// The captcha's text field of the document when it is empty, else nullptr.
PageElement *emptyCaptchaField(PageDocument &document)
{
    const int index = document.captchaField();
    if (index < 0 || index >= document.elementCount())
        return nullptr;
    PageElement *field = document.element(index);
    if (!field || !field->property(QStringLiteral("value")).trimmed().isEmpty())
        return nullptr;
    return field;
}

bool isChecked(PageElement &element)
{
    return element.property(QStringLiteral("checked")) == QLatin1String("true");
}

// The fields the page marks as required that are still empty after the
// fill: visible and enabled, without a value (a selection list: its
// selected option's value), a check box unticked, a radio group without a
// choice.
void collectRequiredEmpty(PageDocument &document, FillLog &log)
{
    const int count = document.elementCount();
    QHash<QString, bool> radioGroups; // name -> some radio of that name is checked
    QList<QPair<int, QString>> radios;
    for (int i = 0; i < count; ++i) {
        PageElement *element = document.element(i);
        if (!element)
            continue;
        const ElementView view = element->view();
        if (!view.required && view.tag != QLatin1String("input"))
            continue;
        const bool input = element->isInput();
        if (!input && view.tag != QLatin1String("textarea") && view.tag != QLatin1String("select"))
            continue;
        const QString type = input ? pagetext::asciiUpper(element->type()) : QString();
        if (type == QLatin1String("RADIO")) {
            const QString name = element->name();
            radioGroups[name] = radioGroups.value(name) || isChecked(*element);
            if (view.required && view.visible && !view.disabled)
                radios.append({i, name});
            continue;
        }
        if (!view.required || !view.visible || view.disabled)
            continue;
        bool empty = false;
        if (type == QLatin1String("CHECKBOX"))
            empty = !isChecked(*element);
        else if (type != QLatin1String("HIDDEN") && type != QLatin1String("SUBMIT") && type != QLatin1String("IMAGE")
                 && type != QLatin1String("BUTTON") && type != QLatin1String("RESET"))
            empty = element->property(QStringLiteral("value")).isEmpty();
        if (empty)
            log.report().requiredEmpty.append({log.frame(), i, element->name()});
    }
    QSet<QString> reported;
    for (const auto &[index, name] : std::as_const(radios)) {
        if (!radioGroups.value(name) && !reported.contains(name)) {
            reported.insert(name);
            log.report().requiredEmpty.append({log.frame(), index, name});
        }
    }
}

void noteCaptcha(PageDocument &document, FillLog &log)
{
    if (!document.hasCaptcha())
        return;
    FillReport &report = log.report();
    report.captcha = true;
    const int index = document.captchaField();
    if (report.captchaField || index < 0 || index >= document.elementCount())
        return;
    if (PageElement *field = document.element(index))
        report.captchaField = FilledFieldRef{log.frame(), index, field->name()};
}

void runRoutine(PageDocument &document, QList<int> path, const QString &mode,
                const ProcessContext &context, ProcessResult &result)
{
    result.processedDocuments.append(path);
    if (mode == QLatin1String("submit")) {
        // Held back when the captcha's text field is still empty: the user
        // decides (the caller asks); nothing is clicked meanwhile.
        FillLog log(result.fill, std::move(path));
        noteCaptcha(document, log);
        collectRequiredEmpty(document, log);
        if (!context.submitDespiteEmptyCaptcha && emptyCaptchaField(document)) {
            result.captchaEmpty = true;
            return;
        }
        ClickSubmitButton(&document, result.messages);
        return;
    }
    FillLog log(result.fill, std::move(path));
    if (context.feed.SmartFill) {
        runSmart(document, mode, context, log);
    } else if (mode == QLatin1String("login")) {
        FillLoginFields(document, readText(context.userName), readText(context.password), &log);
    } else {
        if (context.smartWouldDiffer)
            result.fill.smartWouldDiffer += context.smartWouldDiffer(document, context.feed);
        FillFormFields(document, context.feed, &log);
    }
    noteCaptcha(document, log);
    collectRequiredEmpty(document, log);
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

QString emptyCaptchaQuestion()
{
    return QCoreApplication::translate("ProcessPage", "The captcha field is empty. Submit anyway?");
}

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
