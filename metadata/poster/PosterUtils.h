#pragma once

#include <string>

/// Finds and downloads the backdrop image of a disc or a title.
///
/// Every function blocks its caller for its requests, and shares no state. A service that is not
/// configured counts as one that gave no answer.
namespace posterUtils {

/// The time limit of each request.
constexpr int kTimeoutSeconds = 30;

enum class TitleKind { Movie = 0, TvShow = 1, Undecided = 2 };

/// What is known of the title on a disc.
struct DiscTitleInfo {
    std::string m_title;
    std::string m_year;
    int m_season = -1;
    int m_part = -1;
    int m_episode = -1;
    TitleKind m_kind = TitleKind::Undecided;
};

// The title (DiscTitle.cpp).

/// Takes title, year and kind from an answer of the disc-description service.
/// False when it names no title; a year is taken even then.
bool ParseDiscDescription(const std::string& text, DiscTitleInfo& info);

/// Asks the disc-description service about a DVD (its 64-bit id in decimal) or a Blu-ray disc (an
/// id that begins with "BD"). False when the id is empty or no title came back.
bool QueryDiscDescription(const std::string& discId, DiscTitleInfo& info);

/// Fills `info` from the disc's description or, failing that, from a file or folder name.
void LookupDiscTitle(const std::string& name, const std::string& discId, DiscTitleInfo& info);

// The image (Backdrop.cpp).

/// The address of a backdrop from the quick lookup service, or "".
std::string SearchMovieBackdropZanto(const std::string& title);
std::string SearchTvBackdropZanto(const std::string& title);

/// The address of a backdrop from TMDB, or "". `year` may be empty.
std::string SearchMovieBackdropTmdb(const std::string& title, const std::string& year);
std::string SearchTvBackdropTmdb(const std::string& title, const std::string& year);

/// Saves the image in `folder`, under the file name of its address, replacing a file of that name.
/// Gives the file's path in the system code page, or "" when nothing was saved.
std::string DownloadPoster(const std::string& url, const std::string& folder);

}  // namespace posterUtils
