/*
 * Answers the account service's device list request with a JSON body built in advance; each
 * SetDevices() call routes the path to a new body.
 */
#include "tests/support/AccountStandIn.h"

#include "base/utils/JsonWriter.h"

namespace testsupport {

AccountStandIn::AccountStandIn(const std::string& certificateFile)
    : HttpStandIn({.certificateFile = certificateFile}) {
    SetDevices({});
}

void AccountStandIn::SetDevices(const std::vector<Device>& devices) {
    zantobase::CJsonValue answer;
    // Set before the loop so that an empty list still gives an array.
    answer["result"] = zantobase::TypeArray;
    for (const Device& device : devices) {
        zantobase::CJsonValue entry;
        entry["IP"] = device.ip;
        entry["product_uuid"] = device.uuid;
        entry["DN"] = device.name;
        answer["result"].Append(entry);
    }
    const std::string body = zantobase::CJsonWriter::Write(answer, true);
    // The handler runs after this function has returned, so it holds its own copy of the body.
    Route("POST", "/auth/movie_server/", [body](const HttpRequest& request) {
        const bool wellFormed = request.Param("a") == "ls" && request.body.empty() &&
                                request.Header("content-type") == "application/json";
        // The space, `+` and `&` in the login arrive intact only if the client escapes them.
        const bool loggedIn = request.Param("USER") == kUser && request.Param("PW") == kPassword;
        return wellFormed && loggedIn ? HttpAnswer::Ok(body) : HttpAnswer::Status(404);
    });
}

}  // namespace testsupport
