/*
 * Works out which encoding a feed's bytes are really in, decodes them, and reports when that
 * differs from what the document or the HTTP header claims. decodeXmlDocument first looks for a
 * byte-order mark or the zero-byte pattern of a UTF-16 or UTF-32 declaration; if it finds one, it
 * trusts the bytes over any label. Otherwise the label comes from the XML declaration, then the
 * HTTP charset, then UTF-8 by default. familyOf sorts the label, and each family gets its own
 * check: firstBadUtf8 for UTF-8, hasNonAscii for ASCII, and decoder errors plus a
 * mislabelled-UTF-8 test for the rest. Every path returns decoded text, with at most one message
 * in problem.
 */
#include "submit/feed/feedencoding.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace {

// Groups encoding names by how they must be checked, not by the exact encoding.
enum class Family { Utf8, Utf16, Utf32, Ascii, EightBit };

Family familyOf(const QByteArray &name)
{
    const QByteArray n = name.toLower();
    // Names are compared in lower case. "unicode" and "ucs-2" count as UTF-16, and any name not
    // listed here counts as an 8-bit encoding.
    if (n == "utf-8" || n == "utf8")
        return Family::Utf8;
    if (n.startsWith("utf-16") || n == "ucs-2" || n == "unicode")
        return Family::Utf16;
    if (n.startsWith("utf-32") || n == "ucs-4")
        return Family::Utf32;
    if (n == "us-ascii" || n == "ascii" || n == "ansi_x3.4-1968")
        return Family::Ascii;
    return Family::EightBit;
}

// Line and column (from 1) of a byte offset, for messages.
QString where(const QByteArray &bytes, qsizetype offset)
{
    // Counts bytes, not characters, so a two-byte UTF-8 letter moves the column on by two.
    qsizetype line = 1, column = 1;
    for (qsizetype i = 0; i < offset && i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
}

// Offset of the first byte that breaks UTF-8, or -1 when all is well.
qsizetype firstBadUtf8(const QByteArray &bytes)
{
    // The bytes are read as unsigned so the bit tests below see values from 0 to 255.
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        int extra = 0;
        unsigned int min = 0, code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            // A lead byte 110xxxxx starts a two-byte sequence. Its payload bits seed code, and min
            // is the smallest code point that needs two bytes.
            extra = 1; min = 0x80; code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2; min = 0x800; code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3; min = 0x10000; code = c & 0x07;
        } else {
            // A continuation byte 10xxxxxx where a lead byte is expected, or a lead byte of five
            // bytes or more, is reported at its own offset.
            return i;
        }
        for (int k = 1; k <= extra; ++k) {
            // A sequence cut off by the end of the data, or by a byte not of the form 10xxxxxx, is
            // reported at its lead byte.
            if (i + k >= n || (p[i + k] & 0xC0) != 0x80)
                return i;
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        // Refuses overlong forms (C0 80 decodes to 0, which is below min 0x80), code points past
        // U+10FFFF, and the UTF-16 surrogate range.
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return i;
        i += extra + 1;
    }
    return -1;
}

// The one-byte encodings feeds are written in, where UTF-8 bytes are the
// classic mislabelling.
bool isSingleByte(const QByteArray &name)
{
    const QByteArray n = name.toLower();
    // The prefix match covers the ISO 8859 parts, the Windows 125x code pages, latin-style aliases
    // and the KOI8 variants.
    return n.startsWith("iso-8859") || n.startsWith("iso8859") || n.startsWith("windows-125")
        || n.startsWith("cp125") || n.startsWith("latin") || n.startsWith("koi8");
}

bool hasNonAscii(const QByteArray &bytes)
{
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    }
    return false;
}

// The encoding named in an XML declaration at the start of 8-bit text.
QByteArray declaredEncoding(const QByteArray &bytes)
{
    // Only a declaration at the very first byte counts, so a UTF-8 byte-order mark must be
    // stripped by the caller first.
    if (!bytes.startsWith("<?xml"))
        return {};
    const qsizetype end = bytes.indexOf("?>");
    if (end < 0)
        return {};
    // Through the backreference \1, the value must close with the same quote that opened it. The
    // captured name is limited to letters, digits and . _ : -.
    static const QRegularExpression re(QStringLiteral("encoding\\s*=\\s*([\"'])([A-Za-z0-9._:\\-]*)\\1"));
    // Only the declaration up to "?>" is searched. It is read as Latin-1, which maps each byte to
    // one character.
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(bytes.left(end)));
    return m.hasMatch() ? m.captured(2).toLatin1() : QByteArray();
}

QString decodeWith(const QByteArray &name, const QByteArray &bytes, bool *failed)
{
    // A name Qt does not know leaves the decoder invalid.
    QStringDecoder decoder(name.constData());
    if (!decoder.isValid()) {
        *failed = true;
        // An unknown encoding still yields text, read as UTF-8, with failed set so the caller can
        // tell.
        return QString::fromUtf8(bytes);
    }
    QString text = decoder.decode(bytes);
    *failed = decoder.hasError();
    return text;
}

} // namespace

// Example: "text/xml; Charset=\"ISO-8859-1\"" gives iso-8859-1. The parameter name is matched in
// any case, and only the first charset parameter counts.
QByteArray charsetOf(const QByteArray &contentType)
{
    for (const QByteArray &part : contentType.split(';')) {
        const QByteArray p = part.trimmed();
        if (p.toLower().startsWith("charset=")) {
            QByteArray value = p.mid(8).trimmed();
            // A value that starts with a quote loses its first and last characters.
            if (value.size() >= 2 && (value.startsWith('"') || value.startsWith('\'')))
                value = value.mid(1, value.size() - 2);
            return value.toLower();
        }
    }
    return {};
}

