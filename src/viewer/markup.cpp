#include "viewer/markup.h"

#include "store/text_codec.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <utility>

namespace quivandra {

namespace {

const std::array<unsigned char, 256>& upperTable()
{
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t {};
        for (unsigned c = 0; c < 256; ++c)
            t[c] = upperCp1252(static_cast<unsigned char>(c));
        return t;
    }();
    return table;
}

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The picture step rewrites the text behind its reading point and may reach back into what it has
// already written (a tag's "/" and "<" are looked for anywhere before the ".gif"). The text being
// built is therefore a list of bytes linked backwards: cutting a span costs only what it removes,
// so the whole step stays linear however many tags the text holds.
class PictureTagReducer final {
public:
    explicit PictureTagReducer(std::size_t capacity)
    {
        m_bytes.reserve(capacity);
        m_prev.reserve(capacity);
        m_alive.reserve(capacity);
    }

    void append(std::string_view piece)
    {
        for (char c : piece) {
            const std::size_t index = m_bytes.size();
            m_bytes.push_back(c);
            m_prev.push_back(m_last);
            m_alive.push_back(1);
            m_last = index;
            if (c == '/')
                m_slashes.push_back(index);
            else if (c == '<' && m_firstOpen == kNone)
                m_firstOpen = index;
        }
    }

    // The text so far ends right before a ".gif". Turns "<...(/)name" into "<name", where the
    // "/" is the last one written and the "<" the nearest before it. False when either is missing.
    bool reduceBeforeGif()
    {
        if (m_slashes.empty())
            return false;
        const std::size_t slash = m_slashes.back();
        // A cut never removes the first "<" (it starts right after a live "<"), so this decides
        // whether the walk below finds one.
        if (m_firstOpen == kNone || m_firstOpen > slash)
            return false;
        std::size_t i = slash;
        while (m_bytes[i] != '<') {
            m_alive[i] = 0;
            i = m_prev[i];
        }
        const std::size_t open = i;
        // Bytes after the slash were never cut (the slash itself is live), so slash + 1 follows it.
        if (slash + 1 < m_bytes.size())
            m_prev[slash + 1] = open;
        else
            m_last = open;
        while (!m_slashes.empty() && m_slashes.back() > open)
            m_slashes.pop_back();
        return true;
    }

    std::string text() const
    {
        std::string out;
        out.reserve(m_bytes.size());
        for (std::size_t i = 0; i < m_bytes.size(); ++i)
            if (m_alive[i])
                out.push_back(m_bytes[i]);
        return out;
    }

private:
    std::string m_bytes;
    std::vector<std::size_t> m_prev;
    std::vector<unsigned char> m_alive;
    std::vector<std::size_t> m_slashes; // live "/" in text order
    std::size_t m_last = kNone;
    std::size_t m_firstOpen = kNone;
};

// Every ".gif" (exact case) whose address sits in a tag becomes "<" + last path segment + ">".
std::string reducePictureTags(std::string_view text)
{
    constexpr std::string_view kGif = ".gif";
    std::size_t gif = text.find(kGif);
    if (gif == std::string_view::npos)
        return std::string(text);

    PictureTagReducer reducer(text.size());
    std::size_t read = 0;
    std::size_t close = 0; // the first ">" behind the current ".gif"; only ever moves forward
    while (gif != std::string_view::npos) {
        reducer.append(text.substr(read, gif - read));
        if (close != std::string_view::npos && close < gif + kGif.size())
            close = text.find('>', gif + kGif.size());
        // A ".gif" without a "/" and a "<" before it or a ">" after it is kept as it stands and
        // the search goes on behind it, so the step always ends.
        if (close != std::string_view::npos && reducer.reduceBeforeGif()) {
            read = close; // the tag's ">" is kept; everything from ".gif" up to it goes
        } else {
            reducer.append(kGif);
            read = gif + kGif.size();
        }
        gif = text.find(kGif, read);
    }
    reducer.append(text.substr(read));
    return reducer.text();
}

std::string applyAll(
    std::string text, std::initializer_list<std::pair<std::string_view, std::string_view>> steps)
{
    for (const auto& [pattern, replacement] : steps)
        text = replaceAllNoCase(text, pattern, replacement);
    return text;
}

} // namespace

std::string replaceAllNoCase(std::string_view text, std::string_view pattern, std::string_view replacement)
{
    if (pattern.empty() || pattern.size() > text.size())
        return std::string(text);
    const auto& upper = upperTable();
    std::string upperPattern(pattern);
    for (char& c : upperPattern)
        c = static_cast<char>(upper[static_cast<unsigned char>(c)]);
    const auto first = static_cast<unsigned char>(upperPattern[0]);

    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    std::size_t i = 0;
    const std::size_t last = text.size() - pattern.size();
    while (i <= last) {
        if (upper[static_cast<unsigned char>(text[i])] != first) {
            ++i;
            continue;
        }
        std::size_t k = 1;
        while (k < pattern.size()
            && upper[static_cast<unsigned char>(text[i + k])] == static_cast<unsigned char>(upperPattern[k]))
            ++k;
        if (k < pattern.size()) {
            ++i;
            continue;
        }
        out.append(text, copied, i - copied);
        out.append(replacement);
        i += pattern.size();
        copied = i;
    }
    out.append(text, copied);
    return out;
}

std::string convertirTextoTruco(std::string_view serverText)
{
    return applyAll(reducePictureTags(serverText),
        {
            { "&lt;", "<" },
            { "&gt;", ">" },
            { "<b>", "<1>" },
            { "</b>", "</1>" },
            { "</font>", "" },
            { "<font color=\"#000000\">", "" },
        });
}

std::string convertirMarkupAHtml(std::string_view markup, const std::vector<std::string>& buttonList,
    std::string_view commonAppDataFolder, char separator)
{
    // "file:///C:\ProgramData..." on Windows; a folder that starts at the root ("/var/lib") already
    // brings the third slash of the address.
    std::string folderAddress = "file://";
    if (commonAppDataFolder.empty() || commonAppDataFolder.front() != '/')
        folderAddress += '/';
    folderAddress.append(commonAppDataFolder);
    folderAddress += separator;
    folderAddress += "Quivandra2.1";
    folderAddress += separator;
    folderAddress += "btns";
    folderAddress += separator;

    std::string text(markup);
    for (const std::string& name : buttonList) {
        const std::string tag = "<" + name + ">";
        std::string picture = "<img src=\"";
        picture.append(folderAddress).append(name).append(".gif\" height=\"15\" align=\"baseline\">");
        text = replaceAllNoCase(text, tag, picture);
    }
    return applyAll(std::move(text),
        {
            { "<1>", "<font color=\"#FF0000\"><b>" },
            { "</1>", "</b></font>" },
            { "<2>", "<b>" },
            { "</2>", "</b>" },
            { "<3>", "<b>" },
            { "</3>", "</b>" },
        });
}

} // namespace quivandra
