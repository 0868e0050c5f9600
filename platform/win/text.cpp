// UTF-8 <-> UTF-32 conversion (wchar_t is 32-bit here), strict on the way in, with bytes that are
// not UTF-8 carried through unchanged, and backslash paths.
#include "platform/win/text.h"

#include <algorithm>

namespace win {

namespace {

// A byte that is not part of well-formed UTF-8 becomes U+DC80..U+DCFF (lone low surrogates, which
// well-formed UTF-8 cannot produce) and turns back into the same byte, so a file name in Latin-1
// or any other bytes is opened under its own name.
constexpr char32_t kEscapeBase = 0xDC00;

bool Continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The length of the well-formed sequence at text[i] (RFC 3629: no overlong forms, no surrogates,
// nothing past U+10FFFF), or 0.
std::size_t SequenceLength(std::string_view text, std::size_t i, char32_t& c) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    const auto at = [&](std::size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0; };
    if (b0 < 0x80) {
        c = b0;
        return 1;
    }
    if (b0 >= 0xC2 && b0 <= 0xDF && Continuation(at(1))) {
        c = (char32_t(b0 & 0x1F) << 6) | (at(1) & 0x3F);
        return 2;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        // E0 needs A0..BF second (else overlong); ED needs 80..9F (else a surrogate).
        const unsigned char lo = b0 == 0xE0 ? 0xA0 : 0x80, hi = b0 == 0xED ? 0x9F : 0xBF;
        if (at(1) >= lo && at(1) <= hi && Continuation(at(2))) {
            c = (char32_t(b0 & 0x0F) << 12) | (char32_t(at(1) & 0x3F) << 6) | (at(2) & 0x3F);
            return 3;
        }
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        // F0 needs 90..BF second (else overlong); F4 needs 80..8F (else past U+10FFFF).
        const unsigned char lo = b0 == 0xF0 ? 0x90 : 0x80, hi = b0 == 0xF4 ? 0x8F : 0xBF;
        if (at(1) >= lo && at(1) <= hi && Continuation(at(2)) && Continuation(at(3))) {
            c = (char32_t(b0 & 0x07) << 18) | (char32_t(at(1) & 0x3F) << 12) | (char32_t(at(2) & 0x3F) << 6) |
                (at(3) & 0x3F);
            return 4;
        }
    }
    return 0;
}

}  // namespace

std::string ToUtf8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        auto c = static_cast<char32_t>(wc);
        if (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF) {
            out.push_back(static_cast<char>(c - kEscapeBase));
            continue;
        }
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::wstring FromUtf8(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        const std::size_t n = SequenceLength(text, i, c);
        if (n == 0) {
            out.push_back(static_cast<wchar_t>(kEscapeBase + static_cast<unsigned char>(text[i])));
            ++i;
            continue;
        }
        out.push_back(static_cast<wchar_t>(c));
        i += n;
    }
    return out;
}

std::filesystem::path PathFromWindows(std::wstring_view path) {
    std::string utf8 = ToUtf8(path);
    for (char& c : utf8) {
        if (c == '\\') c = '/';
    }
    return std::filesystem::path(utf8);
}

std::vector<std::wstring> WrapText(std::wstring_view text, int width, const std::function<int(std::wstring_view)>& measure,
                                   std::wstring_view breakAfter) {
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t newline = text.find(L'\n', start);
        const std::size_t end = newline == std::wstring_view::npos ? text.size() : newline;
        std::wstring line;
        for (std::size_t i = start; i < end; ++i) {
            if (text[i] == L'\t') {
                line.append(4, L' ');
            } else if (text[i] != L'\r') {
                line.push_back(text[i]);
            }
        }
        if (line.empty()) lines.emplace_back();
        while (!line.empty()) {
            if (measure(line) <= width) {
                lines.push_back(std::move(line));
                break;
            }
            // The longest prefix that fits (at least one character); widths grow with length.
            std::size_t fit = 1;
            std::size_t tooLong = line.size();
            while (tooLong - fit > 1) {
                const std::size_t mid = fit + (tooLong - fit) / 2;
                if (measure(std::wstring_view(line).substr(0, mid)) <= width) {
                    fit = mid;
                } else {
                    tooLong = mid;
                }
            }
            std::size_t cut = fit;
            std::size_t latest = 0;  // the last place to break that keeps something on the line
            const std::size_t blank = line.find_last_of(L' ', fit);
            if (blank != std::wstring::npos && blank > 0) {
                std::size_t head = blank;
                while (head > 0 && line[head - 1] == L' ') --head;
                latest = head;
            }
            if (!breakAfter.empty()) {
                const std::size_t mark = line.find_last_of(breakAfter, fit - 1);
                if (mark != std::wstring::npos) latest = std::max(latest, mark + 1);
            }
            if (latest > 0) cut = latest;
            lines.push_back(line.substr(0, cut));
            while (cut < line.size() && line[cut] == L' ') ++cut;
            line.erase(0, cut);
        }
        if (newline == std::wstring_view::npos) break;
        start = newline + 1;
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

}  // namespace win
