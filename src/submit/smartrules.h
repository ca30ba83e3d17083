// The rule table of the smart matcher and the evidence it reads from a field.
//
// The table is data (resources/rules/smartrules.json, compiled in as a
// resource): which value a field gets is decided from the words of its label,
// aria label, placeholder, title, the text just before it, its name and id,
// its type and its autocomplete token. Adding a word or a value's pattern
// means editing that file only.
#pragma once

#include "submit/pagedocument.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace smart {

// Where a piece of evidence comes from, strongest kinds first.
enum class Source { Autocomplete, Type, Label, Aria, Placeholder, Title, Near, Name, Id };
constexpr int kSourceCount = 9;
// How the source is named in reasons and in the table's "weights".
QString sourceName(Source source);

// What a field is, as far as the rules care.
enum class Control { None, Text, TextArea, Select, Check, Password, Submit };

// "feed url": the words one after the other; "xml+url": both anywhere.
struct Pattern
{
    QString text;
    QStringList words;
    bool anywhere = false;
};

struct ValueRule
{
    QString value;    // the key the matcher knows it by: "feedUrl", "email", ...
    QString describe; // for reasons: "feed URL"
    bool fallback = false;
    unsigned controls = 0; // bit (1 << Control)
    QStringList autocomplete;
    QStringList negativeAutocomplete;
    QStringList types;
    QList<Pattern> positive;
    QList<Pattern> negative;

    bool allows(Control control) const { return controls & (1u << unsigned(control)); }
};

class RuleTable
{
public:
    // The table compiled into the program.
    static const RuleTable &builtIn();
    // A table from JSON text; nullopt and `error` set when it is not one.
    static std::optional<RuleTable> fromJson(const QByteArray &json, QString *error = nullptr);

    const QList<ValueRule> &values() const { return m_values; }
    // The rule of `value`, or nullptr.
    const ValueRule *rule(const QString &value) const;
    int weight(Source source) const { return m_weights[size_t(source)]; }
    // Every word the patterns use, and the table's extra vocabulary: a
    // name's word made of two of these is split into them ("rssurl").
    bool knows(const QString &word) const { return m_vocabulary.contains(word); }

    // A pattern of a rule, found by one of its words.
    struct PatternRef
    {
        int rule;
        int pattern;
        bool negative;
    };
    // The patterns that begin with `word` (a phrase) or hold it (words
    // anywhere): only those can match a text that has the word.
    const QList<PatternRef> *patternsWith(const QString &word) const
    {
        const auto it = m_index.constFind(word);
        return it == m_index.cend() ? nullptr : &*it;
    }

private:
    void buildIndex();

    QList<ValueRule> m_values;
    QHash<QString, QList<PatternRef>> m_index;
    std::array<int, kSourceCount> m_weights{};
    QSet<QString> m_vocabulary;
};

// Lower-case words of a text, split at everything that is neither letter nor
// digit, between a lower-case letter and a capital ("feedUrl"), before the
// last capital of a run followed by a small letter ("RSSFeed"), and between
// letters and digits ("url1").
QStringList splitWords(const QString &text);

// Everything the rules read from one field.
struct Evidence
{
    Control control = Control::None;
    QString type;                           // lower-case input type; the tag for the others
    QStringList autocomplete;               // lower-case tokens
    std::array<QString, kSourceCount> text; // as the page has it, for reasons
    std::array<QStringList, kSourceCount> words;
};

// Reads the field's evidence (its view, name and type); a PageError from the
// element propagates.
Evidence readEvidence(PageElement &element, const ElementView &view, const RuleTable &rules);
// The control kind of an element from its tag and type.
Control controlOf(const QString &tag, const QString &lowerType);

// How well one value's rule fits one field.
struct Fit
{
    int score = 0;         // 0: no positive evidence
    bool ruledOut = false; // a negative pattern or token matched
    // The strongest piece of positive evidence, or the one that ruled it out.
    Source source = Source::Label;
    QString pattern;

    // "label "RSS feed URL" says "feed url"" and the like.
    QString because(const Evidence &evidence) const;
};

// How each rule of the table fits the field, in the table's order. A rule
// that does not allow the field's control gets an empty fit. A negative
// pattern in any source, or a negative autocomplete token, rules its value
// out; otherwise the score adds, for each source, its weight times the
// words of the longest positive pattern found there (plus the weights of a
// matching autocomplete token and type). Only patterns sharing a word with
// the field's texts are tried.
QList<Fit> fitsOf(const Evidence &evidence, const RuleTable &rules);

} // namespace smart
