#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <string>

#include "tests/support/HttpStandIn.h"

namespace testsupport {

/// TMDB's API and image server, with a made-up catalogue:
///
///     101  film  The Paper Lighthouse (2011)
///     102  film  The Paper Lighthouse (1974)
///     103  film  Marmalade Comet (2019)
///     201  show  Tinsel Harbour (2015): season 1 with episodes 1 to 3, season 0 with episodes 0 and 1
///     202  show  Quiet Ferry (2020): season 1 with episodes 1 to 12
///
/// A search finds the titles that hold its query, in any letter case. A wrong key gets 401; a request in any
/// other form than the library's gets 404. Every ".jpg" in a known size is `kImage`.
class TmdbStandIn : public HttpStandIn {
public:
    /// For CINEDEX_TMDB_API_KEYS; either key is accepted.
    static constexpr const char* kApiKey = "00000000000000000000000000c0ffee";
    static constexpr const char* kOtherApiKey = "00000000000000000000000000decade";
    static constexpr const char* kImage = "\xFF\xD8\xFF made-up picture \xFF\xD9";

    explicit TmdbStandIn(const HttpStandInOptions& options = {});
    ~TmdbStandIn() override { Stop(); }

    /// For CINEDEX_TMDB_API_URL and CINEDEX_TMDB_IMAGE_URL.
    std::string ApiUrl() const { return Url("/"); }
    std::string ImageUrl() const { return Url("/t/p/"); }

    /// Holds back every answer of the API for so long, as the way to a distant server does.
    void SetLatency(std::chrono::milliseconds latency) { m_latency = latency; }

private:
    HttpAnswer Answer(const HttpRequest& request) const;

    const std::map<std::string, std::string> m_documents;  ///< By path.
    std::atomic<std::chrono::milliseconds> m_latency{};
};

}  // namespace testsupport
