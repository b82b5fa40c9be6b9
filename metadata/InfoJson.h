#pragma once

#include <vector>

#include "base/utils/JsonValue.h"
#include "metadata/MediaInfo.h"

// The JSON forms in which the host gets the records. No member is left out for being empty.
namespace infoUtils {

/// Append one item per record to `list`. With no record, a null `list` stays null.
void WriteMovieSearchItem(const std::vector<CMovieInfo>& movies, zantobase::CJsonValue& list);
void WriteTvSearchItem(const std::vector<CTvShowInfo>& shows, zantobase::CJsonValue& list);
void WriteAvSearchItem(const std::vector<CMovieInfo>& titles, zantobase::CJsonValue& list);

/// Set the members of the "movieInfo" and "avInfo" forms in `value`.
void WriteMovieJson(const CMovieInfo& movie, zantobase::CJsonValue& value);
void WriteAvJson(const CMovieInfo& title, zantobase::CJsonValue& value);

/// Sets "tv" and "season" in `value` and appends to its "episode", which is missing when there is
/// no episode.
void WriteTvJson(const CTvShowInfo& show, const CSeasonInfo& season,
                 const std::vector<CEpisodeInfo>& episodes, zantobase::CJsonValue& value);

}  // namespace infoUtils
