// What the form-filling benchmarks share: the page of N text fields, the
// hand-written one-call floor script, and the median.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <vector>

namespace benchpages {

// A submission form of `count` text fields named <namePrefix><i>.
inline QByteArray pageWithInputs(int count, const QByteArray &namePrefix)
{
    QByteArray html = "<!DOCTYPE html><html><head><title>Bench</title></head><body>"
                      "<h1>Submit your feed</h1><form action=\"/submit\" method=\"post\">";
    for (int i = 0; i < count; ++i)
        html += "<div><label>Field " + QByteArray::number(i) + "</label><input type=\"text\" name=\"" + namePrefix
            + QByteArray::number(i) + "\"></div>";
    html += "<input type=\"submit\" value=\"Submit\"></form></body></html>";
    return html;
}

// The floor: the body-text test and the same writes (setter, then input and
// change events) in one call, nothing else. Returns the number of fields.
inline QString floorScript(const QString &value)
{
    const QByteArray json = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QStringLiteral(
               "(function (v) {"
               "  var body = document.body;"
               "  if (!body || body.innerText.length <= 3) return -1;"
               "  var set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;"
               "  var inputs = document.getElementsByTagName('input');"
               "  var n = 0;"
               "  for (var i = 0; i < inputs.length; ++i) {"
               "    var el = inputs[i];"
               "    if (el.type !== 'text') continue;"
               "    set.call(el, v);"
               "    el.dispatchEvent(new Event('input', {bubbles: true}));"
               "    el.dispatchEvent(new Event('change', {bubbles: true}));"
               "    ++n;"
               "  }"
               "  return n;"
               "}).apply(null, %1)")
        .arg(QString::fromUtf8(json));
}

// The labelled form the smart matcher is measured on: `count` text fields,
// each with a <label for> that asks for one of the feed values, in turn.
struct LabelledValue
{
    const char *label;
    QString value;
};

inline QByteArray labelledPage(int count, const std::vector<LabelledValue> &labels)
{
    QByteArray html = "<!DOCTYPE html><html><head><title>Bench</title></head><body>"
                      "<h1>Suggest a feed</h1><form action=\"/submit\" method=\"post\">";
    for (int i = 0; i < count; ++i) {
        const QByteArray id = "f" + QByteArray::number(i);
        html += "<div><label for=\"" + id + "\">" + labels[size_t(i) % labels.size()].label
            + "</label><input type=\"text\" id=\"" + id + "\" name=\"" + id + "\"></div>";
    }
    html += "<input type=\"submit\" value=\"Submit\"></form></body></html>";
    return html;
}

// Its floor: one call that reads each label and writes the value it asks
// for into its text field (setter, input and change events), taking the
// quickest way from label to field. Returns the number of fields written.
inline QString labelledFloorScript(const std::vector<LabelledValue> &labels)
{
    QJsonObject map;
    for (const LabelledValue &l : labels)
        map.insert(QString::fromUtf8(l.label), l.value);
    const QByteArray json = QJsonDocument(QJsonArray{map}).toJson(QJsonDocument::Compact);
    return QStringLiteral(
               "(function (map) {"
               "  var body = document.body;"
               "  if (!body || body.innerText.length <= 3) return -1;"
               "  var set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;"
               "  var labels = document.querySelectorAll('label[for]');"
               "  var n = 0;"
               "  for (var i = 0; i < labels.length; ++i) {"
               "    var el = labels[i].control;"
               "    if (!el || el.type !== 'text') continue;"
               "    var v = map[labels[i].textContent];"
               "    if (v === undefined) continue;"
               "    set.call(el, v);"
               "    el.dispatchEvent(new Event('input', {bubbles: true}));"
               "    el.dispatchEvent(new Event('change', {bubbles: true}));"
               "    ++n;"
               "  }"
               "  return n;"
               "}).apply(null, %1)")
        .arg(QString::fromUtf8(json));
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace benchpages
