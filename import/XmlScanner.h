// A lean reader of the XML a workbook package holds, for its large parts: one pass over the whole text in
// memory, sending the same element and character events as the streaming XML parser with namespace
// processing. It reads only the plain constructs those parts are written with (the XML declaration in
// UTF-8, elements, attributes, namespace prefixes, character and entity references, CDATA sections) and
// gives up, answering Unsure, at anything else or at anything it cannot vouch is well-formed: the caller
// then reads the text with the full parser, which also words every fault. Up to the point where it gave
// up, its events are those the full parser sends.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class XmlScanner {
  public:
    // An attribute of a namespace is named "namespace<separator>local".
    struct Attribute {
        std::string_view name;
        std::string_view value;
    };
    class Handler {
      public:
        virtual ~Handler() = default;
        // An element's namespace ("" for none; the same text stays at the same address through the run),
        // local name and attributes in their order, namespace declarations left out. The texts last
        // for the call.
        virtual void startElement(std::string_view ns, std::string_view local,
                                  std::span<const Attribute> atts) = 0;
        virtual void endElement(std::string_view ns, std::string_view local) = 0;
        // Character data (references resolved, line ends as "\n"); an element's text may come in pieces.
        virtual void characters(const char* s, std::size_t length) = 0;
    };

    enum class Result {
        Done,    // the whole text was read: it is well-formed
        Stopped, // a handler called stop
        Unsure,  // given up: the text needs the full parser
    };

    XmlScanner(std::string_view text, Handler& handler, char separator)
        : text_(text), handler_(handler), separator_(separator) {}
    Result run();
    // Called from a handler: no further event is sent.
    void stop() { stopped_ = true; }

  private:
    struct Binding {
        std::string_view prefix; // in the text
        std::string_view uri;    // in uris_, or a constant
    };
    struct Open {
        std::string_view name; // raw, in the text
        std::string_view ns, local;
        std::size_t bindings; // bindings_ before the element's own declarations
    };
    struct RawAttribute {
        std::string_view name;  // in the text
        std::size_t colon;      // in the name, or npos
        std::string_view value; // in the text, or in `decoded` when it needed changes
        std::string decoded;
        bool isDecoded = false;
        std::string expanded; // the name handed out when it has a prefix
    };

    bool declaration();
    bool content();
    bool startTag();
    bool endTag();
    bool text();
    bool reference(std::string& out);
    bool cdata();
    bool attributeValue(RawAttribute& att);
    // The namespace bound to this prefix ("" the default one), or null when none is.
    const std::string_view* lookup(std::string_view prefix) const;
    void rebound(); // the bindings changed
    void emit(const char* s, std::size_t length);
    bool lineEndOrCharacter(const char*& run);

    std::string_view text_;
    Handler& handler_;
    char separator_;
    const char* p_ = nullptr;
    const char* end_ = nullptr;
    bool stopped_ = false;
    std::vector<Binding> bindings_;
    // Every namespace text declared in the run, kept in place to its end: a namespace handed out never
    // changes under the same address, so a handler may remember what it found for an address.
    std::vector<std::unique_ptr<std::string>> uris_;
    const std::string_view* default_ = nullptr; // the default namespace's binding, if any
    std::vector<Open> open_;
    // One start tag's attributes as read, and as handed out.
    std::vector<RawAttribute> atts_;
    std::vector<Attribute> handed_;
    std::string scratch_;
};
