#pragma once

#include <string>
#include <vector>

#include "base/utils/JsonValue.h"
#include "metadata/qmdb/QmdbInfo.h"

namespace qmdbUtils {

/// Fetch one answer file, credits included, into its record. False, with the record untouched, when
/// the service gives none; a film, show or av answer without its "id" is none.
bool GetMovieInfo(const std::string& id, CQmdbMovieInfo& movie);
bool GetAvInfo(const std::string& id, CQmdbAvInfo& title);
bool GetTvInfo(const std::string& id, CQmdbTvShowInfo& show);
bool GetSeasonInfo(const std::string& id, int seasonNumber, CQmdbSeasonInfo& season,
                   std::vector<CQmdbEpisodeInfo>& episodes);
bool GetEpisodeInfo(const std::string& id, int seasonNumber, int episodeNumber, CQmdbEpisodeInfo& episode);

/// Read an answer, or one result of a search, and make URLs of its image paths. They never fail:
/// what is missing reads as empty or 0. Lists are appended to.
void ParseMovie(const zantobase::CJsonValue& answer, CQmdbMovieInfo& movie);
void ParseTvShow(const zantobase::CJsonValue& answer, CQmdbTvShowInfo& show);
void ParseSeason(const zantobase::CJsonValue& answer, CQmdbSeasonInfo& season);
void ParseSeasonEpisodes(const zantobase::CJsonValue& answer, std::vector<CQmdbEpisodeInfo>& episodes);

/// As above, but image paths stay as the service wrote them.
void ParseAv(const zantobase::CJsonValue& answer, CQmdbAvInfo& title);
void ParseEpisode(const zantobase::CJsonValue& answer, CQmdbEpisodeInfo& episode);
void ParseCredits(const zantobase::CJsonValue& answer, CCreditsInfo& credits);

}  // namespace qmdbUtils
