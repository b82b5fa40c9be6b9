#pragma once

#include <map>
#include <string>

#include "base/utils/JsonValue.h"

/// The client of TMDB's API, version 3. Every call blocks the calling thread for its requests.
namespace tmdbUtils {

/// Query parameters, or placeholders, with their values.
using Params = std::map<std::string, std::string>;

/// False, with a notice in the log, while no key is configured (the address has a default).
bool IsConfigured();

/// The language in which TMDB is asked: the current language as it stands.
std::string GetLanguage();

/// The parameters of a request. An empty query or year is left out.
Params MakeParams(const std::string& query = {}, const std::string& year = {});

/// `text` with each key of `values` replaced by its value.
std::string ReplacePlaceholders(std::string text, const Params& values);

/// Fills "{id}", "{season_number}" and "{episode_number}". A negative season or episode is left out.
std::string MakePath(int id, const std::string& pathTemplate, int season, int episode);

/// One of the configured keys, chosen by the clock to spread the requests; empty when there is none.
std::string PickApiKey();

/// The key for one URL.
std::string GetApiKey();

/// The whole URL of a request. It holds a key, and so must not be logged as it is.
std::string MakeUrl(const std::string& path, const Params& params);

/// Fetches any URL, trying again after a pause while the server says "too many requests".
/// False, with `body` empty, unless a whole and non-empty answer arrived.
bool GetHtml(const std::string& url, std::string& body);

/// Asks TMDB. False, with `value` untouched, unless the answer is a JSON object.
bool GetInfo(zantobase::CJsonValue& value, const std::string& path, const Params& params);

/// The URL of an image path in the size for its kind: "poster", "backdrop", "profile" or "logo".
/// An empty path and one that is a URL already stay as they are.
std::string MakeImageUrl(const std::string& path, const std::string& kind);

}  // namespace tmdbUtils
