/*
 * Wraps PCRE2 for searches over bytes. A pattern is compiled into a shared code object that
 * matching only reads, while each CRegExp has its own match data and its own copy of the searched
 * text. Both Find overloads lead to PrivateRegFind, which stores the result; GetMatchStart,
 * GetMatchText and ExpandReplacement then read that result until the next search or Compile.
 */
#include "base/utils/RegExp.h"

// Must be defined before pcre2.h is included: it maps names such as pcre2_match to their 8-bit
// versions, which fit the types declared in RegExp.h.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <new>

#include "base/utils/Log.h"
#include "base/utils/StringUtils.h"

namespace zantobase {
namespace {

/// The whole match and 20 groups.
constexpr int kMaxGroups = 21;

std::shared_ptr<pcre2_code> CompilePattern(const std::string& pattern, bool caseless) {
    const std::unique_ptr<pcre2_compile_context, decltype(&pcre2_compile_context_free)> context(
        pcre2_compile_context_create(nullptr), pcre2_compile_context_free);
    if (!context) {
        throw std::bad_alloc();
    }
    // With this setting "$" also matches just before a final CR, LF or CR LF.
    pcre2_set_newline(context.get(), PCRE2_NEWLINE_ANY);

    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                      PCRE2_DOTALL | (caseless ? PCRE2_CASELESS : 0), &error, &offset, context.get());
    if (code) {
        return {code, pcre2_code_free};
    }

    PCRE2_UCHAR message[256] = {};
    pcre2_get_error_message(error, message, sizeof message);
    QMSLog::Log(kLogWarning, "PCRE: %s. Compilation failed at offset %d in expression '%s'",
                reinterpret_cast<const char*>(message), static_cast<int>(offset), pattern.c_str());
    return nullptr;
}

int Match(const pcre2_code* code, const std::string& subject, pcre2_match_data* matchData) {
    const auto* bytes = reinterpret_cast<PCRE2_SPTR>(subject.data());
    const int result = pcre2_match(code, bytes, subject.size(), 0, 0, matchData, nullptr);
    // Machine code backtracks on a small fixed stack, the interpreter on the heap.
    if (result == PCRE2_ERROR_JIT_STACKLIMIT) {
        return pcre2_match(code, bytes, subject.size(), 0, PCRE2_NO_JIT, matchData, nullptr);
    }
    return result;
}

}  // namespace

CRegExpPattern::CRegExpPattern(const std::string& pattern, bool caseless)
    : m_code(CompilePattern(pattern, caseless)), m_caseless(caseless) {
    // Fails where the process may not make memory executable; the pattern is then interpreted.
    if (m_code) {
        // Done in the constructor, before the pattern can be shared, because this step changes the
        // code object.
        pcre2_jit_compile(m_code.get(), PCRE2_JIT_COMPLETE);
    }
}

CRegExp::CRegExp(bool caseless)
    : m_matchData(pcre2_match_data_create(kMaxGroups, nullptr), pcre2_match_data_free), m_caseless(caseless) {
    if (!m_matchData) {
        throw std::bad_alloc();
    }
}

// Shares the compiled code but gets its own match data. The case setting is taken over too, so a
// later Compile on this object keeps it.
CRegExp::CRegExp(const CRegExpPattern& pattern) : CRegExp(pattern.m_caseless) {
    m_code = pattern.m_code;
}

bool CRegExp::Compile(const std::string& pattern) {
    // The old match is forgotten first, so a faulty pattern leaves no stale result behind.
    m_matchCount = 0;
    m_code = CompilePattern(pattern, m_caseless);
    return m_code != nullptr;
}

int CRegExp::Find(const char* text) {
    return text ? Find(std::string_view(text)) : PrivateRegFind(0, nullptr);
}

int CRegExp::Find(std::string_view text) {
    // An empty view may hold a null pointer, which PrivateRegFind would reject as missing text.
    // With "" the search runs, and a pattern such as "a*" matches at offset 0.
    return PrivateRegFind(text.size(), text.empty() ? "" : text.data());
}

int CRegExp::PrivateRegFind(size_t length, const char* text) {
    m_matchCount = 0;
    if (!m_code) {
        QMSLog::Log(kLogWarning, "PCRE: Called before compilation");
        return -1;
    }
    if (!text) {
        QMSLog::Log(kLogWarning, "PCRE: Called without a string to match");
        return -1;
    }
    // GetMatchText cuts the groups out of this copy, so the caller's text need not outlive the
    // call.
    m_subject.assign(text, length);
    const int result = Match(m_code.get(), m_subject, m_matchData.get());
    if (result >= 0) {
        // PCRE2 returns the highest group that took part plus one: "(a)|(b)" on "a" gives 2, and
        // asking for group 2 then yields an empty string.
        m_matchCount = result == 0 ? kMaxGroups : result;  // 0: a match with more groups than are kept.
    } else if (result == PCRE2_ERROR_MATCHLIMIT) {
        QMSLog::Log(kLogWarning, "PCRE: Match limit reached");
    } else if (result != PCRE2_ERROR_NOMATCH) {
        QMSLog::Log(kLogWarning, "PCRE: Unknown error: %d", result);
    }
    return GetMatchStart();
}

int CRegExp::GetMatchStart() const {
    return m_matchCount == 0 ? -1 : static_cast<int>(pcre2_get_ovector_pointer(m_matchData.get())[0]);
}

std::string CRegExp::GetMatchText(int group) const {
    if (group < 0 || group >= m_matchCount) {
        return {};
    }
    const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(m_matchData.get());
    const PCRE2_SIZE start = offsets[2 * group];
    const PCRE2_SIZE end = offsets[2 * group + 1];
    // A group that took no part has both offsets unset, and so equal.
    return start < end ? m_subject.substr(start, end - start) : std::string();
}

// After "([a-z]+)([0-9]+)" has matched "ab12", the replacement "\2-\1" gives "12-ab", and "\&"
// gives a plain "&".
std::string CRegExp::ExpandReplacement(std::string_view replacement) const {
    if (m_matchCount == 0) {
        return {};
    }
    const auto isDigitAt = [replacement](size_t i) {
        return i < replacement.size() && StringUtils::IsDigit(replacement[i]);
    };
    std::string expanded;
    for (size_t i = 0; i < replacement.size(); ++i) {
        if (replacement[i] == '&') {
            expanded += GetMatchText();
        } else if (replacement[i] != '\\') {
            expanded += replacement[i];
        } else if (isDigitAt(++i)) {
            int group = replacement[i] - '0';
            // A second digit is taken whenever there is one, so "\10" means group 10, and "\010"
            // means group 1 followed by the character 0.
            if (isDigitAt(i + 1)) {
                group = group * 10 + (replacement[++i] - '0');
            }
            expanded += GetMatchText(group);
        } else {
            // After a backslash at the very end, i equals the size, and substr then returns an
            // empty view instead of throwing.
            expanded += replacement.substr(i, 1);
        }
    }
    return expanded;
}

}  // namespace zantobase
