/*
 * Passes the input as a path and as a bare name through the scanner's parsing steps and the title
 * splitter; no result is checked, so only a crash or a sanitizer report counts as a finding.
 */
#include "Fuzz.h"
#include "base/utils/StringUtils.h"
#include "metadata/scan/Scanner.h"

void Fuzz(const std::string& input) {
    // The steps of a scan that do not look at the disk.
    CScanner scanner;
    scanner.m_mediaPath = input;
    scanner.SplitPathNames();
    scanner.ParseScraperInfoByPath();

    std::string title;
    std::string year;
    int season = 0;
    int part = 0;
    int episode = 0;
    CScanner::IsEpisodeName(input);
    CScanner::ParseMovieName(input, title, year);
    CScanner::ParseTvShowName(input, title, year, season, part, episode);
    CScanner::ParseDiscTvName(input, title, season);

    std::string native;
    std::string latin;
    zantobase::StringUtils::SplitLatinAndNative(input, native, latin);
}