DecodedDocument decodeXmlDocument(const QByteArray &bytes, const QByteArray &httpCharset)
{
    DecodedDocument doc;

    // A byte-order mark, or the first characters of a document in UTF-16
    // without one, says what the bytes are.
    Family actual = Family::Utf8;
    bool bom = false;
    QByteArray body = bytes;
    // The UTF-8 mark is removed so the declaration check below sees "<?xml" at offset 0. The label
    // is still checked against the mark further on.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bom = true;
        body = bytes.mid(3);
    } else if (bytes.startsWith(QByteArray("\xFF\xFE\0\0", 4)) || bytes.startsWith(QByteArray("\0\0\xFE\xFF", 4))) {
        actual = Family::Utf32;
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")
               || bytes.startsWith(QByteArray("<\0?\0", 4)) || bytes.startsWith(QByteArray("\0<\0?", 4))) {
        actual = Family::Utf16;
    }

    if (actual == Family::Utf16 || actual == Family::Utf32) {
        // The declaration itself is in 16- or 32-bit units; let the decoder
        // find its way from the byte-order mark or the zero bytes.
        const bool sixteen = actual == Family::Utf16;
        // The bytes are read as big-endian when the mark is FE FF or 00 00 FE FF, or when a zero
        // byte comes before the declaration's '<'. Every other case is read as little-endian.
        const bool big = bytes.startsWith("\xFE\xFF") || bytes.startsWith(QByteArray("\0<\0?", 4))
            || bytes.startsWith(QByteArray("\0\0\xFE\xFF", 4));
        QStringDecoder decoder(sixteen ? (big ? QStringConverter::Utf16BE : QStringConverter::Utf16LE)
                                       : (big ? QStringConverter::Utf32BE : QStringConverter::Utf32LE));
        doc.text = decoder.decode(bytes);
        // The decoder may keep the byte-order mark as U+FEFF. Removing it lets the text start at
        // the declaration.
        if (doc.text.startsWith(QChar(0xFEFF)))
            doc.text.remove(0, 1);
        doc.encoding = sixteen ? QStringLiteral("UTF-16") : QStringLiteral("UTF-32");
        // The declaration is read from the decoded text, converted back to Latin-1, because the
        // raw bytes hold zeros between its letters.
        const QByteArray named = declaredEncoding(doc.text.left(200).toLatin1());
        // A label of the wrong family is reported ahead of any decoding error. Only the family is
        // compared, so a UTF-16 label with the other byte order still matches.
        if (!named.isEmpty() && familyOf(named) != actual) {
            doc.problem = QStringLiteral("The feed declares the encoding %1 but its bytes are %2")
                              .arg(QString::fromLatin1(named), doc.encoding);
        } else if (decoder.hasError()) {
            doc.problem = QStringLiteral("The feed's bytes are not valid %1").arg(doc.encoding);
        }
        return doc;
    }

    // The document's own declaration wins over the HTTP charset.
    QByteArray declared = declaredEncoding(body);
    const bool fromDocument = !declared.isEmpty();
    if (!fromDocument)
        declared = httpCharset;
    const bool byDefault = declared.isEmpty();
    if (byDefault)
        declared = "UTF-8";
    doc.encoding = QString::fromLatin1(declared);
    // The default gets its own wording so messages do not claim the feed declared UTF-8.
    const QString named = byDefault ? QStringLiteral("no encoding (so UTF-8)")
                                    : QStringLiteral("the encoding %1").arg(doc.encoding);

    const Family family = familyOf(declared);
    // Bytes behind a UTF-8 mark are read as UTF-8, whatever the label says.
    if (bom && family != Family::Utf8) {
        doc.problem = QStringLiteral("The feed declares %1 but starts with a UTF-8 byte-order mark").arg(named);
        doc.text = QString::fromUtf8(body);
        return doc;
    }
    switch (family) {
    case Family::Utf8: {
        // Invalid sequences become U+FFFD in the text, and firstBadUtf8 then finds the first one
        // for the message.
        doc.text = QString::fromUtf8(body);
        const qsizetype bad = firstBadUtf8(body);
        if (bad >= 0) {
            doc.problem = QStringLiteral("The feed declares %1 but its bytes are not UTF-8 (first wrong byte at %2)")
                              .arg(named, where(body, bad));
        }
        return doc;
    }
    case Family::Utf16:
    case Family::Utf32:
        // No byte-order mark or zero-byte pattern was found above, so the bytes are read as UTF-8
        // despite the UTF-16 or UTF-32 label.
        doc.text = QString::fromUtf8(body);
        doc.problem = QStringLiteral("The feed declares %1 but its bytes are 8-bit text").arg(named);
        return doc;
    case Family::Ascii:
        doc.text = QString::fromUtf8(body);
        if (hasNonAscii(body))
            doc.problem = QStringLiteral("The feed declares %1 but holds bytes above 127").arg(named);
        return doc;
    case Family::EightBit:
        break;
    }

    bool failed = false;
    doc.text = decodeWith(declared, body, &failed);
    // The name is checked again because decodeWith reports an unknown name and undecodable bytes
    // through the same flag. This check tells the two apart.
    if (!QStringDecoder(declared.constData()).isValid()) {
        doc.problem = QStringLiteral("The feed declares %1, which is not a known encoding").arg(named);
    } else if (failed) {
        doc.problem = QStringLiteral("The feed's bytes are not valid %1").arg(doc.encoding);
    } else if (isSingleByte(declared) && hasNonAscii(body) && firstBadUtf8(body) < 0) {
        // Text written as UTF-8 and labelled as a one-byte encoding: every
        // accented letter would show as two wrong ones.
        doc.problem = QStringLiteral("The feed declares %1 but its bytes are UTF-8").arg(named);
    }
    return doc;
}
