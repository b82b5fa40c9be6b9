#include "webserver/HttpSyntax.h"

#include <algorithm>

std::optional<HttpHeader> HttpHeader::Parse(std::string_view line) {
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    const size_t valueStart = std::min(line.find_first_not_of(" \t", colon + 1), line.size());
    return HttpHeader{line.substr(0, colon), line.substr(valueStart)};
}

void AppendHttpHeader(std::string& message, std::string_view name, std::string_view value) {
    message.append(name).append(": ").append(value).append(kHttpLineEnd);
}

void AppendHttpBody(std::string& message, std::string_view body) {
    if (!body.empty()) {
        AppendHttpHeader(message, "Content-Length", std::to_string(body.size()));
    }
    message.append(kHttpLineEnd).append(body);
}
