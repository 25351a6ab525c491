/*
 * Wraps PCRE2 matching over UTF-8 bytes. Constructing an object looks its pattern and options up
 * in a process-wide map guarded by a mutex, compiling on a miss, and then creates match data of
 * its own. A match stores its return code beside that data, and the group offsets are read from
 * both, so they describe the latest match call alone.
 */
#include "foundation/UPcreRegex.h"

#include "platform/Exceptions.h"

// Must precede the include: it maps the generic pcre2_ names to the 8-bit library.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace {
pcre2_code* code(const void* p) { return static_cast<pcre2_code*>(const_cast<void*>(p)); }
pcre2_match_data* data(void* p) { return static_cast<pcre2_match_data*>(p); }

// A compiled pattern: its code, JIT included, is read-only once made and may be matched from
// any number of threads, each with its own match data.
struct TCompiled {
    pcre2_code* code = nullptr;
    int groups = 0;
    ~TCompiled() { pcre2_code_free(code); }
};

std::shared_ptr<const TCompiled> compile(const QString& pattern, std::uint32_t options)
{
    const QByteArray utf8 = pattern.toUtf8();
    int error = 0;
    PCRE2_SIZE offset = 0;
    // The error offset counts UTF-8 bytes, so after non-ASCII characters it exceeds the character
    // position.
    pcre2_code* c = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(utf8.constData()), PCRE2_SIZE(utf8.size()),
                                  options, &error, &offset, nullptr);
    if (!c) {
        PCRE2_UCHAR buffer[256];
        pcre2_get_error_message(error, buffer, sizeof buffer);
        throw EConvertError(QStringLiteral("Invalid regular expression \"%1\" at %2: %3")
                                .arg(pattern)
                                .arg(qulonglong(offset))
                                .arg(QString::fromUtf8(reinterpret_cast<const char*>(buffer))));
    }
    auto compiled = std::make_shared<TCompiled>();
    compiled->code = c;
    // The JIT gives the same results faster; without JIT support matching falls back to the
    // interpreter.
    pcre2_jit_compile(c, PCRE2_JIT_COMPLETE);
    uint32_t captures = 0;
    pcre2_pattern_info(c, PCRE2_INFO_CAPTURECOUNT, &captures);
    compiled->groups = int(captures);
    return compiled;
}

// The patterns compiled so far, so that the same pattern (the date layouts every detector
// tries) is compiled once per process. Bounded: past that many, patterns are compiled anew.
constexpr size_t kMaxShared = 512;
std::mutex s_sharedLock;
std::map<std::pair<QString, std::uint32_t>, std::shared_ptr<const TCompiled>>& shared()
{
    // Never deleted, so the map outlives the destruction of static objects at exit.
    static auto* patterns = new std::map<std::pair<QString, std::uint32_t>, std::shared_ptr<const TCompiled>>;
    return *patterns;
}

std::shared_ptr<const TCompiled> compiledOf(const QString& pattern, std::uint32_t options)
{
    const auto key = std::make_pair(pattern, options);
    {
        std::lock_guard<std::mutex> lock(s_sharedLock);
        if (auto it = shared().find(key); it != shared().end())
            return it->second;
    }
    // Compiled outside the lock so that other threads need not wait. Two threads may compile the
    // same pattern at once; emplace keeps the first, and the other caller uses its own copy.
    std::shared_ptr<const TCompiled> compiled = compile(pattern, options);
    std::lock_guard<std::mutex> lock(s_sharedLock);
    if (shared().size() < kMaxShared)
        shared().emplace(key, compiled);
    return compiled;
}

}  // namespace

TPcreRegex::TPcreRegex(const QString& pattern, std::uint32_t options) : m_pattern(pattern)
{
    std::shared_ptr<const TCompiled> compiled = compiledOf(pattern, options);
    m_groupCount = compiled->groups;
    m_code = compiled->code;
    // Sized for all the pattern's groups, so pcre2_match doesn't return 0 for too small an offset
    // vector.
    m_matchData = pcre2_match_data_create_from_pattern(compiled->code, nullptr);
    m_compiled = std::move(compiled);
}

TPcreRegex::~TPcreRegex()
{
    pcre2_match_data_free(data(m_matchData));
}

bool TPcreRegex::match(const char* subject, std::size_t length, std::size_t startOffset)
{
    // An offset equal to the length is allowed, since an empty match can still succeed there.
    if (startOffset > length) {
        m_lastRc = PCRE2_ERROR_NOMATCH;
        return false;
    }
    m_lastRc = pcre2_match(code(m_code), reinterpret_cast<PCRE2_SPTR>(subject ? subject : ""), length,
                           startOffset, 0, data(m_matchData), nullptr);
    // A positive code is the highest group that took part plus one; no match and matching errors
    // are negative, and both give false.
    return m_lastRc > 0;
}

std::ptrdiff_t TPcreRegex::groupStart(int n) const
{
    // With (a)|(b), subject "a" returns 2, so group 2 is refused here; subject "b" returns 3, and
    // group 1 is caught below as unset.
    if (m_lastRc <= 0 || n < 0 || n >= m_lastRc)
        return -1;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data(m_matchData));
    return ov[2 * n] == PCRE2_UNSET ? -1 : std::ptrdiff_t(ov[2 * n]);
}

std::ptrdiff_t TPcreRegex::groupEnd(int n) const
{
    if (m_lastRc <= 0 || n < 0 || n >= m_lastRc)
        return -1;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data(m_matchData));
    return ov[2 * n + 1] == PCRE2_UNSET ? -1 : std::ptrdiff_t(ov[2 * n + 1]);
}
