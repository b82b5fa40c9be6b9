/*
 * Turns the input into save requests for four kinds of NFO and checks with expat that a file
 * reported as saved is well-formed XML.
 */
#include <expat.h>

#include <memory>

#include "Fuzz.h"
#include "api/ICinedexAPI.h"
#include "base/platform/Files.h"
#include "base/utils/JsonReader.h"
#include "base/utils/JsonWriter.h"

using namespace zantobase;

namespace {

bool IsWellFormed(const std::string& xml) {
    const std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr),
                                                                              XML_ParserFree);
    return XML_Parse(parser.get(), xml.data(), static_cast<int>(xml.size()), /*isFinal=*/1) == XML_STATUS_OK;
}

}  // namespace

// The input is a record. The path is ours: the fuzzer must not choose where files are written.
void Fuzz(const std::string& input) {
    const CJsonValue record = CJsonReader::Parse(input);
    CJsonValue request;
    request["path"] = "fuzz.mkv";
    request["episodes"] = record["episodes"];
    // The same record goes in under each of the four names, so one request serves all four save
    // calls.
    for (const char* member : {"movieInfo", "avInfo", "tvInfo", "episodeInfo"}) {
        request[member] = record;
    }
    const std::string json = CJsonWriter::Write(request, /*compact=*/true);

    for (const auto save : {&ICinedexAPI::SaveMovieNfo, &ICinedexAPI::SaveAvNfo, &ICinedexAPI::SaveTvNfo,
                            &ICinedexAPI::SaveEpisodeNfo}) {
        if ((GetCinedexApiInstance()->*save)(json.c_str())) {
            // An unreadable file becomes empty text, which expat rejects for want of a root
            // element, so it fails the check as well.
            Require(IsWellFormed(platform::ReadWholeFile("fuzz.nfo").value_or("")), "an NFO is well formed");
        }
    }
}
