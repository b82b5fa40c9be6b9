#pragma once

#include <memory>
#include <string>
#include <string_view>

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;

namespace zantobase {

/// A fixed pattern, compiled once (to machine code, where the process allows that) and then shared by any
/// number of CRegExp objects on any threads:
///
///     static const CRegExpPattern kYear(R"(\d{4})");
///     CRegExp year(kYear);
///     if (year.Find(name) >= 0) ...
class CRegExpPattern {
public:
    /// A faulty pattern is logged, and every search with it fails.
    explicit CRegExpPattern(const std::string& pattern, bool caseless = false);

private:
    friend class CRegExp;

    std::shared_ptr<pcre2_real_code_8> m_code;
    bool m_caseless;
};

/// A Perl-compatible regular expression and its last search. Patterns and texts are bytes, not UTF-8, and "."
/// matches line breaks too. An object belongs to one thread.
class CRegExp {
public:
    /// Without a pattern until Compile() succeeds.
    explicit CRegExp(bool caseless = false);
    explicit CRegExp(const CRegExpPattern& pattern);

    /// Replaces the pattern. False, logged and with no pattern left, when it is faulty.
    bool Compile(const std::string& pattern);

    /// The byte offset of the first match, or -1. Failures other than "no match" are logged.
    /// A C string is searched up to its NUL, a view to its full length.
    int Find(const char* text);
    int Find(std::string_view text);
    int PrivateRegFind(size_t length, const char* text);

    /// Where the last search matched; -1 when it did not.
    int GetMatchStart() const;

    /// Group 0 (the whole match) to 20 of the last search; empty when there is no such group.
    std::string GetMatchText(int group = 0) const;

    /// `replacement` with "&" as the whole match and "\0" to "\99" as the groups; a backslash protects any
    /// other character. Empty when the last search did not match.
    std::string ExpandReplacement(std::string_view replacement) const;

private:
    using MatchData = std::unique_ptr<pcre2_real_match_data_8, void (*)(pcre2_real_match_data_8*)>;

    std::shared_ptr<pcre2_real_code_8> m_code;
    MatchData m_matchData;
    std::string m_subject;
    int m_matchCount = 0;  ///< One more than the highest group of the last match; 0 without a match.
    bool m_caseless;
};

}  // namespace zantobase
