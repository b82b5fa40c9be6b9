#include <memory>

#include "Fuzz.h"
#include "api/IWebServerAPI.h"
#include "webserver/TcpServerApi.h"
#include "webserver/TcpServerCmd.h"

namespace {

/// A host that answers with the request's own bytes.
int Echo(const char* request) {
    return GetWebServerApiInstance()->AddWorkItem(request, std::string_view(request).size());
}

}  // namespace

// The bytes of one connection, from cutting through to dispatch. They arrive in pieces whose size varies
// with the length of the input.
void Fuzz(const std::string& input) {
    tcpservercmd::g_requestCallback = Echo;
    const auto connection =
        std::make_shared<CConnection>(platform::Socket(), platform::Endpoint{"10.0.0.1", 1});
    CReceiveBuffer& buffer = connection->GetBuffer();
    const size_t pieceSize = size_t{1} << input.size() % 15;

    for (size_t sent = 0; sent < input.size();) {
        const std::span<char> room = buffer.GetFreeSpace();
        Require(!room.empty(), "an incomplete message leaves room");
        const size_t count = input.copy(room.data(), std::min(room.size(), pieceSize), sent);
        buffer.Commit(count);
        sent += count;

        std::string_view message;
        CutResult result{};
        while ((result = buffer.ExtractMessage(message)) == CutResult::Cut) {
            const CTcpWorkItem item(connection, message);
            item.m_request.ToString();
            tcpserverapi::ProcessWorkItem(item);
        }
        if (result == CutResult::Invalid) {
            return;
        }
    }
}
