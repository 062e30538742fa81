// The events of one XML text as expat sends them (namespace processing on, a document type refused as the
// workbook reader refuses it) and as the lean scanner sends them, written out for comparison: the
// scanner must send what expat sends up to where it gives up, and read nothing whole that expat refuses.
#pragma once

#include "import/XmlScanner.h"

#include <expat.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace xmlevents {

constexpr char kSeparator = '|';

// "<name a=v ...", ">name" and "text" lines; neighbouring texts joined. One that takes text elements whole
// (and elements holding one) writes the same lines for them.
class Recorder final : public XmlScanner::Handler {
  public:
    Recorder() = default;
    explicit Recorder(bool takesTextElements) : takesTextElements_(takesTextElements) {}
    std::vector<std::string> events;

    void startElement(std::string_view ns, std::string_view local,
                      std::span<const XmlScanner::Attribute> atts) override {
        std::string line = "<" + qualified(ns, local);
        for (const auto& [name, value] : atts)
            line += " " + std::string(name) + "=" + std::string(value);
        events.push_back(line);
    }
    void endElement(std::string_view ns, std::string_view local) override {
        events.push_back(">" + qualified(ns, local));
    }
    void characters(const char* s, std::size_t length) override {
        if (events.empty() || events.back().front() != '"')
            events.emplace_back("\"");
        events.back().append(s, length);
    }
    bool textElement(std::string_view ns, std::string_view local, std::span<const XmlScanner::Attribute> atts,
                     std::string_view text) override {
        if (!takesTextElements_)
            return false;
        startElement(ns, local, atts);
        if (!text.empty())
            characters(text.data(), text.size());
        endElement(ns, local);
        return true;
    }
    bool elementWithTextChild(std::string_view ns, std::string_view local,
                              std::span<const XmlScanner::Attribute> atts, std::string_view child,
                              std::string_view text) override {
        if (!takesTextElements_)
            return false;
        startElement(ns, local, atts);
        textElement(ns, child, {}, text);
        endElement(ns, local);
        return true;
    }

  private:
    bool takesTextElements_ = false;
    static std::string qualified(std::string_view ns, std::string_view local) {
        return ns.empty() ? std::string(local) : std::string(ns) + kSeparator + std::string(local);
    }
};

struct ExpatRun {
    std::vector<std::string> events;
    bool ok = false;
};

inline std::pair<std::string_view, std::string_view> splitName(const char* name) {
    const std::string_view n(name);
    const auto at = n.rfind(kSeparator);
    if (at == std::string_view::npos)
        return {std::string_view(), n};
    return {n.substr(0, at), n.substr(at + 1)};
}

// Expat in one go, its names "ns|local" split back into their parts.
inline ExpatRun expatEvents(std::string_view text) {
    struct State {
        Recorder recorder;
        XML_Parser xml;
    } state{{}, XML_ParserCreateNS(nullptr, kSeparator)};
    XML_SetUserData(state.xml, &state);
    XML_SetElementHandler(
        state.xml,
        [](void* data, const XML_Char* name, const XML_Char** atts) {
            const auto [ns, local] = splitName(name);
            std::vector<XmlScanner::Attribute> pairs;
            for (; *atts; atts += 2)
                pairs.push_back({atts[0], atts[1]});
            static_cast<State*>(data)->recorder.startElement(ns, local, pairs);
        },
        [](void* data, const XML_Char* name) {
            const auto [ns, local] = splitName(name);
            static_cast<State*>(data)->recorder.endElement(ns, local);
        });
    XML_SetCharacterDataHandler(state.xml, [](void* data, const XML_Char* s, int length) {
        static_cast<State*>(data)->recorder.characters(s, static_cast<std::size_t>(length));
    });
    XML_SetStartDoctypeDeclHandler(state.xml,
                                   [](void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
                                       XML_StopParser(static_cast<State*>(data)->xml, XML_FALSE);
                                   });
    ExpatRun run;
    run.ok = XML_Parse(state.xml, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(state.xml);
    run.events = std::move(state.recorder.events);
    return run;
}

struct ScanRun {
    std::vector<std::string> events;
    XmlScanner::Result result = XmlScanner::Result::Unsure;
};

inline ScanRun scanEvents(std::string_view text, bool takesTextElements = false) {
    Recorder recorder(takesTextElements);
    XmlScanner scanner(text, recorder, kSeparator);
    ScanRun run;
    run.result = scanner.run();
    run.events = std::move(recorder.events);
    return run;
}

// The scanner reading the text from a source that hands out `piece` bytes at a time, through a window
// that starts at its smallest.
inline ScanRun scanEventsInPieces(std::string_view text, std::size_t piece, bool takesTextElements = false) {
    Recorder recorder(takesTextElements);
    std::size_t at = 0;
    XmlScanner scanner(
        [&](char* to, std::size_t size) {
            const std::size_t n = std::min({piece, size, text.size() - at});
            std::copy_n(text.data() + at, n, to);
            at += n;
            return static_cast<std::ptrdiff_t>(n);
        },
        1, recorder, kSeparator);
    ScanRun run;
    run.result = scanner.run();
    run.events = std::move(recorder.events);
    return run;
}

// "" when the scanner agrees with expat on this text, and reading it in pieces of any size, or for a handler
// that takes text elements whole, gives what reading it whole gives; else what differs.
inline std::string disagreement(std::string_view text) {
    const ExpatRun full = expatEvents(text);
    const ScanRun lean = scanEvents(text);
    for (const bool takes : {false, true}) {
        const ScanRun whole = scanEvents(text, takes);
        if (whole.result != lean.result || whole.events != lean.events)
            return "for a handler that takes text elements whole, it reads otherwise";
        for (const std::size_t piece : {1, 3, 61, 4099}) {
            if (text.size() / piece > 50000)
                continue; // the small pieces for the small texts
            const ScanRun inPieces = scanEventsInPieces(text, piece, takes);
            if (inPieces.result != lean.result || inPieces.events != lean.events)
                return "read in pieces of " + std::to_string(piece) + " bytes" +
                       (takes ? " for a handler that takes text elements whole" : "") +
                       ", it reads otherwise";
        }
    }
    if (lean.result == XmlScanner::Result::Stopped)
        return "stopped without being asked to";
    if (lean.result == XmlScanner::Result::Done) {
        if (!full.ok)
            return "read whole a text that expat refuses";
        if (lean.events != full.events)
            return "events differ from expat's";
        return {};
    }
    // Given up: what it sent is where expat begins. A text it was reading when it gave up may differ in
    // length (expat refuses a whole piece at once); no reader acts on a text before the element ends.
    std::vector<std::string> sent = lean.events;
    if (!sent.empty() && sent.back().front() == '"')
        sent.pop_back();
    if (sent.size() > full.events.size())
        return "more events than expat sent";
    for (std::size_t i = 0; i < sent.size(); ++i)
        if (sent[i] != full.events[i])
            return "event " + std::to_string(i) + " differs: " + sent[i] + " against " + full.events[i];
    return {};
}

} // namespace xmlevents
