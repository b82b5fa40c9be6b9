#include <algorithm>
#include <initializer_list>
#include <optional>

#include "base/utils/CharsetConverter.h"
#include "base/utils/RegExp.h"
#include "base/utils/StringUtils.h"
#include "metadata/scan/Scanner.h"

using namespace zantobase;

namespace {

/// All are searched in lower-case text.
struct Patterns {
    // The marks of an episode.
    CRegExpPattern seasonXEpisode{R"(\b\d{1,2}[x]\d{1,3}\b)"};
    CRegExpPattern romanPart{R"(\bpt[ .\-_][i|v|x]{1,3}\b)"};
    CRegExpPattern epWord{R"(\bep(isode){0,1}[ .\-_]{0,1}\d{1,3}\b)"};
    CRegExpPattern eWord{R"(\be(pisode){0,1}[ .\-_]{0,1}\d{1,3}\b)"};
    CRegExpPattern episodeRun{R"((e(pisode){0,1}[ .\-_]{0,1}\d{1,3}){2,5})"};
    CRegExpPattern seasonToken{
        R"(\bs(eason){0,1}[ .\-_]{0,1}\d{1,2}[ .\-_]{0,1}([a-z]+[ .\-_]{0,1}\d{1,3}){0,1}([-]{0,1}e\d{1,3}){0,1}\b)"};
    CRegExpPattern bracketedNumber{R"(\[\d{1,3}\])"};

    // Looser, for a name that is known to be an episode's: these match inside words, and ".-_" is a range.
    CRegExpPattern looseEp{R"(ep(isode){0,1}[ .-_]{0,1}\d{1,3})"};
    CRegExpPattern looseE{R"(e(pisode){0,1}[ .-_]{0,1}\d{1,3})"};

    // The numbers inside a season token.
    std::vector<CRegExpPattern> season{CRegExpPattern(R"(\bs\d{1,2})"), CRegExpPattern(R"(\bseason\d{1,2})"),
                                       CRegExpPattern(R"(\bseason[ .\-_]\d{1,2})")};
    std::vector<CRegExpPattern> episode{CRegExpPattern(R"(e\d{1,3}\b)"),
                                        CRegExpPattern(R"(episode\d{1,3}\b)")};
    std::vector<CRegExpPattern> part{CRegExpPattern(R"(d\d{1,2}\b)"), CRegExpPattern(R"(dis[ck]\d{1,2}\b)"),
                                     CRegExpPattern(R"(dis[ck][ .\-_]\d{1,2}\b)")};
};

const Patterns& GetPatterns() {
    static const Patterns patterns;
    return patterns;
}

/// Lower case, and a blank for every "_", which is no word boundary.
std::string Normalize(std::string name) {
    StringUtils::ToLower(name);
    std::replace(name.begin(), name.end(), '_', ' ');
    return name;
}

/// The first pattern that matches decides: a mark at the very start has no show in front of it.
bool HasMarkBehindTitle(const std::string& name, std::initializer_list<const CRegExpPattern*> marks) {
    std::string text = Normalize(name);
    CCharsetConverter::Utf8ToSystemCharset(text);
    for (const CRegExpPattern* mark : marks) {
        if (const int start = CRegExp(*mark).Find(text.c_str()); start >= 0) {
            return start > 0;
        }
    }
    return false;
}

/// Cuts `name` off in front of the first match, and gives the text that matched.
std::optional<std::string> CutAt(std::string& name, const CRegExpPattern& pattern) {
    CRegExp search(pattern);
    const int start = search.Find(name.c_str());
    if (start < 0) {
        return std::nullopt;
    }
    name.resize(start);
    return search.GetMatchText();
}

/// The first number in the text of a match from `from` on. The patterns see to it that there is one.
int FirstNumber(const std::string& match, size_t from = 0) {
    return ConvertStringToInt(match.substr(match.find_first_of("0123456789", from)));
}

/// The last of the patterns that matches gives the number.
void ReadNumber(const std::string& token, const std::vector<CRegExpPattern>& patterns, int& number) {
    for (const CRegExpPattern& pattern : patterns) {
        if (CRegExp search(pattern); search.Find(token) >= 0) {
            number = FirstNumber(search.GetMatchText());
        }
    }
}

/// Cuts `name` off in front of a mark that gives the season, and reads its numbers. False when there is none.
bool CutAtSeasonMark(std::string& name, int& season, int& part, int& episode) {
    const Patterns& patterns = GetPatterns();
    if (const auto token = CutAt(name, patterns.seasonToken)) {
        ReadNumber(*token, patterns.season, season);
        ReadNumber(*token, patterns.episode, episode);
        ReadNumber(*token, patterns.part, part);
        return true;
    }
    if (const auto mark = CutAt(name, patterns.seasonXEpisode)) {
        season = FirstNumber(*mark);
        episode = FirstNumber(*mark, mark->find('x'));
        return true;
    }
    if (const auto mark = CutAt(name, patterns.bracketedNumber)) {
        season = 1;
        episode = FirstNumber(*mark);
        return true;
    }
    return false;
}

void CutAtEpisodeMark(std::string& name, int& episode) {
    constexpr size_t kPartPrefixLength = std::string_view("pt.").size();
    const Patterns& patterns = GetPatterns();
    if (const auto ep = CutAt(name, patterns.looseEp)) {
        episode = FirstNumber(*ep);
    } else if (const auto e = CutAt(name, patterns.looseE)) {
        episode = FirstNumber(*e);
    } else if (const auto part = CutAt(name, patterns.romanPart)) {
        episode = CScanner::RomanToNumber(part->substr(kPartPrefixLength));
    }
}

}  // namespace

bool CScanner::IsTvShowName(const std::string& name) {
    const Patterns& p = GetPatterns();
    return HasMarkBehindTitle(
        name, {&p.seasonXEpisode, &p.romanPart, &p.epWord, &p.eWord, &p.seasonToken, &p.bracketedNumber});
}

bool CScanner::IsEpisodeName(const std::string& path) {
    const Patterns& p = GetPatterns();
    return HasMarkBehindTitle(path, {&p.seasonXEpisode, &p.romanPart, &p.epWord, &p.eWord, &p.episodeRun,
                                     &p.seasonToken, &p.bracketedNumber});
}

void CScanner::ParseTvShowName(const std::string& name, std::string& title, std::string& year, int& season,
                               int& part, int& episode) {
    std::string show = Normalize(name);
    if (!CutAtSeasonMark(show, season, part, episode)) {
        CutAtEpisodeMark(show, episode);
    }
    ParseMovieName(show, title, year);
}

void CScanner::ParseDiscTvName(const std::string& name, std::string& title, int& season) {
    std::string show = Normalize(name);
    int part = 0;
    int episode = 0;
    CutAtSeasonMark(show, season, part, episode);
    ParseMovieTitle(show, title);
}

int CScanner::RomanToNumber(std::string_view numeral) {
    int number = 1;
    for (const char* known : {"i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix", "x", "xi", "xii"}) {
        if (StringUtils::EqualsNoCase(numeral, known)) {
            return number;
        }
        ++number;
    }
    return -1;
}
