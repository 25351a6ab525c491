#pragma once
// A PCRE2 pattern compiled once and matched many times. Subjects are UTF-8 bytes and the
// pattern runs with PCRE's default options unless the caller asks for others, so classes
// such as \w and \d keep their byte meaning (ASCII letters and digits only).
//
// One object holds its own match data: use it from one thread at a time. The compiled code is
// shared by every object of the same pattern and options in the process (compiled once).
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

class TPcreRegex {
public:
    // Compiles the pattern; a pattern PCRE refuses raises EConvertError naming it.
    explicit TPcreRegex(const QString& pattern, std::uint32_t options = 0);
    ~TPcreRegex();
    TPcreRegex(const TPcreRegex&) = delete;
    TPcreRegex& operator=(const TPcreRegex&) = delete;

    const QString& pattern() const { return m_pattern; }

    // Searches the subject from the byte offset on; true when a match was found. The match's
    // groups stay readable until the next call.
    bool match(const char* subject, std::size_t length, std::size_t startOffset = 0);
    bool match(const QByteArray& subject, std::size_t startOffset = 0)
    {
        return match(subject.constData(), std::size_t(subject.size()), startOffset);
    }

    // Byte offsets of group n of the last match (0 = the whole match); -1 when the group
    // did not take part.
    std::ptrdiff_t groupStart(int n) const;
    std::ptrdiff_t groupEnd(int n) const;
    int groupCount() const { return m_groupCount; }

private:
    QString m_pattern;
    std::shared_ptr<const void> m_compiled;  // keeps the shared code alive
    const void* m_code = nullptr;            // pcre2_code_8*
    void* m_matchData = nullptr;  // pcre2_match_data_8*
    int m_groupCount = 0;
    int m_lastRc = 0;
};
