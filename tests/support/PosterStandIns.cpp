/*
 * Registers canned answers with the base server, which already listens when these constructors
 * run. Disc requests are matched on the raw target, lookups on the decoded query.
 */
#include "tests/support/PosterStandIns.h"

#include "base/utils/StringUtils.h"

namespace testsupport {
namespace {

constexpr std::string_view kDiscRequest =
    "/fwlink/?LinkId=68164&clcid=0x409&locale=1033&geoId=XX&clientType=MCE&clientVersion=6.0&clientID=1234"
    "&DVDID=";

// Comparing the undecoded target pins the order and the escaping of the parameters as well as
// their values.
HttpAnswer DescribeDisc(const HttpRequest& request) {
    if (!request.target.starts_with(kDiscRequest)) {
        return HttpAnswer::Status(404);
    }
    const std::string id = request.target.substr(kDiscRequest.size());
    std::string disc;
    // The id stays escaped: 12345 is expected as eight hexadecimal digits, 00003039, after a zero
    // group and an escaped "|".
    if (id == "00000000%7c00003039") {
        disc =
            "<dvdTitle>The Paper Lighthouse [Widescreen]</dvdTitle><movieReleaseYear>2011</movieReleaseYear>";
    } else if (id == "BD%207F%2f01") {
        disc =
            "<dvdTitle>Tinsel Harbour: Season 1 [Disc 2]</dvdTitle><movieReleaseYear>2015</movieReleaseYear>";
    }
    return HttpAnswer::Ok("<?xml version=\"1.0\"?><disc>" + disc + "</disc>", "text/xml");
}

// The handler outlives this call, so it captures copies. For title and notFound only the pointer
// is copied, so they must be string literals or live as long.
HttpStandIn::Handler LookUp(const char* title, const std::string& found, const char* notFound) {
    return [=](const HttpRequest& request) {
        if (request.params.size() != 1 || !request.params.contains("name")) {
            return HttpAnswer::Status(404);
        }
        return HttpAnswer::Ok(zantobase::StringUtils::EqualsNoCase(request.Param("name"), title) ? found
                                                                                                 : notFound);
    };
}

}  // namespace

DiscServiceStandIn::DiscServiceStandIn(const HttpStandInOptions& options) : HttpStandIn(options) {
    Route("GET", "/fwlink/", DescribeDisc);
}

QuickLookupStandIn::QuickLookupStandIn(const HttpStandInOptions& options) : HttpStandIn(options) {
    // Adds the image's route and returns the JSON member that points to it, so an answer cannot
    // name an image that is not served.
    const auto backdrop = [this](const std::string& path) {
        Route("GET", path, HttpAnswer::Ok(kImage, "image/jpeg"));
        return R"("backdrop_path":")" + Url(path) + '"';
    };
    const std::string film = R"({"qmcode":0,"dbid":"103",)" + backdrop("/images/quick-comet.jpg") + "}";
    const std::string shows = "[{" + backdrop("/images/quick-ferry.jpg") + "}]";
    // A film is answered as an object, with qmcode 1 for a miss; shows come as an array, empty for
    // a miss.
    Route("GET", "/2.0/movie/lucky", LookUp("Marmalade Comet", film, R"({"qmcode":1})"));
    Route("GET", "/2.0/tv/search", LookUp("Quiet Ferry", shows, "[]"));
}

}  // namespace testsupport
