#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "metadata/scan/Scanner.h"

/// What the scrapers of the two services share. A scraper holds no state.
class CVideoScraperBase {
public:
    virtual ~CVideoScraperBase() = default;

    /// Kept free for later use.
    virtual bool Reserved1() { return true; }
    virtual bool Reserved2() { return true; }

    /// How the log words a scrape's result.
    static const char* Outcome(bool succeeded) { return succeeded ? "successed" : "failed"; }

protected:
    /// Runs `scrape` between two log lines that begin with the given labels, and returns its result.
    static bool RunLogged(const char* startLabel, const char* endLabel, const CScanner& request,
                          const std::function<bool()>& scrape);

    /// Fetches the requested season with `fetchSeason(Season&)`, then appends the requested episodes, each
    /// from `fetchEpisode(number, Episode&)`, up to the first that is missing. False when the season is
    /// missing, except for season 0: a scrape that names no season asks for that one, and most shows have no
    /// specials.
    template <class Season, class Episode>
    static bool FetchRequested(const CScanner& request, std::optional<Season>& season,
                               std::vector<Episode>& episodes, auto fetchSeason, auto fetchEpisode) {
        if (!fetchSeason(season.emplace())) {
            season.reset();
            return request.m_requestedSeason == 0;
        }
        for (const int number : request.m_requestedEpisodes) {
            Episode episode;
            if (!fetchEpisode(number, episode)) {
                break;
            }
            episodes.push_back(std::move(episode));
        }
        return true;
    }
};
