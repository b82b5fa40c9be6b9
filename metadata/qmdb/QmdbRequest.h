#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/utils/JsonValue.h"

/// The values for the placeholders of a request's URL, each under its placeholder's name.
/// The placeholder of an empty one stays in the URL, braces and all.
struct QmdbRequest {
    std::string sub_dir;
    std::string movie_id;
    std::string language;
    std::string client;
    std::string version;
    std::string token;
    std::string collection_id;
    std::string query;
    std::string year;
    std::string tv_id;
    std::string season_number;
    std::string episode_number;
    std::string av_id;
};

/// The client of the metadata service, a tree of JSON files with three searches beside it.
/// Every call blocks the calling thread for its requests.
namespace qmdbUtils {

/// The path template of each kind of request, such as "movie_info".
const std::map<std::string, std::string>& GetUrlTemplates();

/// The names of the placeholders, in the order of QmdbRequest's fields.
std::vector<std::string> GetParamNames();

/// The non-empty fields of `request`, by name.
std::map<std::string, std::string> GetParamValues(const QmdbRequest& request);

/// The whole URL of a request; for an unknown kind, the service's address alone.
/// It holds the token, and so must not be logged.
std::string BuildUrl(const std::string& kind, const std::map<std::string, std::string>& values);

/// The MD5 digest of `text` in upper-case hexadecimal digits.
std::string Md5Hex(const std::string& text);

/// The folder of an answer file, such as "3/f/9": the first digits of the digest of its name.
std::string GetSubDir(const std::string& id, int season, int episode);

/// The 64 digits by which the service knows this client.
std::string GetToken();

/// The service's code for the current language; empty for a language that it does not have.
std::string GetLanguageCode();

/// A request with the fields that every kind needs.
QmdbRequest MakeRequest();

/// Asks the service. False, with `value` untouched, unless the answer is a JSON object.
bool GetInfo(zantobase::CJsonValue& value, const std::string& kind, const QmdbRequest& request);

/// `path` with every "dmm/", which stands for a URL's beginning, replaced by "http://".
std::string FixImageUrl(std::string path);

}  // namespace qmdbUtils
