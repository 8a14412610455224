/*
 * Converts catalogue text between Qt strings and GBK bytes. ToGbk and FromGbk skip the converter
 * for pure ASCII, while ToGbkDropping leaves out characters GBK cannot hold. FromGbkKeepingBytes
 * and ToGbkKeepingBytes are a pair: a byte that does not round-trip is carried as a character in
 * the block from U+F780 and turned back into that same byte. CutGbk, TrimText, TextOrPlaceholder
 * and OneLine shorten or tidy text, and the placeholders are fixed GBK texts.
 */
#include "store/textfield.h"

#include <QStringDecoder>
#include <QStringEncoder>

// One converter per thread, made once: making one looks the codec up by name,
// which costs more than converting a catalogue text. ASCII is the same in GBK.
QByteArray ToGbk(const QString& text) {
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii)
        return text.toLatin1();
    thread_local QStringEncoder encoder("GBK");
    // The converter lives as long as the thread, so state left by an earlier call on it is cleared
    // before each text.
    encoder.resetState();
    return encoder.encode(text);
}

QString FromGbk(const QByteArray& bytes) {
    bool ascii = true;
    for (char c : bytes)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii)
        return QString::fromLatin1(bytes);
    thread_local QStringDecoder decoder("GBK");
    decoder.resetState();
    return decoder.decode(bytes);
}

QByteArray ToGbkDropping(const QString& text, bool* dropped) {
    if (dropped)
        *dropped = false;
    {
        // A converter's error state stays set once raised: each check takes a new one.
        QStringEncoder whole("GBK");
        const QByteArray bytes = whole.encode(text);
        if (!whole.hasError())
            return bytes;
    }
    QByteArray out;
    // Tried only when the whole text failed: each character is encoded alone, and a surrogate pair
    // counts as one character so it is never split.
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2
                                                                                             : 1;
        const QString character = text.mid(i, length);
        i += length;
        if (character[0].unicode() < 0x80) {
            out += char(character[0].unicode());
            continue;
        }
        QStringEncoder encoder("GBK");
        const QByteArray bytes = encoder.encode(character);
        QStringDecoder decoder("GBK");
        // The encoder writes "?" for what it cannot hold; only a round trip tells.
        if (!encoder.hasError() && !bytes.isEmpty() &&
            QString(decoder.decode(bytes)) == character && !decoder.hasError())
            out += bytes;
        else if (dropped)
            *dropped = true;
    }
    return out;
}

// Keeps whole characters within `bytes` bytes. A lead byte with a byte after it counts two. For
// "A", a two-byte character and "B" with bytes = 2, A ends at 1, the next needs 1 + 2 > 2, so only
// "A" is returned. A lead byte at the very end counts one.
QByteArray CutGbk(const QByteArray& text, int bytes) {
    qsizetype end = 0;
    while (end < text.size()) {
        const auto c = static_cast<unsigned char>(text[end]);
        const qsizetype length = IsGbkLeadByte(c) && end + 1 < text.size() ? 2 : 1;
        if (end + length > bytes)
            break;
        end += length;
    }
    return text.left(end);
}

namespace {

// No GBK character decodes into this block.
constexpr char16_t kKeptByte = 0xF700;

} // namespace

QString FromGbkKeepingBytes(const QByteArray& bytes) {
    QString whole = FromGbk(bytes);
    // The whole decode is taken only when it encodes back to exactly the same bytes; otherwise
    // each unit is checked alone.
    if (ToGbk(whole) == bytes)
        return whole;
    QStringDecoder decoder("GBK");
    QStringEncoder encoder("GBK");
    QString out;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            out += QChar(c);
            ++i;
            continue;
        }
        const qsizetype length = IsGbkLeadByte(c) && i + 1 < n &&
                                         IsGbkTrailByte(static_cast<unsigned char>(bytes[i + 1]))
                                     ? 2
                                     : 1;
        const QByteArray unit = bytes.mid(i, length);
        decoder.resetState();
        encoder.resetState();
        const QString decoded = decoder.decode(unit);
        if (!decoded.isEmpty() && !decoder.hasError() &&
            QByteArray(encoder.encode(decoded)) == unit) {
            out += decoded;
            i += length;
        } else {
            // Only this byte is kept as it is; the next may start a character.
            out += QChar(char16_t(kKeptByte + c));
            ++i;
        }
    }
    return out;
}

QByteArray ToGbkKeepingBytes(const QString& text) {
    QByteArray out;
    qsizetype start = 0;
    const auto flush = [&](qsizetype end) {
        if (end > start)
            out += ToGbk(text.mid(start, end - start));
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        // This is exactly the range FromGbkKeepingBytes makes. Each such character becomes its
        // byte again, and the runs between them are encoded whole.
        if (u >= kKeptByte + 0x80 && u <= kKeptByte + 0xFF) {
            flush(i);
            out += char(u - kKeptByte);
            start = i + 1;
        }
    }
    flush(text.size());
    return out;
}

QByteArray TrimText(const QByteArray& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Bytes up to 32, space and control bytes, are cut from both ends. GBK bytes are all 0x80 or
    // above and are never cut.
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32)
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32)
        --end;
    return text.mid(begin, end - begin);
}

QByteArray TextOrPlaceholder(const QByteArray& text, const QByteArray& placeholder) {
    const QByteArray trimmed = TrimText(text);
    return trimmed.isEmpty() ? placeholder : trimmed;
}

namespace Placeholder {
QByteArray pending() {
    return ToGbk(QStringLiteral("待定"));
}
QByteArray notEntered() {
    return ToGbk(QStringLiteral("未输入"));
}
QByteArray noDate() {
    return ToGbk(QStringLiteral("0000年00月00日"));
}
QByteArray noYear() {
    return ToGbk(QStringLiteral("0000年"));
}
} // namespace Placeholder

QString OneLine(const QString& text, int maxCharacters) {
    QString line;
    int characters = 0;
    bool blank = false;
    // Counts code points, not UTF-16 units. A run of white space becomes one blank, and only
    // between two kept characters.
    for (qsizetype i = 0; i < text.size() && characters < maxCharacters;) {
        const char32_t c =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
                ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                : char32_t(text.at(i).unicode());
        // A lone surrogate advances one unit and is then dropped as Other_Surrogate.
        i += QChar::requiresSurrogates(c) ? 2 : 1;
        if (QChar::isSpace(c)) {
            blank = !line.isEmpty();
            continue;
        }
        switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
            continue;
        default:
            break;
        }
        if (blank) {
            // A blank only with a character after it, never at the end.
            if (characters + 2 > maxCharacters)
                break;
            line += QLatin1Char(' ');
            ++characters;
            blank = false;
        }
        line += QString::fromUcs4(&c, 1);
        ++characters;
    }
    return line;
}
