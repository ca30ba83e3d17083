/*
 * Loads the smart matcher's rule table from JSON, indexes its patterns by word, reads what a page
 * field shows and scores every value rule against it. fromJson parses the weights, vocabulary and
 * value rules, adding every pattern word to the vocabulary, and then buildIndex files each pattern
 * under its first word; builtIn does this once from the compiled resource. readEvidence turns a
 * field's tag, type, autocomplete and texts into lower-case word lists. fitsOf then tries only the
 * patterns filed under those words, rules values out on negative matches and sums weighted scores.
 * Fit::because turns the deciding evidence into a reason.
 */
#include "submit/smartrules.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <vector>

namespace smart {

namespace {

// Indexed by int(Source), so the order must follow the enum; these are also the keys read from the
// table's "weights" object.
const char *const kSourceNames[kSourceCount] = {
    "autocomplete", "type", "label", "aria", "placeholder", "title", "near", "name", "id",
};

// How each source is called in a reason.
const char *const kSourceReasons[kSourceCount] = {
    "autocomplete", "type", "label", "aria-label", "placeholder", "title", "text before it", "name", "id",
};

// Pairs a "controls" name in the JSON with the Control whose bit a rule sets; Control::None has no
// name here, so no rule can ever allow it.
struct ControlName
{
    const char *name;
    Control control;
};
const ControlName kControlNames[] = {
    {"text", Control::Text},         {"textarea", Control::TextArea}, {"select", Control::Select},
    {"check", Control::Check},       {"password", Control::Password}, {"submit", Control::Submit},
};

// A missing or non-array value gives an empty list, and a non-string item becomes an empty string
// rather than an error.
QStringList lowerStrings(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &item : value.toArray())
        list.append(item.toString().trimmed().toLower());
    return list;
}

// A '+' anywhere makes the pattern order-free and splits it at '+'; otherwise it splits at spaces,
// and each part is split again by splitWords, so "rss-feed url" gives the phrase [rss, feed, url].
// One pattern without words fails the whole table, and fromJson discards it.
bool readPatterns(const QJsonValue &value, QList<Pattern> &patterns, QSet<QString> &vocabulary, QString *error)
{
    for (const QJsonValue &item : value.toArray()) {
        Pattern pattern;
        pattern.text = item.toString().trimmed().toLower();
        pattern.anywhere = pattern.text.contains(QLatin1Char('+'));
        for (const QString &part : pattern.text.split(pattern.anywhere ? QLatin1Char('+') : QLatin1Char(' '),
                                                     Qt::SkipEmptyParts)) {
            // A pattern's words are words as splitWords() makes them.
            pattern.words += splitWords(part);
        }
        if (pattern.words.isEmpty()) {
            if (error)
                *error = QStringLiteral("A pattern has no words: \"%1\".").arg(item.toString());
            return false;
        }
        for (const QString &word : std::as_const(pattern.words))
            vocabulary.insert(word);
        patterns.append(pattern);
    }
    return true;
}

// Looks for the phrase as a consecutive run: [rss, feed, url] holds [feed, url] starting at
// position 1. The phrase is never empty here, because readPatterns rejects such patterns.
bool hasPhrase(const QStringList &words, const QStringList &phrase)
{
    const qsizetype n = phrase.size();
    for (qsizetype i = 0; i + n <= words.size(); ++i) {
        qsizetype k = 0;
        while (k < n && words[i + k] == phrase[k])
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

// An order-free pattern needs each of its words somewhere in the text, so "xml+url" matches both
// "url of the xml" and "xml url".
bool matches(const Pattern &pattern, const QStringList &words)
{
    if (words.isEmpty())
        return false;
    if (!pattern.anywhere)
        return hasPhrase(words, pattern.words);
    for (const QString &word : pattern.words) {
        if (!words.contains(word))
            return false;
    }
    return true;
}

// A name's word the table does not know, made of two words it does
// ("rssurl", "catid"), becomes those two.
QStringList splitCompounds(const QStringList &words, const RuleTable &rules)
{
    QStringList result;
    result.reserve(words.size());
    for (const QString &word : words) {
        bool split = false;
        // Only unknown words of four or more characters are split, and only in two. Both halves
        // have at least two characters, and the shortest head is tried first. For "rssurl" the
        // split at 2 ("rs", "surl") fails and the split at 3 gives rss and url, if the table knows
        // both words.
        if (!rules.knows(word) && word.size() >= 4) {
            for (qsizetype at = 2; at + 2 <= word.size(); ++at) {
                const QString head = word.left(at);
                const QString tail = word.mid(at);
                if (rules.knows(head) && rules.knows(tail)) {
                    result << head << tail;
                    split = true;
                    break;
                }
            }
        }
        if (!split)
            result.append(word);
    }
    return result;
}

} // namespace

// Relies on the same enum order as kSourceNames.
QString sourceName(Source source)
{
    return QLatin1String(kSourceNames[int(source)]);
}

QStringList splitWords(const QString &text)
{
    QStringList words;
    const qsizetype n = text.size();
    const QChar *c = text.constData();
    qsizetype start = -1; // where the current word began, -1 between words
    auto flush = [&](qsizetype end) {
        if (start >= 0) {
            words.append(QStringView(c + start, end - start).toString().toLower());
            start = -1;
        }
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = c[i];
        // Punctuation, spaces and any other non-alphanumeric character end the current word and
        // are dropped.
        if (!ch.isLetterOrNumber()) {
            flush(i);
            continue;
        }
        if (start >= 0) {
            const QChar before = c[i - 1];
            // "url1" splits at the 1, and "feedUrl" splits at the U (lowerUpper). In "RSSFeed" the
            // F is upper after upper with a lower-case e next, so "rss" is flushed at 3 and "feed"
            // follows.
            const bool letterDigit = before.isDigit() != ch.isDigit();
            const bool lowerUpper = before.isLower() && ch.isUpper();
            // "RSSFeed": the F starts a word when a small letter follows it.
            const bool runEnd = before.isUpper() && ch.isUpper() && i + 1 < n && c[i + 1].isLower();
            if (letterDigit || lowerUpper || runEnd)
                flush(i);
        }
        // Starts a word here, either after a gap or right after one of the flushes above.
        if (start < 0)
            start = i;
    }
    // Closes a word that runs to the end of the text.
    flush(n);
    return words;
}

const RuleTable &RuleTable::builtIn()
{
    // A function-local static is built once, on first call. Because qFatal aborts the program, a
    // missing or unreadable resource never yields a table.
    static const RuleTable table = [] {
        QFile file(QStringLiteral(":/rules/smartrules.json"));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("The smart matcher's rules are missing from the resources.");
        QString error;
        std::optional<RuleTable> rules = fromJson(file.readAll(), &error);
        if (!rules)
            qFatal("The smart matcher's rules cannot be read: %s", qPrintable(error));
        return *rules;
    }();
    return table;
}

std::optional<RuleTable> RuleTable::fromJson(const QByteArray &json, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        if (error)
            *error = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                  : QStringLiteral("The rules are not a JSON object.");
        return std::nullopt;
    }
    const QJsonObject root = document.object();
    RuleTable table;
    const QJsonObject weights = root.value(QLatin1String("weights")).toObject();
    // A source missing from "weights" gets weight 0, so its evidence can still match but adds
    // nothing to a score.
    for (int s = 0; s < kSourceCount; ++s)
        table.m_weights[size_t(s)] = weights.value(QLatin1String(kSourceNames[s])).toInt(0);
    for (const QString &word : lowerStrings(root.value(QLatin1String("vocabulary"))))
        table.m_vocabulary.insert(word);

    const QJsonArray values = root.value(QLatin1String("values")).toArray();
    // A table with no values fails; a rule missing its lists does not, it just never matches.
    if (values.isEmpty()) {
        if (error)
            *error = QStringLiteral("The rules list no values.");
        return std::nullopt;
    }
    for (const QJsonValue &item : values) {
        const QJsonObject object = item.toObject();
        ValueRule rule;
        rule.value = object.value(QLatin1String("value")).toString();
        // The describe text defaults to the value key when the rule has none.
        rule.describe = object.value(QLatin1String("describe")).toString(rule.value);
        rule.fallback = object.value(QLatin1String("fallback")).toBool();
        if (rule.value.isEmpty()) {
            if (error)
                *error = QStringLiteral("A rule names no value.");
            return std::nullopt;
        }
        // Names are lower-cased first, so "Text" is accepted. An unknown name fails the whole
        // table, so a misspelt control cannot leave a rule silently unusable.
        for (const QString &name : lowerStrings(object.value(QLatin1String("controls")))) {
            bool known = false;
            for (const ControlName &control : kControlNames) {
                if (name == QLatin1String(control.name)) {
                    rule.controls |= 1u << unsigned(control.control);
                    known = true;
                }
            }
            if (!known) {
                if (error)
                    *error = QStringLiteral("Unknown control \"%1\" in the rule of %2.").arg(name, rule.value);
                return std::nullopt;
            }
        }
        rule.autocomplete = lowerStrings(object.value(QLatin1String("autocomplete")));
        rule.negativeAutocomplete = lowerStrings(object.value(QLatin1String("negativeAutocomplete")));
        rule.types = lowerStrings(object.value(QLatin1String("types")));
        // Pattern words go into the vocabulary as they are read, so later splitCompounds calls
        // know every word some pattern uses.
        if (!readPatterns(object.value(QLatin1String("positive")), rule.positive, table.m_vocabulary, error)
            || !readPatterns(object.value(QLatin1String("negative")), rule.negative, table.m_vocabulary, error))
            return std::nullopt;
        table.m_values.append(rule);
    }
    // Built only after every rule is appended, because the index stores positions in m_values and
    // in each rule's pattern lists.
    table.buildIndex();
    return table;
}

// Each pattern is filed under its first word only. Both phrase and order-free matches need that
// word in the text, so a lookup by each text word still finds every pattern that could match;
// non-empty words are guaranteed by readPatterns.
void RuleTable::buildIndex()
{
    m_index.clear();
    for (int r = 0; r < m_values.size(); ++r) {
        const ValueRule &rule = m_values[r];
        for (bool negative : {false, true}) {
            const QList<Pattern> &patterns = negative ? rule.negative : rule.positive;
            for (int p = 0; p < patterns.size(); ++p)
                m_index[patterns[p].words.first()].append(PatternRef{r, p, negative});
        }
    }
}

// A linear search: with duplicate value keys the first rule wins. The pointer points into m_values
// and is valid as long as the table lives.
const ValueRule *RuleTable::rule(const QString &value) const
{
    for (const ValueRule &rule : m_values) {
        if (rule.value == value)
            return &rule;
    }
    return nullptr;
}

// Expects a lower-case tag. An input with no type counts as text, every button tag counts as
// Submit, and other input types such as hidden give None, which no rule allows.
Control controlOf(const QString &tag, const QString &lowerType)
{
    if (tag == QLatin1String("textarea"))
        return Control::TextArea;
    if (tag == QLatin1String("select"))
        return Control::Select;
    if (tag == QLatin1String("button"))
        return Control::Submit;
    if (tag != QLatin1String("input"))
        return Control::None;
    if (lowerType == QLatin1String("text") || lowerType == QLatin1String("search") || lowerType == QLatin1String("url")
        || lowerType == QLatin1String("email") || lowerType.isEmpty())
        return Control::Text;
    if (lowerType == QLatin1String("checkbox") || lowerType == QLatin1String("radio"))
        return Control::Check;
    if (lowerType == QLatin1String("password"))
        return Control::Password;
    if (lowerType == QLatin1String("submit") || lowerType == QLatin1String("image"))
        return Control::Submit;
    return Control::None;
}

Evidence readEvidence(PageElement &element, const ElementView &view, const RuleTable &rules)
{
    Evidence evidence;
    const QString tag = view.tag.toLower();
    // Inputs are told apart by their lower-cased type; every other tag stands in for its own type,
    // so a textarea's type is "textarea".
    evidence.type = tag == QLatin1String("input") ? element.type().toLower() : tag;
    evidence.control = controlOf(tag, evidence.type);
    for (const QString &token : view.autocomplete.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        evidence.autocomplete.append(token.toLower());

    // An empty text leaves both the text and the word list of its source empty, so that source
    // matches nothing.
    auto set = [&](Source source, const QString &text) {
        if (text.isEmpty())
            return;
        evidence.text[size_t(source)] = text;
        evidence.words[size_t(source)] = splitWords(text);
    };
    set(Source::Label, view.label);
    set(Source::Aria, view.ariaLabel);
    set(Source::Placeholder, view.placeholder);
    set(Source::Title, view.title);
    set(Source::Near, view.nearText);
    set(Source::Name, element.name());
    set(Source::Id, view.id);
    // Names and ids are written by programmers: "rssurl", "catid".
    for (Source source : {Source::Name, Source::Id})
        evidence.words[size_t(source)] = splitCompounds(evidence.words[size_t(source)], rules);
    // Type and autocomplete are always recorded, even when empty; their reasons quote the matched
    // token, not this text.
    evidence.text[size_t(Source::Type)] = evidence.type;
    evidence.text[size_t(Source::Autocomplete)] = view.autocomplete;
    return evidence;
}

QList<Fit> fitsOf(const Evidence &evidence, const RuleTable &rules)
{
    const QList<ValueRule> &values = rules.values();
    const int ruleCount = int(values.size());
    QList<Fit> fits(ruleCount);
    // Per rule: the longest positive pattern matched in each source.
    std::vector<const Pattern *> longest(size_t(ruleCount) * kSourceCount, nullptr);
    // A rule whose controls exclude this field's kind keeps a zero, non-ruled-out fit for the
    // whole pass.
    std::vector<bool> allowed(static_cast<size_t>(ruleCount));
    for (int r = 0; r < ruleCount; ++r)
        allowed[size_t(r)] = values[r].allows(evidence.control);

    // A negative autocomplete token rules a value out before any words are read, and records the
    // token as the reason.
    for (int r = 0; r < ruleCount; ++r) {
        if (!allowed[size_t(r)])
            continue;
        for (const QString &token : evidence.autocomplete) {
            if (values[r].negativeAutocomplete.contains(token)) {
                fits[r].ruledOut = true;
                fits[r].source = Source::Autocomplete;
                fits[r].pattern = token;
                break;
            }
        }
    }
    // Starts at Label: autocomplete and type are compared as whole tokens below, never through
    // word patterns.
    for (int s = int(Source::Label); s < kSourceCount; ++s) {
        const QStringList &words = evidence.words[size_t(s)];
        for (qsizetype w = 0; w < words.size(); ++w) {
            const QList<RuleTable::PatternRef> *refs = rules.patternsWith(words[w]);
            if (!refs)
                continue;
            for (const RuleTable::PatternRef &ref : *refs) {
                Fit &fit = fits[ref.rule];
                if (!allowed[size_t(ref.rule)] || fit.ruledOut)
                    continue;
                const ValueRule &rule = values[ref.rule];
                const Pattern &pattern = ref.negative ? rule.negative[ref.pattern] : rule.positive[ref.pattern];
                const Pattern *&best = longest[size_t(ref.rule) * kSourceCount + size_t(s)];
                // A positive pattern no longer than the best already found in this source is not
                // tested, since it could not raise the score; at equal length the earlier pattern
                // stays.
                if (!ref.negative && best && best->words.size() >= pattern.words.size())
                    continue;
                if (!matches(pattern, words))
                    continue;
                // Once ruled out, the fit skips all later patterns, and any positive evidence
                // found before no longer counts.
                if (ref.negative) {
                    fit.ruledOut = true;
                    fit.source = Source(s);
                    fit.pattern = pattern.text;
                } else {
                    best = &pattern;
                }
            }
        }
    }
    for (int r = 0; r < ruleCount; ++r) {
        Fit &fit = fits[r];
        if (!allowed[size_t(r)] || fit.ruledOut)
            continue;
        const ValueRule &rule = values[r];
        int strongest = 0;
        // Every piece of evidence adds to the score, but only a strictly stronger one becomes the
        // reason, so ties keep the earlier source. With weights of 10 for label and 3 for name, a
        // label matching "feed url" gives 20 and a name matching "url" gives 3: score 23, source
        // Label.
        auto consider = [&](Source source, int score, const QString &pattern) {
            fit.score += score;
            if (score > strongest) {
                strongest = score;
                fit.source = source;
                fit.pattern = pattern;
            }
        };
        // Only the first of the field's tokens that the rule lists counts, however many match.
        for (const QString &token : evidence.autocomplete) {
            if (rule.autocomplete.contains(token)) {
                consider(Source::Autocomplete, rules.weight(Source::Autocomplete), token);
                break;
            }
        }
        if (rule.types.contains(evidence.type))
            consider(Source::Type, rules.weight(Source::Type), evidence.type);
        for (int s = int(Source::Label); s < kSourceCount; ++s) {
            if (const Pattern *best = longest[size_t(r) * kSourceCount + size_t(s)])
                consider(Source(s), rules.weight(Source(s)) * int(best->words.size()), best->text);
        }
    }
    return fits;
}

// Autocomplete and type reasons quote only the token, as in autocomplete "email". Other sources
// also quote the field's own text with its white space collapsed, as in the label "RSS feed URL"
// that says "feed url".
QString Fit::because(const Evidence &evidence) const
{
    const QString where = QLatin1String(kSourceReasons[int(source)]);
    const QString text = evidence.text[size_t(source)].simplified();
    if (source == Source::Autocomplete || source == Source::Type)
        return QStringLiteral("%1 \"%2\"").arg(where, pattern);
    return QStringLiteral("%1 \"%2\" says \"%3\"").arg(where, text, pattern);
}

} // namespace smart
