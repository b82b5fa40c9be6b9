/*
 * Runs the input through URL parsing, redaction, path helpers and percent-coding, and requires
 * that decoding gives back what was encoded.
 */
#include "Fuzz.h"
#include "base/http/UrlForLog.h"
#include "base/utils/SpecialPath.h"
#include "base/utils/Url.h"
#include "base/utils/UrlUtils.h"

using namespace zantobase;

void Fuzz(const std::string& input) {
    const CURL url(input);
    // Feeds the text that Get builds back into the parser, so its own output is tried as input
    // too.
    CURL(url.Get()).GetRedacted();
    url.GetWithoutFilename();
    url.GetOptions().GetOptionsString(true);
    UrlForLog(input);
    Require(CURL::Decode(CURL::Encode(input)) == input, "decoding undoes encoding");
    std::ignore = CURL::Decode(input);

    SpecialPath::Resolve(input);
    UrlUtils::GetExtension(input);
    UrlUtils::SplitPath(input);
    UrlUtils::ResolveDotSegments(input);
    std::string path = UrlUtils::AddFileToFolder(UrlUtils::GetDirectory(input), UrlUtils::GetFileName(input));
    UrlUtils::AddSlashAtEnd(path);
    UrlUtils::RemoveSlashAtEnd(path);
}
