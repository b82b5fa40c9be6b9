#pragma once

#include <vector>

#include "base/utils/JsonValue.h"
#include "metadata/MediaInfo.h"

/// The records that the host hands in for an NFO file. No input makes a reader fail: a member that is missing
/// or of no use gives an empty text or 0, and a list that is no array gives no entries. Lists are appended
/// to. The numeric `id` is the number behind the first "_" of "strMediaId".
namespace infoUtils {

void ReadMovieJson(CMovieInfo& movie, const zantobase::CJsonValue& value);

/// As ReadMovieJson(), without the crew.
void ReadAvJson(CMovieInfo& title, const zantobase::CJsonValue& value);

/// As ReadAvJson(), with "releaseDate" as the premiere date. The members stand in `value`
/// itself, not under "tv".
void ReadTvShowJson(CTvShowInfo& show, const zantobase::CJsonValue& value);

/// The only reader that takes "strMediaSource".
void ReadEpisodeJson(CEpisodeInfo& episode, const zantobase::CJsonValue& value);

/// Where the episodes lie on a disc: an array of objects with the integers "title", "season",
/// "episode" and "starttime".
void ReadEpisodeListJson(std::vector<CEpisodeInfo>& episodes, const zantobase::CJsonValue& value);

}  // namespace infoUtils
