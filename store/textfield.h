#pragma once

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstring>

// Catalogue texts are GBK bytes. They are trimmed, cut and compared as bytes and
// turned into Unicode only where a widget shows them.
QByteArray ToGbk(const QString& text);
QString FromGbk(const QByteArray& bytes);

// For texts the user edits as a whole (descriptions): a byte that is no GBK
// character (a lone first byte, a pair with no character) is shown as a
// private-use character of its own and turned back into the same byte, so
// editing one part of the text leaves the rest byte for byte.
QString FromGbkKeepingBytes(const QByteArray& bytes);
QByteArray ToGbkKeepingBytes(const QString& text);

// For texts from outside the catalogue (a music file's tags): every character
// that GBK cannot hold is left out, and only that character. `dropped` tells
// whether one was.
QByteArray ToGbkDropping(const QString& text, bool* dropped = nullptr);

// A byte that starts a two-byte GBK character, and one that may end it.
inline bool IsGbkLeadByte(unsigned char c) {
    return c >= 0x81 && c <= 0xFE;
}
inline bool IsGbkTrailByte(unsigned char c) {
    return c >= 0x40 && c <= 0xFE && c != 0x7F;
}

// The longest start of a GBK text that fits `bytes` without ending inside a
// two-byte character.
QByteArray CutGbk(const QByteArray& text, int bytes);

// Leading and trailing bytes with codes 0 to 32 removed.
QByteArray TrimText(const QByteArray& text);

// A text shown on one line, such as a window's title: control and format
// characters and lone surrogates left out, every run of white space one blank,
// none at either end, and at most `maxCharacters` characters, cut at a whole one.
QString OneLine(const QString& text, int maxCharacters);
// The most characters of an album's name shown as a title: twice what the
// catalogue holds.
constexpr int kTitleCharacters = 40;

// The trimmed text, or the placeholder when nothing is left.
QByteArray TextOrPlaceholder(const QByteArray& text, const QByteArray& placeholder);

// GBK placeholders of texts that were never entered.
namespace Placeholder {
QByteArray pending();    // "待定": a picture without an album
QByteArray notEntered(); // "未输入"
QByteArray noDate();     // "0000年00月00日"
QByteArray noYear();     // "0000年"
} // namespace Placeholder

// One length byte followed by N bytes of text. Storing cuts at N bytes, even inside
// a two-byte character, and fills the rest with zero bytes. A length byte above N
// (only a damaged file holds one) reads as N.
template <int N> struct TextField {
    static_assert(N > 0 && N < 256);
    std::uint8_t length = 0;
    char bytes[N] = {};

    QByteArray text() const { return QByteArray(bytes, std::min<int>(length, N)); }
    void set(const QByteArray& value) {
        const int kept = std::min<int>(value.size(), N);
        std::memset(bytes, 0, N);
        std::memcpy(bytes, value.constData(), kept);
        length = static_cast<std::uint8_t>(kept);
    }
    void clampLength() { length = std::min<std::uint8_t>(length, N); }
    static constexpr int capacity = N;

    // Alike when their texts are: what lies after the text is not compared.
    friend bool operator==(const TextField& a, const TextField& b) {
        const int n = std::min<int>(a.length, N);
        return std::min<int>(b.length, N) == n && std::memcmp(a.bytes, b.bytes, n) == 0;
    }
};

namespace textfield_detail {

// Stands for any member in a record's braced initialiser, to count the members.
struct AnyMember {
    template <class T> operator T() const;
};

template <class Record, class... Members> constexpr int MemberCount() {
    if constexpr (requires { Record{Members{}..., AnyMember{}}; })
        return MemberCount<Record, Members..., AnyMember>();
    else
        return int(sizeof...(Members));
}

template <class Member> void ClampIfText(Member& member) {
    if constexpr (requires { member.clampLength(); })
        member.clampLength();
}

} // namespace textfield_detail

// Clamps the length byte of every TextField member of a record read from a file,
// whatever the record: a record is a plain struct of two to seven members.
template <class Record> void ClampLengths(Record& record) {
    using textfield_detail::ClampIfText;
    constexpr int members = textfield_detail::MemberCount<Record>();
    static_assert(members >= 2 && members <= 7, "a record of 2 to 7 members");
    const auto clamp = [](auto&... member) {
        (ClampIfText(member), ...);
    };
    if constexpr (members == 2) {
        auto& [a, b] = record;
        clamp(a, b);
    } else if constexpr (members == 3) {
        auto& [a, b, c] = record;
        clamp(a, b, c);
    } else if constexpr (members == 4) {
        auto& [a, b, c, d] = record;
        clamp(a, b, c, d);
    } else if constexpr (members == 5) {
        auto& [a, b, c, d, e] = record;
        clamp(a, b, c, d, e);
    } else if constexpr (members == 6) {
        auto& [a, b, c, d, e, f] = record;
        clamp(a, b, c, d, e, f);
    } else {
        auto& [a, b, c, d, e, f, g] = record;
        clamp(a, b, c, d, e, f, g);
    }
}
