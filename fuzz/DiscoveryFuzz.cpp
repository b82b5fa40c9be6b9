/*
 * Runs one input through the SSDP parser both whole and byte by byte, and aborts if a record that
 * parsed yields a publish message that does not parse.
 */
#include "Fuzz.h"
#include "ssdp/SsdpMsg.h"

using namespace ssdp;

void Fuzz(const std::string& input) {
    // As a datagram.
    CSsdpMsg record;
    if (record.Parse(input)) {
        const std::string text = CSsdpMsg::MakePublish(record.ToService(), kStateAdd, "10.0.0.1").ToString();
        Require(CSsdpMsg().Parse(text), "a service that was found can be published");
    }

    // As the bytes of a connection.
    CRecordCollector collector;
    for (size_t i = 0; i < input.size() && !collector.IsFull(); ++i) {
        if (collector.Add(input[i])) {
            CSsdpMsg().Parse(collector.GetText());
        }
    }
}
