// In-memory fields for the smart matcher's tests, described in one line:
//   field("text", "rss", "label=Feed address;ph=http://...;value=x;hidden")
// Keys: label, aria, ph (placeholder), title, near, id, ac (autocomplete),
// value, options (texts, "|" between), values (option values; default: the
// texts), selected (index), and the flags hidden, disabled, readonly,
// checked. The kind is an input type, or "textarea", "select", "button".
#pragma once

#include "submit/feedinfo.h"
#include "submit/memorydocument.h"

#include <QStringList>

namespace smartfixtures {

// Builds one element from a kind, a name and a spec of parts separated by ";". Each part splits at
// its first "=", so a value may itself hold "=", while the key is trimmed and the value is kept as
// written. A part without "=" is a flag key. An unknown key stops the whole test run through
// qFatal instead of being skipped.
inline ElementData field(const QString &kind, const QString &name, const QString &spec = {})
{
    ElementData e;
    // The three non-input kinds become tags. A select gets the type "select-one", a button ends
    // with an empty type, and a textarea keeps "textarea" as its type. Every other kind is taken
    // as the input type exactly as given.
    if (kind == QLatin1String("textarea") || kind == QLatin1String("select") || kind == QLatin1String("button")) {
        e.tag = kind;
        e.type = kind == QLatin1String("select") ? QStringLiteral("select-one") : kind;
        if (kind == QLatin1String("button"))
            e.type.clear();
    } else {
        e.type = kind;
    }
    e.name = name;
    bool valuesGiven = false;
    // Qt::SkipEmptyParts drops empty parts, so a trailing ";" or a ";;" adds nothing, and an empty
    // spec leaves only the kind and the name set.
    for (const QString &part : spec.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        const QString key = eq < 0 ? part.trimmed() : part.left(eq).trimmed();
        const QString value = eq < 0 ? QString() : part.mid(eq + 1);
        ElementView &v = e.view;
        if (key == QLatin1String("label"))
            v.label = value;
        else if (key == QLatin1String("aria"))
            v.ariaLabel = value;
        else if (key == QLatin1String("ph"))
            v.placeholder = value;
        else if (key == QLatin1String("title"))
            v.title = value;
        else if (key == QLatin1String("near"))
            v.nearText = value;
        else if (key == QLatin1String("id"))
            v.id = value;
        else if (key == QLatin1String("ac"))
            v.autocomplete = value;
        else if (key == QLatin1String("value"))
            e.value = value;
        else if (key == QLatin1String("options"))
            v.optionTexts = value.split(QLatin1Char('|'));
        else if (key == QLatin1String("values")) {
            v.optionValues = value.split(QLatin1Char('|'));
            valuesGiven = true;
        } else if (key == QLatin1String("selected"))
            v.selectedIndex = value.toInt();
        else if (key == QLatin1String("hidden"))
            v.visible = false;
        else if (key == QLatin1String("disabled"))
            v.disabled = true;
        else if (key == QLatin1String("readonly"))
            v.readOnly = true;
        else if (key == QLatin1String("checked"))
            e.checked = true;
        else
            qFatal("Unknown key in a field spec: %s", qPrintable(key));
    }
    // Option defaults are settled after the loop, so "options" and "values" may come in either
    // order. Without "values" the texts serve as values, and a negative index becomes 0. The
    // element's value is then the selected option's value: "options=News|Science;selected=1" gives
    // "Science". An index past the end gives an empty value, because QList::value returns a
    // default for it.
    if (!e.view.optionTexts.isEmpty()) {
        if (!valuesGiven)
            e.view.optionValues = e.view.optionTexts;
        if (e.view.selectedIndex < 0)
            e.view.selectedIndex = 0;
        e.value = e.view.optionValues.value(e.view.selectedIndex);
    }
    return e;
}

// The body text here is well over the three UTF-16 units the dispatcher tests pin, so the document
// is processed as an ordinary page.
inline std::shared_ptr<DocumentData> form(const QList<ElementData> &elements)
{
    auto data = std::make_shared<DocumentData>();
    data->bodyText = QStringLiteral("Add your feed to the directory");
    data->elements = elements;
    return data;
}

// Every feed field is filled and SmartFill is switched on, for matcher tests that need a value for
// each kind of field.
inline FeedInfo fullFeed()
{
    FeedInfo feed;
    feed.Category = QStringLiteral("Science");
    feed.Url = QStringLiteral("http://blog.example.org/feed.xml");
    feed.EMail = QStringLiteral("ada@example.org");
    feed.Title = QStringLiteral("Ada's Notes");
    feed.SiteUrl = QStringLiteral("http://blog.example.org/");
    feed.Description = QStringLiteral("Short notes on science, written weekly.");
    feed.Tags = QStringLiteral("science, notes");
    feed.Owner = QStringLiteral("Ada Wren");
    feed.SmartFill = true;
    return feed;
}

} // namespace smartfixtures
