#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class MediaType { Movie = 1, Av = 2, TvShow = 4, Undecided = 7 };

/// What one search or scrape is about: a media path and what its name says, or a title that the caller gave.
///
/// An object serves one call on one thread. The static operations keep no state, and may be called on any of
/// the host's threads. Titles come out in lower case (ASCII letters only).
class CScanner {
public:
    /// Fills the fields from `m_mediaPath`. False when the name is empty or that of a sample, trailer or
    /// bonus file.
    bool ScanPath();

    /// The two steps of ScanPath() that need no file system.
    void SplitPathNames();
    bool ParseScraperInfoByPath();

    /// Puts a blank in place of the first "[...]" and the first "【...】", which usually name a release
    /// group.
    static void BlankFirstBrackets(std::string& name);

    // Disc folders (DiscFolder.cpp). Markers are found in any letter case. `marker` receives the path of the
    // one that was found, as it is on disk, or else the last one that was looked for.

    /// True for a DVD, BDMV or BDAV folder, also for an incomplete one, which is logged.
    static bool isDiscFoler(const std::string& path, std::string& marker);

    /// True when the disc's index file is in the folder or in the usual sub-folder.
    static bool HasDvdStructure(const std::string& path, std::string& marker);
    static bool HasBdmvStructure(const std::string& path, std::string& marker);
    static bool HasBdavStructure(const std::string& path, std::string& marker);

    /// True when the path ends with the name of the usual sub-folder (`marker` then stays) or holds that
    /// folder.
    static bool IsIncompleteDvdFolder(const std::string& path, std::string& marker);
    static bool IsIncompleteBdmvFolder(const std::string& path, std::string& marker);
    static bool IsIncompleteBdavFolder(const std::string& path, std::string& marker);

    // Film names (MovieName.cpp).

    /// The title is what stands before the year and before the first noise word ("bluray", "1080p", "us"
    /// ...). `year` keeps its value when the name has none, and is emptied when the title itself is the only
    /// one ("2012").
    static void ParseMovieName(const std::string& name, std::string& title, std::string& year);
    static void ParseMovieTitle(const std::string& name, std::string& title);

    /// Makes blank-separated words of a lower-case name, drops a leading six-digit date and turns a last word
    /// such as "part2" into "part 2".
    static void CleanName(std::string& name);

    /// The pieces between the separator bytes, trimmed, without the empty ones.
    static std::vector<std::string> SplitName(const std::string& name, const std::string& separators);

    // TV names (TvName.cpp). A number that the name does not give keeps its value.

    /// True when the name has a season or episode mark with something in front of it.
    static bool IsTvShowName(const std::string& name);

    /// As IsTvShowName(), for a whole path; a run of episodes ("e01e02") counts as a mark too.
    static bool IsEpisodeName(const std::string& path);

    /// Title and year are what ParseMovieName() makes of the text in front of the mark. `part` is the disc
    /// number.
    static void ParseTvShowName(const std::string& name, std::string& title, std::string& year, int& season,
                                int& part, int& episode);

    /// Title and season from the name of one disc of a series.
    static void ParseDiscTvName(const std::string& name, std::string& title, int& season);

    /// 1 to 12 for "i" to "xii" in any case, else -1.
    static int RomanToNumber(std::string_view numeral);

    // Set by the caller.
    std::string m_mediaPath;
    std::string m_language;
    int m_requestedSeason = 0;
    std::vector<int> m_requestedEpisodes;

    // Set by the caller or by the scan.
    std::string m_title;
    std::string m_year;  ///< Empty when unknown.

    // Set by the scan.
    std::string m_redactedPath;  ///< The form of the path for the log.
    std::string m_fileName;
    std::string m_baseName;  ///< The file name without its extension, trimmed and in lower case.
    std::string m_parentPath;
    std::string m_parentName;
    std::string
        m_folderTitle;  ///< From a parent folder that is named like a release ("title.2010.1080p.bluray").
    MediaType m_mediaType = MediaType::Undecided;
    int m_season = 0;  ///< As the name has it; a scrape fetches the requested season and episodes instead.
    int m_episode = 0;
    bool m_isDiscFolder = false;
    bool m_isSample = false;
    bool m_isTrailer = false;
    bool m_isBonus = false;
};
