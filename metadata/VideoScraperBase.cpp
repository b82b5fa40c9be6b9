/*
 * Times a scrape and logs its start and end, passing its result through unchanged; if the scrape
 * throws, the exception goes on to the caller and the second line is not written.
 */
#include "metadata/VideoScraperBase.h"

#include "base/utils/ElapsedTime.h"
#include "base/utils/Log.h"

using namespace zantobase;

bool CVideoScraperBase::RunLogged(const char* startLabel, const char* endLabel, const CScanner& request,
                                  const std::function<bool()>& scrape) {
    const uint32_t start = GetElapsedMillis();
    QMSLog::Log(kLogNotice, "%s: scraper by file[%s]", startLabel, request.m_redactedPath.c_str());
    const bool succeeded = scrape();
    QMSLog::Log(kLogNotice, "%s: finsihed[%s], duration[%ums]", endLabel, Outcome(succeeded),
                GetElapsedMillis() - start);
    return succeeded;
}
