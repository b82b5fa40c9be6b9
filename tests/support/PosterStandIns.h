#pragma once

#include "tests/support/HttpStandIn.h"

namespace testsupport {

/// The disc-description service, for CINEDEX_DISC_SERVICE_URL = Url(). A disc it does not know gets an answer
/// without a title; a request in any other form than the library's gets 404.
class DiscServiceStandIn : public HttpStandIn {
public:
    /// A DVD of "The Paper Lighthouse" (2011), and a Blu-ray disc of the first season of "Tinsel Harbour"
    /// (2015).
    static constexpr const char* kFilmDiscId = "12345";
    static constexpr const char* kShowDiscId = "BD 7F/01";

    explicit DiscServiceStandIn(const HttpStandInOptions& options = {});
};

/// The quick lookup service with its images, for CINEDEX_QUICK_LOOKUP_URL = Url(). It knows the film
/// "Marmalade Comet" ("/images/quick-comet.jpg") and the show "Quiet Ferry" ("/images/quick-ferry.jpg"), in
/// any letter case.
class QuickLookupStandIn : public HttpStandIn {
public:
    static constexpr const char* kImage = "\xFF\xD8\xFF made-up backdrop \xFF\xD9";

    explicit QuickLookupStandIn(const HttpStandInOptions& options = {});
};

}  // namespace testsupport
