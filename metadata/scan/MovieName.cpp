#include "base/utils/RegExp.h"
#include "base/utils/StringUtils.h"
#include "metadata/scan/Scanner.h"

using namespace zantobase;

namespace {

constexpr char kWordSeparators[] = "_-.*, !()[]{}";
constexpr size_t kYearLength = 4;

/// What a release name adds behind the title. Only the start of the first match counts.
constexpr char kNoise[] =
    // Medium.
    R"(blu-{0,1}ray|blu.{0,1}ray|\b[23]d\b)"
    // Codec, source and container, behind a separator.
    R"(|[_.-]xvid|[_.-][hx]264|[_.-]mpeg\d{0,1}|[_.-]mp\d|[_.-]avc\d|[_.-]vc-1|[_.-]ctrlhd|[_.-]hdtv|[_.-]bdrip)"
    R"(|[_.-]dd5.1|[_.-]ma5.1|[_.-]dts|[_.-]aac|[_.-]ac3|[_.-]pcm|[_.-]flac|[_.-]mkv|[_.-]avc|[_.-]\dd[_.-])"
    R"(|\bac\b|\bww\b)"
    // Disc number.
    R"(|\bd\d\b|\bdisc\d\b|disc[._-]{0,1}\s{0,1}[0-9]|cd[._-]{0,1}\s{0,1}[0-9])"
    // Frame rate and picture size.
    R"(|\d{3,4}p\d{2}|\d{2,3}fps|\d{3,4}[x*-]\d{3,4}.|.1920.|.1280.|.1080.|.1024.|.720.|.480.)"
    // "bd25", "hdrip" and "fullhd", but not the middle of a word such as "abducted" or "birthday".
    R"(|(?<![a-z])[bh]d\d{0,4}|[bh]d\d{0,4}(?![a-z]))"
    // Bit rate and whole words.
    R"(|\d{0,2}mbps|\btitle\d{0,4}\b|\bchapter\d{0,3}\b|\bsample\b|\bvolume\b|\bvol\b|\bbonus\b|\bmaterial\b)"
    R"(|\btrailer\b|\bwebinar\b|\bmysilu\b|\bunderworld\b|\bawakening\b|\bdownload\b|\bexample\b|\bseason\b)"
    R"(|\bce\b|\bdvdscr\b|\bdvd\b|\b20fox\b)"
    // Country of the release.
    R"(|\bcn\b|\bchn\b|\bhk\b|\bgb\b|\bgbr\b|\bus\b|\busa\b|\bfr\b|\bfra\b|\bde\b|\bdeu\b|\bjp\b|\bjpn\b)"
    R"(|\bkr\b|\bkor\b|\btw\b|\btwn\b|\bru\b|\brus\b|\bbr\b|\bbra\b)";

void CutAtYear(std::string& name, std::string& year) {
    static const CRegExpPattern kYearPattern(R"(\b19[0-9]{2}\b|\b20[0-9]{2}\b)");
    CRegExp search(kYearPattern);
    const int start = search.Find(name.c_str());
    if (start < 0) {
        return;
    }
    // A leading number is the title ("1917"); the year, if there is one, comes later.
    if (start > 0) {
        name.resize(start);
    } else if (search.Find(name.c_str() + kYearLength) >= 0) {
        name.resize(kYearLength);
    }
    year = search.GetMatchText();
}

/// The offset of the first byte at or after `position` that begins a character. The patterns see bytes, and
/// ".1080." also matches the last byte of a character in front of the number ("灯塔1080p").
size_t CharacterStart(const std::string& text, size_t position) {
    constexpr unsigned char kContinuationMask = 0xC0;
    constexpr unsigned char kContinuation = 0x80;
    while (position < text.size() &&
           (static_cast<unsigned char>(text[position]) & kContinuationMask) == kContinuation) {
        ++position;
    }
    return position;
}

/// The cut keeps a character whole, so that the title stays UTF-8.
void CutAtNoise(std::string& name) {
    static const CRegExpPattern kNoisePattern(kNoise);
    if (const int start = CRegExp(kNoisePattern).Find(name.c_str()); start >= 0) {
        name.resize(CharacterStart(name, start));
    }
}

}  // namespace

void CScanner::ParseMovieName(const std::string& name, std::string& title, std::string& year) {
    title = StringUtils::Lowered(name);
    CutAtYear(title, year);
    // Twice, because "_" is no word boundary: the clean-up uncovers noise words that stood next to one.
    for (int pass = 0; pass < 2; ++pass) {
        CutAtNoise(title);
        CleanName(title);
    }
}

void CScanner::ParseMovieTitle(const std::string& name, std::string& title) {
    std::string year;
    ParseMovieName(name, title, year);
}

void CScanner::CleanName(std::string& name) {
    static const CRegExpPattern kDate(R"(\d{6}\b)");
    static const CRegExpPattern kNumberedWord(R"(\b[a-z]+\d{1,3}\b)");

    std::vector<std::string> words = SplitName(name, kWordSeparators);
    if (!words.empty() && CRegExp(kDate).Find(words.front().c_str()) >= 0) {
        words.erase(words.begin());
    }
    if (!words.empty() && CRegExp(kNumberedWord).Find(words.back().c_str()) >= 0) {
        words.back().insert(words.back().find_first_of("0123456789"), " ");
    }
    name = StringUtils::Join(words, " ");
}

std::vector<std::string> CScanner::SplitName(const std::string& name, const std::string& separators) {
    std::vector<std::string> pieces;
    StringUtils::Tokenize(name, pieces, separators);
    for (std::string& piece : pieces) {
        StringUtils::Trim(piece);
    }
    std::erase(pieces, "");
    return pieces;
}
