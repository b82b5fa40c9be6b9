/*
 * Plays a media-server device: JSON-RPC by POST to /jsonrpc, and the discovery protocol beside it.
 * A request goes to Answer, which checks the envelope, and through it to Execute, which picks the
 * method names by the device's version and gives null for what it does not know. Announce
 * publishes the device's record once and starts a thread that sends that record over TCP to
 * whoever searches for its service. That thread uses the members, so the destructor wakes and
 * joins it before they go.
 */
#include "tests/support/DeviceStandIn.h"

#include <algorithm>

#include "base/utils/JsonReader.h"
#include "base/utils/JsonWriter.h"
#include "base/utils/StringUtils.h"

namespace testsupport {
namespace {

using zantobase::CJsonValue;

CJsonValue Drive(int type, const std::string& name) {
    CJsonValue drive;
    drive["type"] = type;
    drive["path"] = "/mnt/" + name;
    return drive;
}

/// Null when the device has no such method or the parameters have the wrong form.
CJsonValue Execute(const DeviceOptions& device, const std::string& method, const CJsonValue& params) {
    // The bound itself belongs to the older generation: "7012" gives the prefix "Server.", "7000"
    // gives "ZantoMe.".
    const bool newer = zantobase::ConvertStringToInt(device.version) > 7000;
    const std::string family = newer ? "Server." : "ZantoMe.";
    // Both generations answer "ZantoMe.GetVersion", so a client can ask for the version before it
    // knows which prefix to use.
    const bool asksVersion = method == "ZantoMe.GetVersion" || method == family + "GetVersion" ||
                             method == family + (newer ? "GetServerInfo" : "GetServerInfo2");
    CJsonValue result;
    if (asksVersion && params.IsObject()) {
        result["version"] = device.version;
    } else if (method == family + "GetDiskFreeSpace" && params["dir"].IsString()) {
        // The form differs from the "path" that Drive gives: for "sda1" only "mnt/sda1/" matches,
        // without a leading slash and with a trailing one. The free space is reported even when no
        // drive matches.
        result["ret"] = std::any_of(
            device.drives.begin(), device.drives.end(),
            [&](const std::string& drive) { return params["dir"].AsString() == "mnt/" + drive + "/"; });
        result["freespace"] = device.freeBytes;
    } else if (method == family + "GetLocalDrivers" && params.IsNull()) {
        result["err_code"] = 0;
        result["drivers"].Append(Drive(2, "usb1"));
        for (const std::string& drive : device.drives) {
            result["drivers"].Append(Drive(1, drive));
        }
    }
    return result;
}

HttpAnswer Answer(const DeviceOptions& device, const HttpRequest& request) {
    const CJsonValue call = zantobase::CJsonReader::Parse(request.body);
    CJsonValue answer;
    answer["id"] = call["id"];
    answer["jsonrpc"] = "2.0";
    answer["result"] = Execute(device, call["method"].AsString(), call["params"]);
    // The content type is compared whole, so one with a charset added gets 404 as well.
    if (request.Header("content-type") != "application/json" || call["jsonrpc"].AsString() != "2.0" ||
        call["id"].IsNull() || answer["result"].IsNull()) {
        return HttpAnswer::Status(404);
    }
    return HttpAnswer::Ok(zantobase::CJsonWriter::Write(answer, true));
}

}  // namespace

DeviceStandIn::DeviceStandIn(const DeviceOptions& options)
    : HttpStandIn({.address = options.address, .port = options.port}), m_options(options) {
    // The handler owns a copy of the options. The base class stops the server only after the
    // members of this class are gone, so a late request must not reach for m_options.
    Route("POST", "/jsonrpc", [options](const HttpRequest& request) { return Answer(options, request); });
}

DeviceStandIn::~DeviceStandIn() {
    // Without this the join could last as long as the wait in AnswerSearches, which is up to a
    // day.
    m_stop.Wake();
    if (m_responder.joinable()) {
        m_responder.join();
    }
}

PublishRecord DeviceStandIn::Record() const {
    // Port() is the port really bound, where the one in the options may be 0.
    return {.name = m_options.name,
            .uuid = m_options.uuid,
            .ip = m_options.address,
            .port = std::to_string(Port())};
}

void DeviceStandIn::Announce() {
    // The group is joined before the record goes out, so that a search sent in reply to it is not
    // missed. The thread then takes the peer over. A second call would assign to a thread that is
    // still joinable, which ends the process.
    DiscoveryPeer group(m_options.address);
    group.Send(Record().Text());
    m_responder = std::thread([this, group = std::move(group)] { AnswerSearches(group); });
}

void DeviceStandIn::AnswerSearches(const DiscoveryPeer& group) const {
    while (const auto search = group.Receive(kSearchPrefix, std::chrono::days(1), &m_stop)) {
        const std::vector<std::string> lines = zantobase::StringUtils::Split(*search, "\n");
        // The prefix has settled the first two lines; the other four must come in exactly this
        // order.
        if (lines.size() != 6 || !lines[2].starts_with("hostip=") || !lines[3].starts_with("hostport=") ||
            lines[4] != "servicename=" + Record().service || lines[5] != "#end") {
            continue;
        }
        const auto valueOf = [](const std::string& line) { return line.substr(line.find('=') + 1); };
        const auto port = static_cast<uint16_t>(zantobase::ConvertStringToInt(valueOf(lines[3])));
        // The result is dropped: a searcher that cannot be reached does not end the loop.
        SendOverTcp({valueOf(lines[2]), port}, Record().Text());
    }
}

}  // namespace testsupport
